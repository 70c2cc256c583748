#include "Tovi_TcpRequest.h"

#include "GbkCodec.h"
#include "Tovi_TcpSocket.h"

#include <QMetaType>
#include <QNetworkProxy>

namespace {

// A reply larger than this is no answer of a request server.
const int kMaxReply = 1024 * 1024;

} // namespace

Tovi_TcpRequest::Tovi_TcpRequest(QObject* parent)
    : QObject(parent)
    , m_socket(this)
    , m_timer(this)
{
    qRegisterMetaType<QSharedPointer<QString>>("QSharedPointer<QString>");
    m_socket.setProxy(QNetworkProxy::NoProxy);
    m_timer.setSingleShot(true);
    m_timer.setInterval(15000);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(false); });
    connect(&m_socket, &QTcpSocket::readyRead, this, &Tovi_TcpRequest::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &Tovi_TcpRequest::onClosed);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &Tovi_TcpRequest::onClosed);
    connect(&m_socket, &QTcpSocket::bytesWritten, this,
            [](qint64 bytes) { Tovi_TcpSocket::count(Tovi_TcpSocket::Sent, quint64(bytes)); });
}

Tovi_TcpRequest::~Tovi_TcpRequest()
{
    // The socket is destroyed after the timer and would report its end to
    // this half-destroyed object.
    disconnect(&m_socket, nullptr, this, nullptr);
    stop();
}

void Tovi_TcpRequest::setOneLine(bool on)
{
    m_oneLine = on;
}

void Tovi_TcpRequest::setTimeout(int ms)
{
    m_timer.setInterval(qMax(1, ms));
}

void Tovi_TcpRequest::request(const QString& host, unsigned short port, const QString& text)
{
    if (m_running)
        return;
    m_running = true;
    m_reply.clear();
    m_socket.abort();
    m_timer.start();
    // Written once connected; every outcome, even an immediate failure,
    // reaches the caller through the event loop.
    m_inRequest = true;
    m_socket.connectToHost(host, port);
    m_socket.write(GbkCodec::fromUnicode(text));
    m_inRequest = false;
}

void Tovi_TcpRequest::stop()
{
    m_running = false;
    m_timer.stop();
    m_socket.abort();
}

void Tovi_TcpRequest::onReadyRead()
{
    if (!m_running)
        return;
    const QByteArray bytes = m_socket.readAll();
    Tovi_TcpSocket::count(Tovi_TcpSocket::Received, quint64(bytes.size()));
    m_reply.append(bytes);
    if (m_reply.size() > kMaxReply) {
        finish(false);
        return;
    }
    if (m_oneLine) {
        // Only the new bytes can hold the line's end: a reply trickling in
        // is searched once.
        const int end = m_reply.indexOf('\n', m_reply.size() - bytes.size());
        if (end >= 0) {
            m_reply.truncate(end > 0 && m_reply.at(end - 1) == '\r' ? end - 1 : end);
            finish(true);
        }
    }
}

void Tovi_TcpRequest::onClosed()
{
    if (!m_running)
        return;
    if (m_socket.bytesAvailable() > 0)
        onReadyRead();
    if (m_running)
        finish(!m_reply.isEmpty());
}

void Tovi_TcpRequest::finish(bool replied)
{
    if (!m_running)
        return;
    m_running = false;
    m_timer.stop();
    m_socket.abort();
    QSharedPointer<QString> reply;
    if (replied)
        reply = QSharedPointer<QString>::create(GbkCodec::toUnicode(m_reply));
    m_reply.clear();
    if (m_inRequest)
        QMetaObject::invokeMethod(
            this, [this, reply] { emit signal_Result(reply); }, Qt::QueuedConnection);
    else
        emit signal_Result(reply);
}
