/*
 * Scripts the server side of the login link on top of a TCP server that hands raw bytes to
 * answer(). That method cuts them into messages, records them, and picks the reply from a handler
 * or a preset answer, returning it as steps to send. Tests set answers and read requests from
 * their own thread while answer() runs in the server's, so the shared members are guarded by
 * m_mutex. Messages sent with push() bypass the request path and go straight to the connection.
 */
#include "KelvoTest_LoginServer.h"

#include "GbkCodec.h"
#include "KelvoTest_WaitFor.h"

#include <QJsonDocument>
#include <QMutexLocker>

namespace {

const QByteArray kTerminator("\r\n\r\n");

// Compares raw bytes, so "cmd" has to be the first key, written without spaces and followed by
// another key. The comma ends the number: {"cmd":1020,...} does not pass for 102.
bool hasCmd(const QByteArray& request, int cmd)
{
    return request.startsWith("{\"cmd\":" + QByteArray::number(cmd) + ',');
}

// QJsonDocument parses UTF-8, so the text is decoded to a QString first and encoded again.
QJsonObject readRequest(const QByteArray& request, bool utf8)
{
    const QString text = utf8 ? QString::fromUtf8(request) : GbkCodec::toUnicode(request);
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

QByteArray KelvoTest_LoginServer::frame(const QJsonObject& message)
{
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    return GbkCodec::fromUnicode(text) + kTerminator;
}

QList<QByteArray> KelvoTest_LoginServer::takeMessages(QByteArray& pending)
{
    QList<QByteArray> messages;
    for (;;) {
        const int end = pending.indexOf(kTerminator);
        if (end < 0)
            break;
        // Heartbeats ("\r\n") run into the next message or make empty ones.
        const QByteArray message = pending.left(end).trimmed();
        // Removes the message with its four terminator bytes. From "\r\n{A}\r\n\r\n{B" the loop
        // returns {A} and leaves {B in pending until its terminator arrives.
        pending.remove(0, end + kTerminator.size());
        if (!message.isEmpty())
            messages.append(message);
    }
    return messages;
}

QJsonObject KelvoTest_LoginServer::loginReply(int rst, int uid, const QJsonObject& para, const QString& reason)
{
    QJsonObject reply{{"cmd", 102}, {"rst", rst}, {"UID", uid}};
    if (!para.isEmpty())
        reply.insert("para", para);
    // Tests for null, not for empty, so a reason of "" is still sent as an empty string.
    if (!reason.isNull())
        reply.insert("reason", reason);
    return reply;
}

QJsonObject KelvoTest_LoginServer::serverTime(qint64 seconds)
{
    return QJsonObject{{"cmd", 101}, {"para", QJsonObject{{"time", seconds}}}};
}

QJsonObject KelvoTest_LoginServer::pushedMessage(const QJsonObject& item)
{
    return QJsonObject{{"cmd", 108}, {"para", QJsonObject{{"message", item}}}};
}

QJsonObject KelvoTest_LoginServer::notice(int cmd)
{
    return QJsonObject{{"cmd", cmd}};
}

KelvoTest_LoginServer::KelvoTest_LoginServer(quint16 port)
    : m_server(port)
{
    m_server.setHandler([this](int connection, QByteArray& pending) { return answer(connection, pending); });
}

void KelvoTest_LoginServer::setLoginAnswer(const Steps& steps)
{
    QMutexLocker lock(&m_mutex);
    m_loginAnswer = steps;
}

// Keyed by connection number, so an answer can be set before that connection is accepted.
void KelvoTest_LoginServer::setLoginAnswer(int connection, const Steps& steps)
{
    QMutexLocker lock(&m_mutex);
    m_connectionAnswers.insert(connection, steps);
}

void KelvoTest_LoginServer::setLoginAnswer(const QJsonObject& reply)
{
    setLoginAnswer(Steps{KelvoTest_TcpServer::whole(frame(reply))});
}

void KelvoTest_LoginServer::setPasswordChangeResult(int rst)
{
    QMutexLocker lock(&m_mutex);
    m_passwordChangeRst = rst;
}

void KelvoTest_LoginServer::setLoginHandler(const LoginHandler& handler)
{
    QMutexLocker lock(&m_mutex);
    m_loginHandler = handler;
}

void KelvoTest_LoginServer::setPasswordChangeHandler(const PasswordChangeHandler& handler)
{
    QMutexLocker lock(&m_mutex);
    m_passwordChangeHandler = handler;
}

void KelvoTest_LoginServer::push(int connection, const QJsonObject& message)
{
    push(connection, Steps{KelvoTest_TcpServer::whole(frame(message))});
}

void KelvoTest_LoginServer::push(int connection, const Steps& steps)
{
    m_server.send(connection, steps);
}

QList<QByteArray> KelvoTest_LoginServer::requests(int connection) const
{
    QMutexLocker lock(&m_mutex);
    return m_requests.value(connection);
}

QList<QJsonObject> KelvoTest_LoginServer::requestObjects(int connection, bool utf8) const
{
    QList<QJsonObject> objects;
    for (const QByteArray& request : requests(connection))
        objects.append(readRequest(request, utf8));
    return objects;
}

bool KelvoTest_LoginServer::waitForRequests(int connection, int count, int timeoutMs) const
{
    // The lock is taken anew inside requests() on each poll, which lets the server's thread append
    // between polls.
    return kelvoTestWaitFor([&] { return requests(connection).size() >= count; }, timeoutMs);
}

KelvoTest_LoginServer::Steps KelvoTest_LoginServer::answer(int connection, QByteArray& pending)
{
    Steps steps;
    for (const QByteArray& request : takeMessages(pending)) {
        // Held while the handlers below run. QMutex is not recursive, so a handler that calls a
        // setter or requests() of this server would deadlock.
        QMutexLocker lock(&m_mutex);
        if (m_server.isRecording())
            m_requests[connection].append(request);
        if (hasCmd(request, 102)) {
            if (m_loginHandler) {
                for (const QJsonObject& message : m_loginHandler(readRequest(request, false)))
                    steps += KelvoTest_TcpServer::whole(frame(message));
            } else {
                // The connection's own answer if there is one, otherwise the general one, which is
                // empty until set and then sends nothing.
                steps += m_connectionAnswers.value(connection, m_loginAnswer);
            }
        } else if (hasCmd(request, 107)) {
            const int rst = m_passwordChangeHandler ? m_passwordChangeHandler(readRequest(request, false))
                                                    : m_passwordChangeRst;
            steps += KelvoTest_TcpServer::whole(frame(QJsonObject{{"cmd", 107}, {"rst", rst}}));
        }
    }
    return steps;
}
