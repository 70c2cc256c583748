#include "Tovi_HttpTransfer.h"

#include "FunctionThread.h"
#include "Tovi_Flag.h"
#include "Tovi_HttpResponseReader.h"
#include "Tovi_TcpSocket.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace {

const int kTickMs = 50;
const qint64 kReadAheadBytes = 64 * 1024;
// The most one tick adds to the silence of the peer: a longer stretch
// between ticks is this thread held (a busy machine, a process stopped),
// in which it could not have heard the peer anyway.
const int kMostSilencePerTickMs = 4 * kTickMs;

} // namespace

Tovi_HttpTransfer::Tovi_HttpTransfer(const QString& url, quint16 port, QIODevice* sink)
    : m_url(url)
    , m_port(port)
    , m_sink(sink)
{
}

bool Tovi_HttpTransfer::exec()
{
    const QUrl url(m_url);
    const QString scheme = url.scheme().toLower();
    const bool secure = m_secureAllowed && scheme == QLatin1String("https");
    if (!url.isValid() || (scheme != QLatin1String("http") && !secure) || url.host().isEmpty()) {
        m_outcome = NotSent;
        m_error = QStringLiteral("unsupported address");
        return false;
    }
    const int defaultPort = secure ? 443 : 80;
    const quint16 port = m_port != 0 ? m_port : quint16(url.port(defaultPort));
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (port != defaultPort)
        host += ':' + QByteArray::number(port);
    // An HTTP proxy is asked for the whole address of an http request;
    // through any other proxy the request goes as it would go direct.
    const bool askProxy = !secure && m_proxy.type() == QNetworkProxy::HttpProxy;
    if (askProxy)
        target = "http://" + host + target;
    const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host
        + "\r\nAccept: */*\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";

    Tovi_HttpResponseReader reader(m_maxBody);
    const std::unique_ptr<QTcpSocket> socket(secure ? new QSslSocket : new QTcpSocket);
    socket->setProxy(askProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : m_proxy);
    // Read no further ahead of the reader than a piece: a fast peer is held
    // by its connection, not in memory.
    socket->setReadBufferSize(kReadAheadBytes);
    QEventLoop loop;
    QTimer tick;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    qint64 silentMs = 0;
    bool sent = false;
    bool ended = false;

    auto end = [&](Outcome outcome, const QString& error) {
        if (ended)
            return;
        ended = true;
        // A transfer given up ends so, whatever came before a tick saw the
        // flag: a busy machine may hold the tick while the answer arrives.
        const bool aborted = toviFlagRaised(m_abort);
        m_outcome = aborted ? Aborted : outcome;
        m_error = aborted ? QStringLiteral("aborted") : error;
        m_status = reader.status() >= 200 ? reader.status() : 0;
        socket->abort();
        loop.quit();
    };
    // A failure of the reader is a refused response while it reads, a
    // response cut short once the peer closed.
    auto onResult = [&](Tovi_HttpResponseReader::Result result, Outcome failure) {
        if (m_progress && reader.received() > 0)
            m_progress(reader.received(), reader.total());
        if (result == Tovi_HttpResponseReader::Done)
            end(Succeeded, QString());
        else if (result == Tovi_HttpResponseReader::Failed)
            end(failure, reader.errorString());
    };

    auto send = [&] {
        socket->write(request);
        sent = true;
        silentMs = 0;
    };
    if (secure)
        QObject::connect(static_cast<QSslSocket*>(socket.get()), &QSslSocket::encrypted, send);
    else
        QObject::connect(socket.get(), &QTcpSocket::connected, send);
    QObject::connect(socket.get(), &QTcpSocket::bytesWritten,
                     [](qint64 bytes) { Tovi_TcpSocket::count(Tovi_TcpSocket::Sent, quint64(bytes)); });
    QObject::connect(socket.get(), &QTcpSocket::readyRead, [&] {
        if (ended)
            return;
        if (toviFlagRaised(m_abort)) {
            end(Aborted, QString());
            return;
        }
        const QByteArray bytes = socket->readAll();
        Tovi_TcpSocket::count(Tovi_TcpSocket::Received, quint64(bytes.size()));
        silentMs = 0;
        onResult(reader.feed(bytes, m_sink), Refused);
    });
    QObject::connect(socket.get(), &QTcpSocket::errorOccurred, [&](QAbstractSocket::SocketError error) {
        if (ended)
            return;
        m_socketError = error;
        const Outcome failure = sent ? Lost : NotSent;
        if (error != QAbstractSocket::RemoteHostClosedError) {
            end(failure, socket->errorString());
            return;
        }
        if (socket->bytesAvailable() > 0)
            onResult(reader.feed(socket->readAll(), m_sink), Refused);
        if (!ended)
            onResult(reader.closed(), failure);
    });
    QObject::connect(&tick, &QTimer::timeout, [&] {
        silentMs += qMin<qint64>(sinceTick.restart(), kMostSilencePerTickMs);
        if (toviFlagRaised(m_abort))
            end(Aborted, QStringLiteral("aborted"));
        else if (m_deadline > 0 && clock.elapsed() >= m_deadline)
            end(TimedOut, QStringLiteral("timed out"));
        else if (m_idleTimeout > 0 && silentMs >= m_idleTimeout)
            end(TimedOut, QStringLiteral("timed out waiting for the server"));
    });

    if (toviFlagRaised(m_abort)) {
        m_outcome = Aborted;
        m_error = QStringLiteral("aborted");
        return false;
    }
    clock.start();
    sinceTick.start();
    tick.start(kTickMs);
    // Every outcome, even an immediate failure, arrives through the loop.
    QTimer::singleShot(0, socket.get(), [&] {
        if (askProxy)
            socket->connectToHost(m_proxy.hostName(), m_proxy.port());
        else if (secure)
            static_cast<QSslSocket*>(socket.get())->connectToHostEncrypted(url.host(), port);
        else
            socket->connectToHost(url.host(), port);
    });
    loop.exec();
    return m_outcome == Succeeded;
}

bool Tovi_HttpTransfer::runBlocking()
{
    bool ok = false;
    QThread* worker = new FunctionThread([this, &ok] { ok = exec(); });
    worker->start();
    worker->wait();
    delete worker;
    return ok;
}
