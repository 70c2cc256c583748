#pragma once

#include "KelvoTest_TcpServer.h"
#include "KelvoTest_TradeWire.h"
#include "KelvoTest_WaitFor.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>

// A trade server on 127.0.0.1 for tests, speaking the trade link's
// protocol: requests are envelopes read back with KelvoTest_TradeWire,
// replies {"Bc", "Para", ...} built with it, each message followed by
// "\r\n\r\n".
//
// It records every request per connection (blank heartbeats left out) and
// answers a request whose Bc has a scripted answer (login, load_userinfo,
// add_order, del_order ...) with a message of the same Bc carrying that
// Para; requests without one get nothing. Messages the server starts
// (update_user, outoff_user, user_state, Push_all ...) go out with push(),
// to one connection or to every open connection of an account (a handler
// binds a connection to the account logged in on it). Connections are
// numbered from 0 as they are accepted.
class KelvoTest_TradeServer
{
public:
    using Request = KelvoTest_TradeWire::Request;
    using Steps = KelvoTest_TcpServer::Steps;
    // Fills the Para that answers the request of connection and returns
    // true, or returns false to leave it to the scripted answers; called in
    // the server's thread.
    using Handler = std::function<bool(int connection, const Request& request, QJsonObject* para)>;

    // The Para of an accepted login: "rst" "T", the uid, the reason text
    // (holder, card, state, order delay), the merchandise and market lists.
    static QJsonObject loginAccepted(qint64 uid, const QString& reason, const QJsonArray& merlist = QJsonArray(),
                                     const QJsonArray& martlist = QJsonArray(),
                                     const QString& time = QStringLiteral("2026-12-12 10:00:00"));
    // The Para of a refused login.
    static QJsonObject loginRefused(const QString& reason);
    // The message of the server, in GBK with its terminator.
    static QByteArray message(const QString& bc, const QJsonObject& para);

    // Listens on `port` of 127.0.0.1; 0 takes a free one.
    explicit KelvoTest_TradeServer(quint16 port = 0);

    quint16 port() const { return m_server.port(); }

    // What requests of bc get on every connection; a connection's own answer
    // takes precedence.
    void setAnswer(const QString& bc, const QJsonObject& para);
    void setAnswer(int connection, const QString& bc, const QJsonObject& para);
    // Requests of bc get no answer any more.
    void clearAnswer(const QString& bc);
    void setHandler(const Handler& handler);

    void push(int connection, const QString& bc, const QJsonObject& para);
    // Makes uid the account logged in on connection (-1: none), and the
    // account of a connection now; -1 when none is bound.
    void bindAccount(int connection, qint64 uid);
    qint64 accountOf(int connection) const;
    // Pushes to every open connection bound to uid.
    void pushToAccount(qint64 uid, const QString& bc, const QJsonObject& para);

    // The requests of a connection, read back, in the order they came.
    QList<Request> requests(int connection) const;
    // Their Bc texts.
    QStringList commands(int connection) const;
    // How many requests of bc the connection sent.
    int count(int connection, const QString& bc) const;
    bool waitForRequests(int connection, int count, int timeoutMs = kKelvoTestPatienceMs) const;
    bool waitForCommand(int connection, const QString& bc, int count = 1, int timeoutMs = kKelvoTestPatienceMs) const;

    KelvoTest_TcpServer& server() { return m_server; }

private:
    Steps answer(int connection, QByteArray& pending);

    mutable QMutex m_mutex;
    QMap<int, QList<Request>> m_requests;
    QMap<QString, QJsonObject> m_answers;
    QMap<int, QMap<QString, QJsonObject>> m_connectionAnswers;
    Handler m_handler;
    QMap<int, qint64> m_accounts;
    // Last, so that it goes first: its thread runs the handler, which uses
    // every member above.
    KelvoTest_TcpServer m_server;
};
