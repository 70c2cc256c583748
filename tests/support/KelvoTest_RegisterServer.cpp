/*
 * Answers one request per connection on top of KelvoTest_TcpServer, whose handler is answer(). The
 * test's thread scripts replies and reads requests while the server's thread answers, so m_mutex
 * guards the replies, the handler and the record.
 */
#include "KelvoTest_RegisterServer.h"

#include "GbkCodec.h"
#include "KelvoTest_WaitFor.h"

#include <QJsonDocument>
#include <QMutexLocker>

namespace {

const QByteArray kTerminator("\r\n\r\n");

} // namespace

KelvoTest_RegisterServer::KelvoTest_RegisterServer(quint16 port)
    : m_server(port)
{
    m_server.setHandler([this](int, QByteArray& pending) { return answer(pending); });
}

void KelvoTest_RegisterServer::setReply(int cmd, const QByteArray& line)
{
    QMutexLocker lock(&m_mutex);
    m_replies.insert(cmd, line);
}

void KelvoTest_RegisterServer::setHandler(const Handler& handler)
{
    QMutexLocker lock(&m_mutex);
    m_handler = handler;
}

QList<QByteArray> KelvoTest_RegisterServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

bool KelvoTest_RegisterServer::waitForRequests(int count, int timeoutMs) const
{
    return kelvoTestWaitFor([&] { return requests().size() >= count; }, timeoutMs);
}

KelvoTest_TcpServer::Steps KelvoTest_RegisterServer::answer(QByteArray& pending)
{
    const int end = pending.indexOf(kTerminator);
    // Returning no steps leaves pending as it is, so a request that arrives in parts is tried
    // again when more bytes come.
    if (end < 0)
        return {};
    const QByteArray request = pending.left(end + kTerminator.size());
    pending.clear();
    const QJsonObject object
        = QJsonDocument::fromJson(GbkCodec::toUnicode(request.left(end)).toUtf8()).object();

    QByteArray line;
    {
        // The handler runs with this lock held, and the mutex is not recursive: a handler that
        // calls setReply, setHandler or requests would block forever.
        QMutexLocker lock(&m_mutex);
        if (m_server.isRecording())
            m_requests.append(request);
        line = m_handler ? m_handler(object) : m_replies.value(object.value(QStringLiteral("cmd")).toInt());
    }
    KelvoTest_TcpServer::Step step = KelvoTest_TcpServer::close();
    // Null and empty differ here: an empty, non-null line still sends a bare line end before the
    // close.
    if (!line.isNull())
        step.bytes = line + "\r\n";
    return {step};
}
