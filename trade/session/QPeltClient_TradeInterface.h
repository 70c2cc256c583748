#pragma once

#include "QPeltClient_TradeFraming.h"
#include "Tovi_LongLinkInterface.h"
#include "TradeAccountPush.h"
#include "TradeReply.h"

#include <QMetaType>
#include <QSharedPointer>
#include <QString>

// The trade link: one long-lived TCP connection to the chosen trade server.
// The base owns the socket, the thread, the heartbeat and the reconnection;
// this class sends the login request as the first message of every
// connection and cuts the received bytes into messages, each handed on as
// signal_DataReceived (emitted in the link's thread; connect queued) and,
// read through in the link's thread (readTradeReply), as
// signal_ConnectionMessage, which also names the connection it came on
// (standingConnection()): the GUI thread never parses what the server sends.
//
// An account push ("update_user") goes as signal_ConnectionPush instead, in
// the same order with the other messages: pushes read one after the other
// while the session has not yet taken the first are one (TradeAccountPush).
//
// A reply longer than receiveLimit() bytes is a peer out of step: the
// connection is dropped and, reconnection being on, built again, after a
// countdown twice as long as the last one's each time, until an account
// comes within the limit again. signal_ReplyTooLarge() tells the first drop
// of such a run, naming the connection it ends.
class QPeltClient_TradeInterface : public Tovi_LongLinkInterface
{
    Q_OBJECT

public:
    static constexpr int receiveLimit() { return 4 * 1024 * 1024; }
    // The longest countdown of a run of replies too long, in steps, unless
    // the usual one is longer.
    static constexpr int longestBackoffSteps() { return 300; }

    // Positions read "firstprice" when CompanyName is "wd" as the link is
    // made.
    explicit QPeltClient_TradeInterface(QObject* parent = nullptr);
    // Stops the loop and waits for the thread, after the link's signals have
    // been disconnected: no message is handed on once deletion began.
    ~QPeltClient_TradeInterface() override;

    // Sets the login request of user as the first message of every
    // connection and starts the link. The request never reaches any log.
    void loginAndStart(const QString& host, int port, const QString& user, const QString& password);
    // The login request of user with password is the first message of every
    // connection from the next one on (a changed password).
    void setLogin(const QString& user, const QString& password);
    // Sends that login request again on the current connection.
    void sendLogin();

    void onReceive(QByteArray& buffer) override;
    void onLoopStart() override;

signals:
    void signal_DataReceived(QSharedPointer<QString> text);
    void signal_ConnectionMessage(quint64 connection, TradeReply reply);
    void signal_ConnectionPush(quint64 connection, QSharedPointer<TradeAccountPush> push);
    void signal_ReplyTooLarge(quint64 connection);

private:
    // A reply too long ends connection.
    void backOff(quint64 connection);
    // An account came within the limit.
    void endBackoff();

    // Used in the link's thread only.
    QPeltClient_TradeFraming m_framing{receiveLimit()};
    const bool m_withFirstPrice;
    // The push handed on last, while no other message followed it.
    QSharedPointer<TradeAccountPush> m_lastPush;
    // Connections ended in a row by a reply too long, and the countdown
    // before the first of them.
    int m_tooLong = 0;
    int m_usualReconnectSecs = 0;
};

Q_DECLARE_METATYPE(QSharedPointer<QString>)
