#pragma once

#include "KelvoTest_TcpServer.h"
#include "KelvoTest_WaitFor.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <functional>

// A login server on 127.0.0.1 for tests, speaking the login link's
// protocol: JSON objects in GBK text, each followed by "\r\n\r\n".
//
// It records every request per connection (heartbeats left out; nothing
// while its server does not record) and answers a login request (cmd 102)
// with what the login handler makes of it, or else with the scripted login
// answer (nothing until one is set), and a password change (cmd 107) with
// {"cmd":107,"rst":n}, n from the password-change handler when one is set.
// Server time, pushed messages and log-out notices go out with push().
// Connections are numbered from 0 as they are accepted.
class KelvoTest_LoginServer
{
public:
    using Steps = KelvoTest_TcpServer::Steps;
    // The messages that answer a login request, given as read from GBK;
    // called in the server's thread.
    using LoginHandler = std::function<QList<QJsonObject>(const QJsonObject& request)>;
    // The "rst" of the answer to a password change; server's thread.
    using PasswordChangeHandler = std::function<int(const QJsonObject& request)>;

    // The message in GBK text with its terminator.
    static QByteArray frame(const QJsonObject& message);
    // Takes the complete messages off the front of `pending`: GBK text
    // without terminators, heartbeats dropped.
    static QList<QByteArray> takeMessages(QByteArray& pending);
    // cmd 102; "reason" only when given, "para" only when not empty.
    static QJsonObject loginReply(int rst, int uid = 0, const QJsonObject& para = QJsonObject(),
                                  const QString& reason = QString());
    // cmd 101 with "para"."time".
    static QJsonObject serverTime(qint64 seconds);
    // cmd 108 with "para"."message".
    static QJsonObject pushedMessage(const QJsonObject& item);
    // A message that carries nothing but its cmd (103, 111 ...).
    static QJsonObject notice(int cmd);

    // Listens on `port` of 127.0.0.1; 0 takes a free one.
    explicit KelvoTest_LoginServer(quint16 port = 0);

    quint16 port() const { return m_server.port(); }

    // What every connection's login requests get; a connection's own
    // answer takes precedence.
    void setLoginAnswer(const Steps& steps);
    void setLoginAnswer(int connection, const Steps& steps);
    void setLoginAnswer(const QJsonObject& reply);
    void setPasswordChangeResult(int rst);
    // Takes precedence over the scripted answers.
    void setLoginHandler(const LoginHandler& handler);
    void setPasswordChangeHandler(const PasswordChangeHandler& handler);

    void push(int connection, const QJsonObject& message);
    void push(int connection, const Steps& steps);

    // The requests of a connection as sent, without their terminators.
    QList<QByteArray> requests(int connection) const;
    // The same read as JSON objects from GBK (or UTF-8) text; an invalid
    // request gives an empty object.
    QList<QJsonObject> requestObjects(int connection, bool utf8 = false) const;
    bool waitForRequests(int connection, int count, int timeoutMs = kKelvoTestPatienceMs) const;

    KelvoTest_TcpServer& server() { return m_server; }

private:
    Steps answer(int connection, QByteArray& pending);

    mutable QMutex m_mutex;
    QMap<int, QList<QByteArray>> m_requests;
    Steps m_loginAnswer;
    QMap<int, Steps> m_connectionAnswers;
    LoginHandler m_loginHandler;
    PasswordChangeHandler m_passwordChangeHandler;
    int m_passwordChangeRst = 0;
    // Last, so that it goes first: its thread runs the handler, which uses
    // every member above.
    KelvoTest_TcpServer m_server;
};
