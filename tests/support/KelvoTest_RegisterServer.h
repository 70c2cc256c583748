#pragma once

#include "KelvoTest_TcpServer.h"
#include "KelvoTest_WaitFor.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <functional>

// A registration server on 127.0.0.1: every request is a JSON object in GBK
// text ending with "\r\n\r\n" (cmd 202 asks for a check code, 201
// registers); each gets one reply line and the connection closes. The reply
// comes from the handler when one is set, else from the scripted reply of
// the request's cmd; a null reply closes without answering. Requests are
// recorded as sent (terminator included) while its server records.
class KelvoTest_RegisterServer
{
public:
    // The reply line (without its line end) to a request read from GBK;
    // called in the server's thread.
    using Handler = std::function<QByteArray(const QJsonObject& request)>;

    // Listens on `port` of 127.0.0.1; 0 takes a free one.
    explicit KelvoTest_RegisterServer(quint16 port = 0);

    quint16 port() const { return m_server.port(); }

    void setReply(int cmd, const QByteArray& line);
    void setHandler(const Handler& handler);

    QList<QByteArray> requests() const;
    bool waitForRequests(int count, int timeoutMs = kKelvoTestPatienceMs) const;

    KelvoTest_TcpServer& server() { return m_server; }

private:
    KelvoTest_TcpServer::Steps answer(QByteArray& pending);

    mutable QMutex m_mutex;
    QHash<int, QByteArray> m_replies;
    Handler m_handler;
    QList<QByteArray> m_requests;
    // Last, so that it goes first: its thread runs the handler, which uses
    // every member above.
    KelvoTest_TcpServer m_server;
};
