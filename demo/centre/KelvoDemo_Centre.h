#pragma once

#include "KelvoDemo_Accounts.h"
#include "KelvoDemo_Forum.h"
#include "KelvoDemo_HkStock.h"
#include "KelvoDemo_Ledger.h"
#include "KelvoDemo_Market.h"
#include "KelvoDemo_Messages.h"
#include "KelvoDemo_Settings.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_MarketCentre.h"
#include "KelvoTest_RegisterServer.h"
#include "KelvoTest_TradeServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <functional>

// The demonstration centre on loopback: the loopback market centre (login,
// quote and chart-data servers), the trade server and the web server the
// build's configuration fetches from, answering as a centre would: logins
// and registrations of the demonstration accounts, a round of quotes every interval,
// histories of any period, the trade login and the accounts' ledger, the trade-server
// list, the update description and the merchandise details. Servers keep
// no records and drop what a client does not read, so its size stays flat.
// With hkStock the market data goes the HK-stock way (KelvoDemo_HkStock).
class KelvoDemo_Centre : public QObject
{
    Q_OBJECT

public:
    explicit KelvoDemo_Centre(const KelvoDemo_Settings& settings, QObject* parent = nullptr);

    // Starts the quotes; false, with errorString(), when a server could not
    // listen.
    bool start();
    QString errorString() const { return m_error; }
    // True when a server could not listen because its port is taken.
    bool addressInUse() const { return m_addressInUse; }
    // Then: which option moves that server, and whether the program follows.
    QString takenPortAdvice() const { return m_takenAdvice; }

    quint16 loginPort() const { return m_market.login().port(); }
    quint16 registerPort() const { return m_register.port(); }
    quint16 quotePort() const { return m_market.quotes().port(); }
    quint16 chartPort() const { return m_market.charts().port(); }
    quint16 tradePort() const { return m_trade.port(); }
    quint16 webPort() const { return m_web.port(); }
    // The market-data servers (what a quote connection subscribed to).
    const KelvoTest_MarketCentre& market() const { return m_market; }
    // To send a link something else (a hostile message, say).
    KelvoTest_MarketCentre& market() { return m_market; }
    // The web server, for a trade configuration that points at it.
    const KelvoTest_HttpResponder& web() const { return m_web; }
    // To answer a target with other bytes (a spoiled download, say).
    KelvoTest_HttpResponder& web() { return m_web; }
    // The message channels and their publisher.
    KelvoDemo_Messages& messages() { return m_messages; }
    // The forum and its poster.
    KelvoDemo_Forum& forum() { return m_forum; }
    // The trade server (tests read the orders it was sent) and the ledger.
    KelvoTest_TradeServer& trade() { return m_trade; }
    KelvoDemo_Ledger& ledger() { return m_ledger; }
    // Holds code's price at price from the next round of quotes on; 0 lets
    // it walk again.
    void holdPrice(const QString& code, double price) { m_prices.holdPrice(code, price); }
    // The markets whose quotes and histories the centre serves.
    const KelvoDemo_Market& prices() const { return m_prices; }
    // The trade requests that await an answer (their Bc).
    static QStringList answeredRequests();
    // The trade requests that may be dropped unread: those and the account
    // loads.
    static QStringList droppableRequests();
    // Requests of the kinds named (of answeredRequests()) are carried out
    // from now on, but their answers are dropped; none drops none.
    void swallowAnswers(const QStringList& kinds);
    // Requests of the kinds named are carried out from now on, but their
    // answers are held: each goes out delayMs after its request came (with
    // a negative delayMs, when releaseHeldAnswers() is called), on its own
    // connection. One connection answers in order: the answers it is due
    // meanwhile (an account load's, a listing's) wait behind a held one
    // and go right after it. An answer whose connection has closed goes
    // nowhere. A kind also swallowed is dropped. None holds none; answers
    // held already stay held.
    void holdAnswers(const QStringList& kinds, int delayMs = -1);
    // With queriesFirst the answers a connection is due while one is held
    // go at once instead, as a centre that answers queries (account loads,
    // listings) and other kinds at once and an order once it has matched
    // it; held answers still go in their order.
    void answerQueriesFirst(bool queriesFirst);
    // Sends every answer held, in the order their requests came; returns
    // how many of the kinds held went to a connection still open.
    int releaseHeldAnswers();
    // The answers of the kinds held that wait (not those behind them).
    int heldAnswerCount() const;
    // The next `count` requests of kind (of droppableRequests()) on any
    // connection are dropped unread: not carried out, never answered, the
    // connection kept, as a centre that loses them.
    void dropRequests(const QString& kind, int count);
    // How many requests have been dropped so far.
    int droppedRequestCount() const;

    // The machine's clock as the centre's: milliseconds since 1970 eight
    // hours ahead of UTC.
    static qint64 nowMsecs();
    // nowMsecs() as the date and time the centre's clock reads, held as a
    // UTC time so that its text is the clock's: the time of its forum posts
    // and messages.
    static QDateTime wallNow();
    // The clock of the login's server time, quotes, bars and trade records
    // in either mode: nowMsecs(), or the one set before start().
    qint64 clockMsecs() const;
    // A clock of the same kind for the centre (a test runs it across a
    // midnight); called in the servers' threads.
    void setClock(const std::function<qint64()>& msecs);
    // Sends a round of quotes at the clock's time, as the timer does every
    // interval.
    void tick();

private:
    // Sends the held answers that are due, and waits for the next one.
    void releaseDueAnswers();
    // Sends held answers from the front while due says so; how many went
    // to a connection still open.
    int releaseWhile(const std::function<bool(qint64 dueAt)>& due);
    void publishWeb();
    void publishUpdate();
    // The demonstration user's positions, orders and funds; the simulation
    // user's funds.
    void seedLedger();
    // Positions, orders and funds as the demonstration user's start.
    KelvoDemo_Ledger::Account seededAccount() const;
    QList<QJsonObject> answerLogin(const QJsonObject& request) const;
    QByteArray answerRegister(const QJsonObject& request);
    int answerPasswordChange(const QJsonObject& request);
    QByteArray answerHistory(const QJsonObject& request) const;
    bool answerTrade(int connection, const KelvoTest_TradeServer::Request& request, QJsonObject* para);
    // An add_order of the account logged in on connection: an opening or a
    // take on the ledger, or a close.
    bool answerOrder(int connection, const QJsonObject& request, QJsonObject* para);
    // The ledger's answers for the account logged in on the connection.
    bool answerLedger(qint32 uid, const KelvoTest_TradeServer::Request& request, QJsonObject* para);
    // The contract page: the order's values it was asked with, escaped.
    bool answerAgreement(const QString& target, KelvoTest_HttpResponder::Response* response) const;
    bool answerWeb(const QString& target, KelvoTest_HttpResponder::Response* response);
    // The demo-account service: flag 17 applies for an account, flag 23
    // changes its password.
    bool answerDemoAccount(const QString& target, KelvoTest_HttpResponder::Response* response);
    // The merchandise detail page: product.aspx?productId=<SMid>.
    bool answerProductPage(const QString& target, KelvoTest_HttpResponder::Response* response) const;
    // The lister page: lister.aspx?logname=<name>, the name shown escaped.
    bool answerListerPage(const QString& target, KelvoTest_HttpResponder::Response* response) const;
    // The title buttons' pages; those given a name and token say whether
    // the token is that account's.
    bool answerWebPage(const QString& target, KelvoTest_HttpResponder::Response* response) const;
    // The tradeable merchandise of every market; mpid is the merchandise
    // detail's SMid.
    static QJsonArray tradeMerchandise();
    // The merchandise property service's details, one per merchandise.
    static QJsonArray merchandiseDetails();
    QJsonArray tradeMarkets() const;

    KelvoDemo_Settings m_settings;
    std::function<qint64()> m_clock = &KelvoDemo_Centre::nowMsecs;
    // An answer held back, and when it is due (-1: when released); one
    // behind goes as soon as the answers before it have gone.
    struct HeldAnswer
    {
        int connection = -1;
        QString bc;
        QJsonObject para;
        qint64 dueAt = -1;
        bool behind = false;
    };
    // Whether request is to be dropped unread, counting it; locked.
    bool dropped(const QString& bc);
    // Read in the trade server's thread.
    mutable QMutex m_answersLock;
    QStringList m_swallowed;
    QStringList m_held;
    int m_holdMs = -1;
    bool m_queriesFirst = false;
    QList<HeldAnswer> m_heldAnswers;
    QMap<QString, int> m_drops;
    // Connections whose answers all go through the server's queue.
    QSet<int> m_inOrder;
    int m_droppedCount = 0;
    QTimer m_releaseTimer;
    KelvoDemo_Accounts m_accounts;
    KelvoDemo_Market m_prices;
    KelvoDemo_HkStock m_hk;
    KelvoDemo_Ledger m_ledger;
    // The servers' threads run the answers above, which read the members
    // declared before them: the servers stop first.
    KelvoTest_MarketCentre m_market;
    KelvoTest_RegisterServer m_register;
    KelvoTest_TradeServer m_trade;
    KelvoDemo_Messages m_messages;
    KelvoDemo_Forum m_forum;
    KelvoTest_HttpResponder m_web;
    QTimer m_timer;
    QString m_error;
    bool m_addressInUse = false;
    QString m_takenAdvice;
};
