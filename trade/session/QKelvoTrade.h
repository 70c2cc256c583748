#pragma once

#include "BankRoll.h"
#include "COrderDTO.h"
#include "CPositionsDTO.h"
#include "CTradeConfig.h"
#include "QKelvoTradeForm.h"
#include "Singleton.h"
#include "TradeAccountReaders.h"
#include "TradeAwaitedRequests.h"
#include "TradeReply.h"
#include "tOrderSelectInfoResponse.h"

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class KelvoTrade_Windows;
class TradeWebAccess;
class QNetworkReply;
class QPeltClient_Request;
class QPeltClient_TradeInterface;
class QTimer;

// The trade session and, at once, the trade widget the host shows: the trade
// link with its login, the trade-server list, the values the login reply
// brings, the merchandise details and the day's order counts of the web
// services, the account views on four tab pages, the request senders and the
// dispatcher of every reply. One instance, made by the root object, which
// connects the session's signals to the host. GUI thread only; the link's
// thread reaches it by queued signal alone.
class QKelvoTrade : public QWidget, public Singleton<QKelvoTrade>
{
    Q_OBJECT

public:
    // windows opens the views on the pages and every other window; it
    // outlives the session.
    explicit QKelvoTrade(KelvoTrade_Windows& windows, QWidget* parent = nullptr);
    ~QKelvoTrade() override;

    // Replaces the trade link with a new one on host:port whose first message,
    // on every connection, is the login of user; the account views start
    // empty.
    void login(const QString& user, const QString& password, int port, const QString& host);
    // Deletes the link; what it had queued is ignored from now on. The
    // requests it awaited are lost, told in a box that holds nothing.
    void dropLink();
    // The current link; null when there is none.
    QPeltClient_TradeInterface* link() const { return m_link; }
    QString userName() const { return m_userName; }

    // The position, order and funds signals with the current data, then
    // signal_UpPriceData().
    void emitListSignals();
    // A quote of code came: signal_quoteChanged(code), the funds signal and
    // signal_UpPriceData(). No quote changes the lists, so a view rewrites
    // only what the price moves (the rows of code), however long they are.
    void emitQuoteSignals(const QString& code);

    // Shows text in the host's message box, over `over` when it is given;
    // with question true the host asks yes or no and the answer comes back,
    // true when nobody answered.
    bool showMessage(const QString& text, bool question = false, QWidget* over = nullptr);
    // Shows text about a request of `window`: over that window while it is
    // shown, else over the main window (the one the trade widget is in).
    void showRequestMessage(const QString& text, QWidget* window);
    // showMessage of the plug-in's session; without one nothing is shown and
    // a question reads no.
    static bool showTradeMessage(const QString& text, bool question = false);

    void openSimulantApply();
    // The user's password changed: every later login of the account sends
    // the new one, the trade link's on every connection included, and the
    // host remembers it.
    void passwordChanged(const QString& password);
    // The account page in the browser, or the demo-account password form for
    // a test user.
    void openAccountPage();
    // Opens the order dialog that closes (kind 1) or opens a position of code;
    // nothing when code is not tradeable.
    void openOrderDialog(QWidget* from, bool t5Close, int buyPosition, const QString& code, int kind, int maxNumber,
                         int positionId, int address, bool flag, const QString& text);

    // Sends a listing query, bc "select_dorder_buy" or "select_dorder_sell";
    // true when it went out.
    bool orderSelect(const QString& bc, const QString& mcode, int isBuy);
    // Both listing queries of mcode for a window the user opened or
    // switched; the user is told once when either was not sent.
    void refreshListings(const QString& mcode);
    // One more opened order today for currentOrderCode, when it is counted.
    void whenEstablish();
    // One less for the code of the pending order orderId, when it is counted.
    void whenCancel(int orderId);

    // Every request that awaits an answer (an order, a take or a close, a
    // cancel, a stop-loss change, a delivery, an account load) is a
    // TradeRequest, which its sender returns (null when nothing went out),
    // kept per connection until it ends: answered, lost with its
    // connection, or told by the session's one clock that no answer came by
    // its deadline, answerBoundMs() from its send. A request told so ends
    // its connection: every other request still waiting on it is told once,
    // as at a link drop, and the next connection's login reads the account
    // again, so no later answer is paired with a request whose answer may
    // never come. The window that sent a request watches it
    // (TradeAnswerWait); what the user is told of it the session tells, over
    // that window while it is shown.
    //
    // The ticket the next request will get; later requests get greater ones.
    quint64 nextTicket() const { return m_awaited.nextTicket(); }
    // The requests awaited that watcher watches, in the order sent.
    QList<TradeRequest*> requestsWatchedBy(const QObject* watcher) const { return m_awaited.watchedBy(watcher); }
    // The closes of the position of positionId still awaited, in the order
    // sent.
    QList<TradeRequest*> awaitedCloses(qint32 positionId) const { return m_awaited.closesOf(positionId); }
    // The time a request is given; TradeAnswerWait::defaultBoundMs() unless
    // a test sets another for the requests sent from then on (invokable:
    // tests of the whole program reach it by name).
    Q_INVOKABLE void setAnswerBoundMs(int ms) { m_answerBoundMs = ms; }
    int answerBoundMs() const { return m_answerBoundMs; }
    // The session's one clock: set to the earliest deadline of the requests
    // awaited, stopped while none is.
    QTimer* requestClock() const { return m_clock; }

    // True once an account (a load's answer or a push) has been read since
    // the login began; until then positions, orders and funds are unknown,
    // not empty.
    bool accountRead() const { return m_accountRead; }
    CTradeConfig& tradeConfig() { return m_tradeConfig; }

    // The server's time now: serverTimeText plus what has elapsed since that
    // login reply came, so a login kept past midnight counts the new day.
    // Invalid before the first accepted login.
    QDateTime serverNow() const;
    // A steady clock in milliseconds; serverTimeTakenAt is its reading when
    // serverTimeText came.
    static qint64 steadyMsecs();

    // Values of the last accepted login (0 or empty before the first).
    QString serverTimeText; // its "time"
    qint64 serverTimeTakenAt = 0;
    qint32 userId = 0;
    qint32 tradeUserId = 0;  // the "user" of every request
    QString holderName;      // first part of the reason text
    QString cardNumber;      // second part
    qint32 accountState = 0; // third part; 2 forbids trade operations
    qint32 orderDelay = 0;   // fourth part; 100 ms steps before an order goes out
    // The longest order delay taken from a login reply, in 100 ms steps (a
    // minute); a value outside 0..this is bounded to it and logged.
    static constexpr qint32 maxOrderDelay() { return 600; }
    // True when the listed position of positionId now holds another code:
    // a close naming code is then refused.
    static bool closesAnotherCode(const QString& code, int positionId);
    qint32 accountKind = 0;  // 4: an agent account, which may not order
    bool loggedIn = false;
    // Today's open orders per commodity code, from the order-number service.
    QMap<QString, qint32> dayOrderCounts;
    // The code of the order being placed; set by the order dialogs.
    QString currentOrderCode;

signals:
    void signal_positionListChange(QList<CPositionsDTO>& list);
    void signal_orderListChange(QList<COrderDTO>& list);
    void signal_bankRollChange(BankRoll& bankRoll);
    // An account load's answer is in (positions, orders, funds); ticket is
    // its request's, 0 when none awaited it.
    void signal_accountLoaded(quint64 ticket);
    void siganl_SendCmd(int cmd, QVariant paras);
    // The answer to the host's login: code 0 with "登录成功", else 1 and the
    // reason.
    void signal_LoginAnswer(int code, const QString& text);
    // The current link's state, reconnection countdown and reconnection; a
    // connection whose login was refused is not connected (0).
    void signal_NetStateChanged(int state);
    void signal_ReconnectTimer(int count);
    void signal_Reconnect();
    // A text for the host's message box, over `over` when it is not null; a
    // receiver writes a question's answer through answer before it returns
    // (connect directly).
    void signal_Message(const QString& text, bool question, bool* answer, QWidget* over);
    void signal_UpPriceData();
    // The current price of code changed (priceMap).
    void signal_quoteChanged(const QString& code);
    // A trade login began: positions, orders and funds are empty until its
    // account comes, and the views drop every row they show.
    void signal_accountReset();
    void signal_OrderSelectInfoResponse(QSharedPointer<tOrderSelectInfoResponse> response, bool isBuy);

public slots:
    // Every sender returns its request when it went out on a standing
    // link; without one nothing is sent, the log says so and it returns
    // null.
    TradeRequest* slot_loadUserInfo();
    // The user's own refresh: slot_loadUserInfo, whose silence is told; the
    // user is told at once when it was not sent.
    void slot_refreshAccount();
    TradeRequest* slot_changePositionPrice(int positionID, double lowePrice, double highPrice);
    TradeRequest* slot_deliver(QString merpCode, int isBuy, int number, int positionID, int ntyeInsure);
    TradeRequest* slot_deliver(QString merpCode, int isBuy, int number, int positionID);
    TradeRequest* slot_deleteOrder(uint orderID);
    // A close (doadverse 1) of a listed position under another code is
    // never sent.
    TradeRequest* slot_addOrder(QString mpCode, int isBuy, double number, double price, int doadverse, int postionID,
                                double lowePrice, double highPrice, int modetype, int makertype, int mudtype,
                                double errorPrice, int matchid, int commodity, QString comname, int address);
    TradeRequest* slot_addOrder(QString mpCode, int isBuy, double number, double price, int doadverse, int postionID,
                                double lowePrice, double highPrice, int modetype, int makertype, int mudtype,
                                double errorPrice, int matchid, int commodity, QString comname);
    void slot_simulate(QString username, QString password);
    void slot_replyFinished(QNetworkReply* reply);
    void slot_replyUserNameFinished(QNetworkReply* reply);
    void slot_replyOrderNumeFinished(QNetworkReply* reply);

private:
    void buildPages();
    // The link read a reply past its limit on connection, which it ends:
    // the user learns that the account cannot be read and why the link
    // keeps reconnecting. That says all there is of the account loads
    // awaited there: they end without a word of their own.
    void tellReplyTooLarge(quint64 connection);
    // Empties the account's positions, orders and funds and tells the views:
    // each trade login starts from nothing.
    void startAfresh();
    using Awaited = TradeAwaitedRequests;
    using Kind = TradeRequest::Kind;
    // Deletes the link; what it had queued is ignored from now on.
    void deleteLink();
    // Sends request on the link; dropped, false, without a standing link or
    // on a connection ended for a request unanswered. connection receives
    // the number of the connection it went out on.
    bool send(const QPeltClient_Request& request, quint64* connection = nullptr);
    // send, then the trade log: sentLine when it went out, else that the
    // request `name` was not sent.
    bool sendLogged(const QPeltClient_Request& request, const QString& sentLine, const QString& name,
                    quint64* connection = nullptr);
    // Sends an account load; asked: the user asked for it.
    TradeRequest* loadAccount(bool asked);
    // A request sent on connection awaits its answer until its deadline.
    TradeRequest* await(Kind kind, quint32 id, bool opens, TradeAction action, const QString& name,
                        quint64 connection, bool asked = false);
    // Handles one message of the trade server read through (readTradeReply),
    // which came on m_replyConnection.
    void dispatch(const TradeReply& reply);
    // A message of the link's connection: the requests of the connections
    // before it can be answered no more; then it is dispatched.
    void replyOn(quint64 connection, const TradeReply& reply);
    // The link's connection changed: the account asked for on the one that
    // ended is asked for again by the next login.
    void connectionChanged(quint64 connection, int state);
    // How the user is told of requests that ended without an answer: a box
    // that holds the program until it is answered, or one that does not (a
    // new login is on its way).
    enum class Telling { Blocking, NonBlocking };
    // The requests of the connections before standing (every one with 0)
    // get no answer: lost, and the user is told of them in one message.
    void endConnections(quint64 standing, Telling telling = Telling::Blocking);
    // Ends the requests taken: those in due are told that no answer came by
    // their deadline, the others are lost with their connection; the user is
    // told of them in one message.
    void endRequests(const QList<TradeRequest*>& taken, const QList<TradeRequest*>& due, Telling telling);
    // What the user is told of request ending so, without its name; empty
    // for nothing.
    QString endText(const TradeRequest& request, bool due);
    // Sets the session's clock to the earliest deadline.
    void armClock();
    // The clock went off: the requests whose deadline passed are told, and
    // their connection is renewed.
    void deadlinesPassed();
    // The awaited request that an answer of kind just read answers, taken
    // out; null when it answers none.
    TradeRequest* pairAnswer(Kind kind, const QString& clidoid, const QString& orderId, qint32 result);
    // Shows the texts about the requests of `windows` in one message: over
    // their window when they share one that is shown, else over the main
    // window.
    void showRequestsMessage(const QStringList& texts, const QList<QPointer<QWidget>>& windows);
    // Shows text in a box that does not hold the program, over the main
    // window.
    void showNonBlocking(const QString& text);
    // The answer of request came: its watcher hears of it; one handed over
    // is shown here as `text` naming the request (nothing for an empty
    // text). The request goes.
    void answered(TradeRequest* request, int result, const QString& text);
    // An account was read.
    void accountReadNow();
    void onLogin(const tTradeLoginReply& reply);
    // A login of the link was refused with reason.
    void refuseLogin(const QString& reason);
    // Replaces the positions, orders and funds with those of an account
    // reply (a list it does not hold stays).
    void readAccount(const TradeAccountRecords& records);
    void onLoadUserInfo(const TradeAccountRecords& records);
    void onAddOrder(const JsonField& para);
    void onDeleteOrder(const JsonField& para);
    void onUpdateUser(const TradeAccountRecords& records);
    void onUpdatePosition(const JsonField& para);
    void onOutOffUser();
    void onDelivery(const JsonField& para, const QString& text);
    void onOrderSelect(const QString& bc, const TradeReply& reply);
    void reportHeldTotalFall();
    // GETs url on manager, the reply going to slot, its body bounded to
    // maxBytes; nothing for an empty url.
    void getWeb(TradeWebAccess* manager, const QString& url, qint64 maxBytes,
                void (QKelvoTrade::*slot)(QNetworkReply*));

    KelvoTrade_Windows& m_windows;
    QKelvoTradeForm m_form;
    QPeltClient_TradeInterface* m_link = nullptr;
    // Numbers the links; a message counts only while its link is current.
    quint64 m_linkSerial = 0;
    Awaited m_awaited;
    // The connection of the message being dispatched.
    quint64 m_replyConnection = 0;
    // The last connection of the link ended for a request unanswered by its
    // deadline; 0 for none.
    quint64 m_renewed = 0;
    QTimer* m_clock = nullptr;
    int m_answerBoundMs;
    bool m_accountRead = false;
    // The silence of a load the program asked for itself was told since
    // the account was last read.
    bool m_accountSilenceTold = false;
    // Every login answer after the first of a link is a re-login of a new
    // connection; one refused leaves the link not connected, told once.
    bool m_loginAnswered = false;
    bool m_loginRefused = false;
    bool m_refusalTold = false;
    QWidget* m_bankRollWindow = nullptr;
    QWidget* m_holdWindow = nullptr;
    QWidget* m_mergedHoldWindow = nullptr;
    QWidget* m_valueInsuredWindow = nullptr;
    QWidget* m_orderWindow = nullptr;
    TradeWebAccess* m_merpDetailService = nullptr;
    TradeWebAccess* m_userNameService = nullptr;
    TradeWebAccess* m_orderNumberService = nullptr;
    CTradeConfig m_tradeConfig;
    QString m_userName;
    QString m_password;
};
