/*
 * Cuts a connection's incoming bytes into requests, records them and returns the replies as steps
 * for the TCP server to write. Pushed messages take another way, straight to the TCP server's
 * send(). The test's thread and the server's thread share the records, scripts and account
 * bindings under one mutex, which is released before a handler runs or a push is sent. The wait
 * functions look only at what has been recorded.
 */
#include "KelvoTest_TradeServer.h"

#include "KelvoTest_WaitFor.h"

#include <QMutexLocker>

namespace {

const QByteArray kTerminator("\r\n\r\n");

} // namespace

QJsonObject KelvoTest_TradeServer::loginAccepted(qint64 uid, const QString& reason, const QJsonArray& merlist,
                                                 const QJsonArray& martlist, const QString& time)
{
    return QJsonObject{{"rst", "T"},         {"uid", uid},           {"reason", reason},
                       {"merlist", merlist}, {"martlist", martlist}, {"time", time}};
}

QJsonObject KelvoTest_TradeServer::loginRefused(const QString& reason)
{
    return QJsonObject{{"rst", "F"}, {"reason", reason}, {"time", "2026-12-12 10:00:00"}};
}

QByteArray KelvoTest_TradeServer::message(const QString& bc, const QJsonObject& para)
{
    return KelvoTest_TradeWire::reply(bc, para);
}

KelvoTest_TradeServer::KelvoTest_TradeServer(quint16 port)
    : m_server(port)
{
    m_server.setHandler([this](int connection, QByteArray& pending) { return answer(connection, pending); });
}

void KelvoTest_TradeServer::setAnswer(const QString& bc, const QJsonObject& para)
{
    QMutexLocker lock(&m_mutex);
    m_answers.insert(bc, para);
}

// The connection number is just a key here, so an answer can be set before that connection is
// accepted.
void KelvoTest_TradeServer::setAnswer(int connection, const QString& bc, const QJsonObject& para)
{
    QMutexLocker lock(&m_mutex);
    m_connectionAnswers[connection].insert(bc, para);
}

// Removes the common answer and every connection's own one; a handler can still answer bc.
void KelvoTest_TradeServer::clearAnswer(const QString& bc)
{
    QMutexLocker lock(&m_mutex);
    m_answers.remove(bc);
    for (auto& answers : m_connectionAnswers)
        answers.remove(bc);
}

void KelvoTest_TradeServer::setHandler(const Handler& handler)
{
    QMutexLocker lock(&m_mutex);
    m_handler = handler;
}

void KelvoTest_TradeServer::push(int connection, const QString& bc, const QJsonObject& para)
{
    m_server.send(connection, Steps{KelvoTest_TcpServer::whole(message(bc, para))});
}

void KelvoTest_TradeServer::bindAccount(int connection, qint64 uid)
{
    QMutexLocker lock(&m_mutex);
    if (uid < 0)
        m_accounts.remove(connection);
    else
        m_accounts.insert(connection, uid);
}

qint64 KelvoTest_TradeServer::accountOf(int connection) const
{
    QMutexLocker lock(&m_mutex);
    return m_accounts.value(connection, -1);
}

void KelvoTest_TradeServer::pushToAccount(qint64 uid, const QString& bc, const QJsonObject& para)
{
    QList<int> connections;
    {
        // The numbers are collected under the lock and the sending is done after it. answer()
        // takes the same mutex in the server's thread, so holding it during a send that waited for
        // that thread would lock up both.
        QMutexLocker lock(&m_mutex);
        for (auto it = m_accounts.constBegin(); it != m_accounts.constEnd(); ++it) {
            if (it.value() == uid)
                connections.append(it.key());
        }
    }
    for (int connection : connections) {
        // A binding outlasts its connection, as only bindAccount() removes one, so closed
        // connections have to be passed over here.
        if (m_server.isOpen(connection))
            push(connection, bc, para);
    }
}

QList<KelvoTest_TradeServer::Request> KelvoTest_TradeServer::requests(int connection) const
{
    QMutexLocker lock(&m_mutex);
    return m_requests.value(connection);
}

QStringList KelvoTest_TradeServer::commands(int connection) const
{
    QStringList bcs;
    for (const Request& request : requests(connection))
        bcs.append(request.bc);
    return bcs;
}

int KelvoTest_TradeServer::count(int connection, const QString& bc) const
{
    return commands(connection).count(bc);
}

bool KelvoTest_TradeServer::waitForRequests(int connection, int count, int timeoutMs) const
{
    // Counts from the start of the connection, not from this call: after one request has come,
    // waiting for the next needs a count of 2. Requests that came while recording was off do not
    // count.
    return kelvoTestWaitFor([&] { return requests(connection).size() >= count; }, timeoutMs);
}

bool KelvoTest_TradeServer::waitForCommand(int connection, const QString& bc, int count, int timeoutMs) const
{
    // The parameter count hides the method of that name, hence this->.
    return kelvoTestWaitFor([&] { return this->count(connection, bc) >= count; }, timeoutMs);
}

// Takes every complete request out of pending and leaves an unfinished tail there for the next
// call: "A\r\n\r\nB" handles A and keeps "B". The replies come back in the order of their
// requests.
KelvoTest_TradeServer::Steps KelvoTest_TradeServer::answer(int connection, QByteArray& pending)
{
    Steps steps;
    for (;;) {
        const int end = pending.indexOf(kTerminator);
        if (end < 0)
            break;
        // Heartbeats ("\r\n") lead the next request or make blank ones.
        const QByteArray wire = pending.left(end);
        // Removed before the blank check, so that the continue below still moves forward. Three
        // heartbeats in a row, "\r\n\r\n\r\n", make one blank request and leave "\r\n" in front of
        // the next one.
        pending.remove(0, end + kTerminator.size());
        if (wire.trimmed().isEmpty())
            continue;

        const Request request = KelvoTest_TradeWire::decodeRequest(wire);
        Handler handler;
        QMap<QString, QJsonObject> own;
        QMap<QString, QJsonObject> common;
        {
            QMutexLocker lock(&m_mutex);
            if (m_server.isRecording())
                m_requests[connection].append(request);
            // Copies, so the lookups below need no lock. An answer the handler sets or clears
            // therefore takes effect from the next request, not this one.
            handler = m_handler;
            own = m_connectionAnswers.value(connection);
            common = m_answers;
        }
        // The handler runs unlocked: it may bind the connection or push.
        QJsonObject para;
        // The handler goes first, then the connection's own answer, then the common one. If login
        // is scripted as accepted for all and refused for connection 1, connection 0 is accepted
        // and connection 1 refused. With no match no step is added.
        if (handler && handler(connection, request, &para))
            steps += KelvoTest_TcpServer::whole(message(request.bc, para));
        else if (own.contains(request.bc))
            steps += KelvoTest_TcpServer::whole(message(request.bc, own.value(request.bc)));
        else if (common.contains(request.bc))
            steps += KelvoTest_TcpServer::whole(message(request.bc, common.value(request.bc)));
    }
    return steps;
}
