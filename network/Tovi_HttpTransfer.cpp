#include "Tovi_HttpTransfer.h"

#include "FunctionThread.h"
#include "Tovi_Flag.h"
#include "Tovi_HttpResponseReader.h"
#include "Tovi_TcpSocket.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

const int kTickMs = 50;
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
    if (!url.isValid() || url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty()) {
        m_error = QStringLiteral("unsupported address");
        return false;
    }
    const quint16 port = m_port != 0 ? m_port : quint16(url.port(80));
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (port != 80)
        host += ':' + QByteArray::number(port);
    const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host
        + "\r\nAccept: */*\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";

    Tovi_HttpResponseReader reader(m_maxBody);
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    QEventLoop loop;
    QTimer tick;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    qint64 silentMs = 0;
    bool ok = false;
    bool ended = false;

    auto end = [&](bool success, const QString& error) {
        if (ended)
            return;
        ended = true;
        // A transfer given up ends so, whatever came before a tick saw the
        // flag: a busy machine may hold the tick while the answer arrives.
        const bool aborted = toviFlagRaised(m_abort);
        ok = success && !aborted;
        m_error = aborted ? QStringLiteral("aborted") : error;
        socket.abort();
        loop.quit();
    };
    auto onResult = [&](Tovi_HttpResponseReader::Result result) {
        if (m_progress && reader.received() > 0)
            m_progress(reader.received(), reader.total());
        if (result == Tovi_HttpResponseReader::Done)
            end(true, QString());
        else if (result == Tovi_HttpResponseReader::Failed)
            end(false, reader.errorString());
    };

    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        socket.write(request);
        silentMs = 0;
    });
    QObject::connect(&socket, &QTcpSocket::bytesWritten,
                     [](qint64 bytes) { Tovi_TcpSocket::count(Tovi_TcpSocket::Sent, quint64(bytes)); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        if (ended)
            return;
        if (toviFlagRaised(m_abort)) {
            end(false, QString());
            return;
        }
        const QByteArray bytes = socket.readAll();
        Tovi_TcpSocket::count(Tovi_TcpSocket::Received, quint64(bytes.size()));
        silentMs = 0;
        onResult(reader.feed(bytes, m_sink));
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&](QAbstractSocket::SocketError error) {
        if (ended)
            return;
        if (error != QAbstractSocket::RemoteHostClosedError) {
            end(false, socket.errorString());
            return;
        }
        if (socket.bytesAvailable() > 0)
            onResult(reader.feed(socket.readAll(), m_sink));
        if (!ended)
            onResult(reader.closed());
    });
    QObject::connect(&tick, &QTimer::timeout, [&] {
        silentMs += qMin<qint64>(sinceTick.restart(), kMostSilencePerTickMs);
        if (toviFlagRaised(m_abort))
            end(false, QStringLiteral("aborted"));
        else if (m_deadline > 0 && clock.elapsed() >= m_deadline)
            end(false, QStringLiteral("timed out"));
        else if (m_idleTimeout > 0 && silentMs >= m_idleTimeout)
            end(false, QStringLiteral("timed out waiting for the server"));
    });

    if (toviFlagRaised(m_abort)) {
        m_error = QStringLiteral("aborted");
        return false;
    }
    clock.start();
    sinceTick.start();
    tick.start(kTickMs);
    // Every outcome, even an immediate failure, arrives through the loop.
    QTimer::singleShot(0, &socket, [&] { socket.connectToHost(url.host(), port); });
    loop.exec();
    return ok;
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
