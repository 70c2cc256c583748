/*
 * Runs the trade session: it logs in over a link, sends requests, pairs answers with them and
 * keeps the account's positions, orders and funds for the views. Each awaited request is filed
 * with the connection it went out on and a deadline; dispatch() leads a reply to its handler,
 * which takes the matching request out again. Requests that miss their deadline or lose their
 * connection end in endRequests(). m_linkSerial shuts out messages of a replaced link, and
 * m_renewed bars sending on a connection already given up. Message boxes may run nested event
 * loops, so state is settled before one is shown.
 */
#include "QKelvoTrade.h"

#include "ITradeInf.h"
#include "KelvoAnalystUi_GbkStyleSheet.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoLogging.h"
#include "KelvoTrade_Windows.h"
#include "Md5.h"
#include "QPeltClient_AddOrderRequestQ.h"
#include "QPeltClient_DeleteOrderRequest.h"
#include "QPeltClient_LoadUserInfoRequest.h"
#include "QPeltClient_MerpDeliverRequest.h"
#include "QPeltClient_OrderSelect.h"
#include "QPeltClient_TradeInterface.h"
#include "QPeltClient_changeLoweHighRequest.h"
#include "TopMostParent.h"
#include "TradeAnswerText.h"
#include "TradeAnswerWait.h"
#include "TradeData.h"
#include "TradeListingReader.h"
#include "TradeLog.h"
#include "TradeLoginReader.h"
#include "TradeNotSentText.h"
#include "TradeQuit.h"
#include "TradeRequestName.h"
#include "TradeSettings.h"
#include "TradeWebPage.h"
#include "TradeWebAccess.h"
#include "TradeWebReplies.h"
#include "tReplyEnvelope.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkReply>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <utility>

// windows is kept by reference and must outlive the session. The configuration document is loaded
// at the start and released at the end, so all that reads trade0, m_tradeConfig.start() included,
// has to stay between the two.
QKelvoTrade::QKelvoTrade(KelvoTrade_Windows& windows, QWidget* parent)
    : QWidget(parent)
    , m_windows(windows)
    , m_answerBoundMs(TradeAnswerWait::defaultBoundMs())
{
    // Registers the compiled-in resources before the style sheet is read below; resources linked
    // from a static library are not registered by themselves.
    Q_INIT_RESOURCE(trade0Style);
    KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    if (config)
        config->loadDocument();

    m_form.setupUi(this, m_windows.createRiskLabel(this));
    // Comes before the risk label and the pages are set up, because both depend on CompanyName and
    // OtherFun.
    readTradeSettings(config ? config->trade0Node() : QDomElement());
    m_form.lab_risk->setVisible(CompanyName == QLatin1String("jx") && OtherFun != QLatin1String("1"));
    m_tradeConfig.start();
    setStyleSheet(gbkStyleSheet(QStringLiteral(":/trade0/myStyle.qss")));
    buildPages();

    // A coarse timer may go off up to 5 % early: each deadline is kept to
    // the millisecond.
    m_clock = new QTimer(this);
    // Fires once; armClock() sets it anew for whichever deadline is then the earliest.
    m_clock->setSingleShot(true);
    m_clock->setTimerType(Qt::PreciseTimer);
    connect(m_clock, &QTimer::timeout, this, &QKelvoTrade::deadlinesPassed);

    m_merpDetailService = new TradeWebAccess(this);
    m_userNameService = new TradeWebAccess(this);
    m_orderNumberService = new TradeWebAccess(this);
    getWeb(m_merpDetailService, MerpPropertyUrl, kMerpDetailsMaxBytes, &QKelvoTrade::slot_replyFinished);

    // The risk label recomputes on every position change, when it can.
    if (m_form.lab_risk->metaObject()->indexOfSlot("slot_ChangeRiskLabel()") >= 0) {
        // Connected by name because the label is known here only as a QLabel; the test above
        // avoids Qt's warning when it lacks the slot. The signatures are compared as text at run
        // time, so a changed signal still compiles but no longer connects.
        connect(this, SIGNAL(signal_positionListChange(QList<CPositionsDTO>&)), m_form.lab_risk,
                SLOT(slot_ChangeRiskLabel()));
        connect(this, SIGNAL(signal_accountReset()), m_form.lab_risk, SLOT(slot_ChangeRiskLabel()));
        connect(this, SIGNAL(signal_quoteChanged(QString)), m_form.lab_risk, SLOT(slot_ChangeRiskLabel()));
    }

    if (config)
        config->releaseDocument();
}

QKelvoTrade::~QKelvoTrade()
{
    // The windows go with the program: nobody is told any more.
    deleteLink();
}

// Fills the tab pages in one of two layouts. With OtherFun "1" a single merged view shows the
// positions and the value-insured page is dropped; otherwise ordinary and value-insured positions
// each have a page.
void QKelvoTrade::buildPages()
{
    KelvoTrade_Windows* ui = &m_windows;
    m_orderWindow = ui->createAccountView(KelvoTrade_Windows::OrderWindow, m_form.m_orderTabWidget);
    m_form.verticalLayout_2->addWidget(m_orderWindow);
    m_bankRollWindow = ui->createAccountView(KelvoTrade_Windows::BankrollWindow, m_form.m_bankRollTabWidget);
    m_form.verticalLayout_3->addWidget(m_bankRollWindow);
    if (OtherFun == QLatin1String("1")) {
        m_form.tabWidget->setTabText(1, QStringLiteral("持仓信息"));
        m_mergedHoldWindow = ui->createAccountView(KelvoTrade_Windows::MergedHoldWindow, m_form.m_positionTabWidget);
        m_form.verticalLayout_4->addWidget(m_mergedHoldWindow);
        // The value-insured page goes whole; "资金信息" takes its place as current.
        m_form.tabWidget->removeTab(2);
        // removeTab() only takes the page off the tab widget and does not delete it. The form's
        // pointers to the page and its layouts are cleared because they would dangle.
        delete m_form.m_ValueInsureOrderWidget;
        m_form.m_ValueInsureOrderWidget = nullptr;
        m_form.gridLayout_2 = nullptr;
        m_form.verticalLayout = nullptr;
    } else {
        m_holdWindow = ui->createAccountView(KelvoTrade_Windows::HoldWindow, m_form.m_positionTabWidget);
        m_form.verticalLayout_4->addWidget(m_holdWindow);
        m_valueInsuredWindow
            = ui->createAccountView(KelvoTrade_Windows::ValueInsuredPositionWindow, m_form.m_ValueInsureOrderWidget);
        m_form.verticalLayout->addWidget(m_valueInsuredWindow);
    }
}

// Replaces whatever link there was. The signals are connected and the flags and lists reset before
// loginAndStart(), so the first message of the new link already finds everything in place.
void QKelvoTrade::login(const QString& user, const QString& password, int port, const QString& host)
{
    dropLink();
    // Has no parent: deleteLink() is what deletes it.
    m_link = new QPeltClient_TradeInterface(nullptr);
    const quint64 serial = ++m_linkSerial;
    // Queued from the link's thread; a dropped or replaced link's messages
    // and states no longer count when they arrive. They come in the order
    // the link emitted them: a connection's messages before its end.
    connect(m_link, &QPeltClient_TradeInterface::signal_ConnectionMessage, this,
            [this, serial](quint64 connection, TradeReply reply) {
                if (serial == m_linkSerial)
                    replyOn(connection, reply);
            });
    // Pushes come in the same order as the other messages.
    connect(m_link, &QPeltClient_TradeInterface::signal_ConnectionPush, this,
            [this, serial](quint64 connection, QSharedPointer<TradeAccountPush> push) {
                if (serial == m_linkSerial)
                    replyOn(connection, push->take());
            });
    // Read before the end of the connection it names.
    connect(m_link, &QPeltClient_TradeInterface::signal_ReplyTooLarge, this, [this, serial](quint64 connection) {
        if (serial == m_linkSerial)
            tellReplyTooLarge(connection);
    });
    // A connection's end is read in the order the link emitted it: the
    // answers read before it still reach their requests, however many
    // connections stood up since.
    connect(m_link, &QPeltClient_TradeInterface::signal_ConnectionChanged, this,
            [this, serial](quint64 connection, int state) {
                if (serial == m_linkSerial)
                    connectionChanged(connection, state);
            });
    // A connection stands for trading once its login is accepted.
    connect(m_link, &QPeltClient_TradeInterface::signal_NetStateChanged, this, [this, serial](int state) {
        // Only state 1 is altered, to 0 while the last login stands refused. onLogin() sends the 1
        // held back here once a login is accepted.
        if (serial == m_linkSerial)
            emit signal_NetStateChanged(state == 1 && m_loginRefused ? 0 : state);
    });
    connect(m_link, &QPeltClient_TradeInterface::signal_ReconnectTimer, this, [this, serial](int count) {
        if (serial == m_linkSerial)
            emit signal_ReconnectTimer(count);
    });
    connect(m_link, &QPeltClient_TradeInterface::signal_Reconnect, this, [this, serial] {
        if (serial == m_linkSerial)
            emit signal_Reconnect();
    });
    m_link->setHeartSecs(10);
    m_userName = user;
    m_password = password;
    // Still false when the first answer comes, which is how refuseLogin() knows the host's own
    // login from a later one.
    m_loginAnswered = false;
    m_loginRefused = false;
    m_refusalTold = false;
    startAfresh();
    m_link->loginAndStart(host, port, user, password);
}

// Ends only the account loads of this connection, without a line for each, since the message below
// speaks for them. Other requests stay filed until they are answered, their deadline passes or the
// connection ends.
void QKelvoTrade::tellReplyTooLarge(quint64 connection)
{
    // Ended before the box below, which may run the end of the connection
    // in a nested loop.
    for (TradeRequest* load : m_awaited.takeKind(Kind::AccountLoad, connection)) {
        load->lose();
        load->deleteLater();
    }
    armClock();
    // The limit is in bytes and divided as an integer: 8388608 bytes show as 8 MB.
    const QString text
        = QStringLiteral("交易服务器发来的账户信息超过%1MB,无法读取.交易连接将逐次延长间隔重新连接,请联系交易中心.")
              .arg(QPeltClient_TradeInterface::receiveLimit() / (1024 * 1024));
    writeTradeLog(QStringLiteral("-->>---") + text + QStringLiteral("<<---"));
    showRequestMessage(text, nullptr);
}

void QKelvoTrade::startAfresh()
{
    // The views match rows by id, and two accounts share ids: nothing of
    // the previous account may stay on view for the new one to update.
    positionList.clear();
    orderList.clear();
    bankRoll = BankRoll();
    heldTotal = 0;
    m_accountRead = false;
    m_accountSilenceTold = false;
    // Sent after the clearing, so that a receiver that reads the lists finds them empty.
    emit signal_accountReset();
}

// Ends the link and tells the user which requests went with it. The link goes first, so nothing
// from it can arrive while those requests are being ended.
void QKelvoTrade::dropLink()
{
    if (!m_link)
        return;
    deleteLink();
    // A login drops the link first: what it lost is told without holding
    // the login.
    endConnections(0, Telling::NonBlocking);
}

// The serial is raised before the delete, which turns messages still queued into strangers.
// m_renewed returns to 0 because it belongs to the old link: left at 5, it would bar the next
// link's connections up to 5.
void QKelvoTrade::deleteLink()
{
    if (!m_link)
        return;
    ++m_linkSerial;
    delete m_link;
    m_link = nullptr;
    m_renewed = 0;
}

// Sends only on a connection newer than the last one given up: with m_renewed 3, connection 3 is
// refused and 4 accepted. With no connection standing the number is 0, which is refused as well.
// On success *connection names the connection used, which await() needs.
bool QKelvoTrade::send(const QPeltClient_Request& request, quint64* connection)
{
    // The link ends a connection renewed in its own thread, a moment later:
    // nothing more goes out on it, as an answer read there may be one the
    // session told the user would not come.
    if (!m_link || m_link->standingConnection() <= m_renewed)
        return false;
    return m_link->sendRequest(request.message(), connection);
}

// Call it right after a successful send, with the connection that send reported. The caller may
// watch the request but not delete it: the session does that once it is answered or ended. The
// clock is set again because the new deadline may be the earliest.
TradeRequest* QKelvoTrade::await(Kind kind, quint32 id, bool opens, TradeAction action, const QString& name,
                                 quint64 connection, bool asked)
{
    const qint64 now = steadyMsecs();
    TradeRequest* request
        = m_awaited.add({kind, id, opens, action, name, connection, now, now + m_answerBoundMs, asked});
    armClock();
    return request;
}

// Has to run after each change to the awaited requests. A negative value means that nothing is
// waiting.
void QKelvoTrade::armClock()
{
    const qint64 earliest = m_awaited.earliestDeadline();
    if (earliest < 0) {
        m_clock->stop();
        return;
    }
    // Due once the clock reads past it (see dueBy).
    m_clock->start(int(qBound<qint64>(0, earliest + 1 - steadyMsecs(), std::numeric_limits<int>::max())));
}

// Gives up each connection with an overdue request and ends what still waits on it.
void QKelvoTrade::deadlinesPassed()
{
    const QList<TradeRequest*> due = m_awaited.dueBy(steadyMsecs());
    if (due.isEmpty()) {
        armClock();
        return;
    }
    // Its answer may yet come, or never: no later answer of its connection
    // may be paired by order with it or past it. That connection ends, and
    // with it every request still waiting on it (and on any before it).
    quint64 renewed = 0;
    for (const TradeRequest* request : due)
        renewed = qMax(renewed, request->connection());
    writeTradeLog(QStringLiteral("-->>---请求没有回应,交易连接%1重新连接<<---").arg(renewed));
    // Only a connection that is itself given up is ended: if the overdue request went out on 3 and
    // 4 already stands, 4 is left alone.
    if (m_link && m_link->standingConnection() != 0 && m_link->standingConnection() <= renewed)
        m_link->endLoop();
    // Raised before the box that endRequests() may show, because the user can send again from its
    // nested loop and must not reach the given-up connection.
    m_renewed = qMax(m_renewed, renewed);
    // takeEnded() takes the connections below its argument, so the + 1 includes the renewed one.
    endRequests(m_awaited.takeEnded(renewed + 1), due, Telling::Blocking);
}

// A message on connection 4 shows that 3 and earlier are over. Their requests are ended first, so
// the answer cannot be paired with one of them.
void QKelvoTrade::replyOn(quint64 connection, const TradeReply& reply)
{
    endConnections(connection);
    // A message shown below may run the next one in a nested loop.
    const quint64 outer = m_replyConnection;
    m_replyConnection = connection;
    dispatch(reply);
    m_replyConnection = outer;
}

// A state other than 0 means that this connection stands and the earlier ones are over; 0 means
// that it is over too. For connection 4 that ends requests on connections below 4 or below 5.
void QKelvoTrade::connectionChanged(quint64 connection, int state)
{
    endConnections(state != 0 ? connection : connection + 1);
}

void QKelvoTrade::endConnections(quint64 standing, Telling telling)
{
    endRequests(m_awaited.takeEnded(standing), {}, telling);
}

// Ends requests that will get no answer and tells of them in one box. taken holds all of them,
// already out of the awaited set, and due those among them past their deadline. Each request is
// told and the clock set before the box opens, so its nested loop finds nothing half done.
void QKelvoTrade::endRequests(const QList<TradeRequest*>& taken, const QList<TradeRequest*>& due, Telling telling)
{
    // What is told of each request: the text, the name of the request
    // (none for an account load) and whether the window that waits for it
    // shows it.
    struct Line
    {
        QString text;
        QString name;
        bool overItsWindow = false;
    };
    QList<Line> lines;
    QList<QPointer<QWidget>> windows;
    for (TradeRequest* request : taken) {
        const bool overdue = due.contains(request);
        // Called once per request on purpose: for an overdue account load endText() also records
        // that the silence has been told.
        const QString text = endText(*request, overdue);
        // The account loads ended together are told in one line.
        const bool toldAlready = request->kind() == Kind::AccountLoad
            && std::any_of(lines.cbegin(), lines.cend(), [&text](const Line& line) { return line.text == text; });
        if (!text.isEmpty() && !toldAlready) {
            // Worked out before tellUnanswered() below, which may change the state it rests on.
            const bool waitedFor = overdue && request->state() == TradeRequest::State::Awaiting && request->watcher();
            lines.append({text, request->name(), waitedFor});
            windows.append(request->window());
        }
        // Its window gives its controls back before the box below.
        if (overdue)
            request->tellUnanswered();
        else
            request->lose();
        // Not deleted at once, because code reacting to the request may still be running.
        request->deleteLater();
    }
    armClock();
    // A line needs no name alone in a box over the window that waits for
    // its request; beside others it names the request it tells of.
    QStringList told;
    for (const Line& line : qAsConst(lines)) {
        // A single overdue cancel over its own window shows just its text. When two requests end
        // together, each line starts from its request's name, so the user can tell them apart.
        const bool bare = line.name.isEmpty() || (line.overItsWindow && lines.size() == 1);
        told.append(bare ? line.text : lateAnswerText(line.name, line.text));
        writeTradeLog(QStringLiteral("-->>---") + told.last() + QStringLiteral("<<---"));
    }
    if (telling == Telling::NonBlocking && !told.isEmpty())
        showNonBlocking(told.join(QLatin1Char('\n')));
    else
        showRequestsMessage(told, windows);
}

// Returns an empty text when the end is to pass in silence. For a load the program asked for
// itself, the || leaves m_accountSilenceTold alone unless the load is overdue; the first overdue
// one sets the flag and is told, and the next ones are silent until accountReadNow() or
// startAfresh() clears it.
QString QKelvoTrade::endText(const TradeRequest& request, bool due)
{
    if (request.kind() == Kind::AccountLoad) {
        // The next login reads the account again: a load the user asked for
        // is told whenever it ends unanswered, at its deadline or with its
        // connection; one the program asked for itself at its deadline,
        // once until the account is read.
        if (!request.asked() && (!due || std::exchange(m_accountSilenceTold, true)))
            return QString();
        return tradeNoAnswerText(TradeAction::Refresh);
    }
    return due ? tradeNoAnswerText(request.action()) : tradeConnectionRenewedText(request.action());
}

// Takes the matching request out of the awaited set, looking on the connection whose reply is
// being handled. It therefore works only inside dispatch(), where replyOn() has set
// m_replyConnection. The result may be null, which answered() accepts.
TradeRequest* QKelvoTrade::pairAnswer(Kind kind, const QString& clidoid, const QString& orderId, qint32 result)
{
    TradeRequest* request = m_awaited.takeAnswer(Awaited::Answer{kind, clidoid, orderId, result}, m_replyConnection);
    // An answer to nothing awaited (a repeat, or one the server made up)
    // speaks for no request.
    if (!request)
        writeTradeLog(QStringLiteral("-->>---回应没有对应的请求,不显示<<---"));
    return request;
}

// Puts the box over a window only when all the requests came from that same one. With different
// windows, or one already closed, shared is null and the box goes over the main window.
void QKelvoTrade::showRequestsMessage(const QStringList& texts, const QList<QPointer<QWidget>>& windows)
{
    if (texts.isEmpty())
        return;
    QWidget* shared = windows.value(0);
    for (const QPointer<QWidget>& window : windows) {
        if (window != shared)
            shared = nullptr;
    }
    showRequestMessage(texts.join(QLatin1Char('\n')), shared);
}

void QKelvoTrade::showNonBlocking(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok,
                                topMostParent(this));
    // Nobody keeps a pointer to the box, so it deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Without this Qt may take text that looks like markup for rich text.
    box->setTextFormat(Qt::PlainText);
    box->show();
}

// Ends an answered request. While its window still waits, the window shows the result itself; once
// the request has been handed over to the session, the text is shown here under the request's
// name. An empty text shows nothing, and a null request is ignored.
void QKelvoTrade::answered(TradeRequest* request, int result, const QString& text)
{
    if (!request)
        return;
    // The state, window and name are taken before answer(), which ends the request and may change
    // them.
    const bool handedOver = request->state() == TradeRequest::State::HandedOver;
    const QPointer<QWidget> window = request->window();
    const QString name = request->name();
    request->answer(result);
    request->deleteLater();
    armClock();
    if (!handedOver || text.isEmpty())
        return;
    const QString shown = lateAnswerText(name, text);
    writeTradeLog(QStringLiteral("-->>---") + shown + QStringLiteral("<<---"));
    showRequestMessage(shown, window);
}

// Once an account has been read, a later silence is news again and will be told.
void QKelvoTrade::accountReadNow()
{
    m_accountRead = true;
    m_accountSilenceTold = false;
}

void QKelvoTrade::emitListSignals()
{
    emit signal_positionListChange(positionList);
    emit signal_orderListChange(orderList);
    emit signal_bankRollChange(bankRoll);
    emit signal_UpPriceData();
}

void QKelvoTrade::emitQuoteSignals(const QString& code)
{
    emit signal_quoteChanged(code);
    emit signal_bankRollChange(bankRoll);
    emit signal_UpPriceData();
}

// Receivers get the address of a local variable, so they have to be connected directly and write
// the answer before the emit returns. If nobody writes it, the answer stays true.
bool QKelvoTrade::showMessage(const QString& text, bool question, QWidget* over)
{
    bool answer = true;
    emit signal_Message(text, question, &answer, over);
    return answer;
}

// window may be null or hidden; the box then goes over the main window.
void QKelvoTrade::showRequestMessage(const QString& text, QWidget* window)
{
    // A window that closed, or is about to go, takes no box along.
    QWidget* over = window && window->isVisible() ? window->window() : topMostParent(this);
    showMessage(text, false, over);
}

// For callers without a session at hand. Without a session the result is false, so a question
// counts as declined.
bool QKelvoTrade::showTradeMessage(const QString& text, bool question)
{
    QKelvoTrade* session = instance();
    return session ? session->showMessage(text, question) : false;
}

void QKelvoTrade::openSimulantApply()
{
    m_windows.openSimulantApplyWindow(this);
}

void QKelvoTrade::slot_simulate(QString username, QString password)
{
    emit siganl_SendCmd(RespSimulantAccount, QVariantList{username, password});
}

// Called once the new password holds. The link needs it too, since it logs in with it again later,
// and openAccountPage() builds its digest from m_password.
void QKelvoTrade::passwordChanged(const QString& password)
{
    m_password = password;
    if (m_link)
        m_link->setLogin(m_userName, password);
    emit siganl_SendCmd(RespPasswordChanged, QVariantList{m_userName, password});
}

void QKelvoTrade::openAccountPage()
{
    if (CTradeConfig::isTestUser()) {
        m_windows.openChangePasswordWindow();
        return;
    }
    if (modpwdUrl.isEmpty())
        return;
    // The digest is nested: the password's MD5 text is appended to the user name, and the MD5 of
    // that goes into the address.
    const QString digest = md5HexDashed(m_userName + md5HexDashed(m_password));
    // The setting is used as a plain prefix, so it has to end where a query field can follow, as
    // after "?" or "&".
    const QString page = modpwdUrl + QStringLiteral("logname=") + tradeQueryValue(m_userName) + QStringLiteral("&pwd=")
        + tradeQueryValue(digest);
    openTradeWebPage(QUrl(page));
}

// Fills one description and lets the windows object run the dialog; it returns when the dialog has
// closed. A code not in merpMap opens nothing.
void QKelvoTrade::openOrderDialog(QWidget* from, bool t5Close, int buyPosition, const QString& code, int kind,
                                  int maxNumber, int positionId, int address, bool flag, const QString& text)
{
    const auto entry = merpMap.constFind(code);
    if (entry == merpMap.constEnd())
        return;
    KelvoTrade_Windows::OrderDialog dialog;
    dialog.code = code;
    dialog.name = entry->mpname;
    dialog.market = entry->mpmart;
    dialog.orderKind = kind;
    dialog.maxNumber = maxNumber;
    dialog.positionId = positionId;
    dialog.buyPosition = buyPosition;
    dialog.address = address;
    dialog.t5Close = t5Close;
    // The order of the tests matters: the company "wd" gets its own dialog only when neither
    // t5Close nor flag is set, and otherwise falls through to the choice made for everyone. Only
    // QPeltClient_TradeWindow receives style, flag and text.
    if (CompanyName == QLatin1String("wd") && !t5Close && !flag) {
        dialog.kind = KelvoTrade_Windows::QPeltClient_PingCanWindow;
        dialog.parent = topMostParent(from);
    } else if (KelvoAnalyst_ConfigHelper::flagSet(F_USE_MEROC)) {
        dialog.kind = KelvoTrade_Windows::QPeltClient_TradeWindow;
        dialog.parent = topMostParent(from);
        dialog.style = 0;
        dialog.flag = flag ? 1 : 0;
        dialog.text = text;
    } else {
        dialog.kind = KelvoTrade_Windows::KelvoTradeWindow;
        dialog.parent = topMostParent(from);
    }
    m_windows.runOrderDialog(dialog);
}

// Adds the time passed since the login reply to the server time in it, so changes of the
// computer's clock do not matter. With 09:30:00 taken at 2000 ms, a steady clock of 62000 ms gives
// 09:31:00. Before the first login, or with an unreadable time, the result is invalid.
QDateTime QKelvoTrade::serverNow() const
{
    const QDateTime taken = QDateTime::fromString(serverTimeText, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!taken.isValid())
        return taken;
    return taken.addMSecs(steadyMsecs() - serverTimeTakenAt);
}

// Counts from its first call and never runs backwards, so only differences between two readings
// mean something. Deadlines and the server time share this one clock.
qint64 QKelvoTrade::steadyMsecs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// An empty address means that the service is not configured, and nothing is fetched. The slot
// receives the reply and has to release it.
void QKelvoTrade::getWeb(TradeWebAccess* manager, const QString& url, qint64 maxBytes,
                         void (QKelvoTrade::*slot)(QNetworkReply*))
{
    if (url.isEmpty())
        return;
    QNetworkReply* reply = getTradeWeb(manager, QUrl(url), maxBytes);
    // Each reply reaches its slot once, however often the request is repeated.
    connect(reply, &QNetworkReply::finished, this, [this, reply, slot] { (this->*slot)(reply); });
}

void QKelvoTrade::slot_replyFinished(QNetworkReply* reply)
{
    const QByteArray body = tradeWebReplyBody(reply);
    reply->deleteLater();
    // The map is replaced whole, not merged: details absent from this answer are gone.
    merpDInfoMap = readMerpDetails(body);
}

void QKelvoTrade::slot_replyUserNameFinished(QNetworkReply* reply)
{
    const QByteArray body = tradeWebReplyBody(reply);
    reply->deleteLater();
    // A test user gets a fixed name whatever the service answered.
    cpUserName = CTradeConfig::isTestUser() ? QStringLiteral("Zn524") : QString::fromUtf8(body);
}

void QKelvoTrade::slot_replyOrderNumeFinished(QNetworkReply* reply)
{
    const QByteArray body = tradeWebReplyBody(reply);
    reply->deleteLater();
    dayOrderCounts = readDayOrderCounts(body);
}

// --- Request senders ---

bool QKelvoTrade::sendLogged(const QPeltClient_Request& request, const QString& sentLine, const QString& name,
                             quint64* connection)
{
    // *connection is filled in only on success, so callers must not go on to await() after false.
    if (!send(request, connection)) {
        writeTradeLog(QStringLiteral("-->>交易连接未连通,") + name + QStringLiteral("信息未发送<<---"));
        return false;
    }
    writeTradeLog(sentLine);
    return true;
}

// asked tells a refresh by the user from a load the program makes itself; endText() uses it to
// decide whether missing silence is worth a message. Returns null when nothing was sent.
TradeRequest* QKelvoTrade::loadAccount(bool asked)
{
    QPeltClient_LoadUserInfoRequest request;
    request.user = tradeUserId;
    request.info = 0;
    quint64 connection = 0;
    if (!sendLogged(request, QStringLiteral("-->>发送加载用户信息<<---"), QStringLiteral("加载用户"), &connection))
        return nullptr;
    // A load has no id and no name: its answer carries nothing to match by, and messages about it
    // stand without a name.
    return await(Kind::AccountLoad, 0, false, TradeAction::Refresh, QString(), connection, asked);
}

TradeRequest* QKelvoTrade::slot_loadUserInfo()
{
    return loadAccount(false);
}

// The user is waiting for this one, so a failed send is told, unlike that of the program's own
// loads.
void QKelvoTrade::slot_refreshAccount()
{
    if (!loadAccount(true))
        showMessage(tradeNotSentText(TradeAction::Refresh));
}

// Both requests are made before either result is looked at, so a failure of the first does not
// skip the second, and two failures still give one message. Listings are not awaited: they have no
// deadline, and silence is not reported.
void QKelvoTrade::refreshListings(const QString& mcode)
{
    const bool buy = orderSelect(QStringLiteral("select_dorder_buy"), mcode, 1);
    const bool sell = orderSelect(QStringLiteral("select_dorder_sell"), mcode, 0);
    if (!buy || !sell)
        showMessage(tradeNotSentText(TradeAction::Refresh));
}

// Changes the stop-loss and profit prices of a position. The request is filed under the position
// id, which the answer returns as clidoid. Returns null when it was not sent.
TradeRequest* QKelvoTrade::slot_changePositionPrice(int positionID, double lowePrice, double highPrice)
{
    QPeltClient_changeLoweHighRequest request;
    request.posid = positionID;
    request.loss = lowePrice;
    request.profit = highPrice;
    quint64 connection = 0;
    if (!sendLogged(request, QStringLiteral("-->>---发送update_position信息<<---"), QStringLiteral("update_position"),
                    &connection))
        return nullptr;
    return await(Kind::StopLoss, quint32(positionID), false, TradeAction::StopLoss,
                 stopLossRequestName(positionID, lowePrice), connection);
}

// Filed under the position id like a stop-loss change; the different kind keeps the two apart when
// both wait for the same position.
TradeRequest* QKelvoTrade::slot_deliver(QString merpCode, int isBuy, int number, int positionID, int ntyeInsure)
{
    QPeltClient_MerpDeliverRequest request;
    request.setDeliverInfo(tradeUserId, merpCode, isBuy, number, ntyeInsure);
    request.posid = positionID;
    quint64 connection = 0;
    if (!sendLogged(request, QStringLiteral("-->>---发送delivery信息<<---"), QStringLiteral("delivery"), &connection))
        return nullptr;
    return await(Kind::Delivery, quint32(positionID), false, TradeAction::Delivery,
                 deliveryRequestName(merpCode, isBuy, number, positionID), connection);
}

TradeRequest* QKelvoTrade::slot_deliver(QString merpCode, int isBuy, int number, int positionID)
{
    return slot_deliver(merpCode, isBuy, number, positionID, 0);
}

// A cancel is matched by the order id in the answer, not by clidoid.
TradeRequest* QKelvoTrade::slot_deleteOrder(uint orderID)
{
    QPeltClient_DeleteOrderRequest request;
    request.user = tradeUserId;
    request.orderid = orderID;
    quint64 connection = 0;
    if (!sendLogged(request, QStringLiteral("-->>---发送del_order信息<<---"), QStringLiteral("del_order"), &connection))
        return nullptr;
    return await(Kind::Cancel, orderID, false, TradeAction::Cancel, cancelRequestName(orderID), connection);
}

// True only when the position is known and has another code. An id not in positionList gives
// false, which leaves the decision to the server.
bool QKelvoTrade::closesAnotherCode(const QString& code, int positionId)
{
    for (const CPositionsDTO& position : qAsConst(positionList)) {
        if (position.id == positionId && position.mmcode != code)
            return true;
    }
    return false;
}

// Sends an order and returns the awaited request, or null when the codes clash or the connection
// is down; in both cases only the log says why. doadverse is 0 to open and 1 to close.
TradeRequest* QKelvoTrade::slot_addOrder(QString mpCode, int isBuy, double number, double price, int doadverse, int postionID,
                                double lowePrice, double highPrice, int modetype, int makertype, int mudtype,
                                double errorPrice, int matchid, int commodity, QString, int address)
{
    // The server closes the position of the id whatever code comes with it.
    if (doadverse == 1 && closesAnotherCode(mpCode, postionID)) {
        writeTradeLog(QStringLiteral("-->>平仓商品与持仓不符,下订单信息未发送---->>"));
        return nullptr;
    }
    QPeltClient_AddOrderRequestQ request;
    // The unnamed text argument is not used; the name of the logged-in user is sent.
    request.setOrderInfo(tradeUserId, mpCode, isBuy, number, price, doadverse, postionID, lowePrice, highPrice,
                         modetype, makertype, mudtype, errorPrice, matchid, commodity, m_userName, address);
    request.clidoid = QString::number(postionID);
    quint64 connection = 0;
    if (!send(request, &connection)) {
        writeTradeLog(QStringLiteral("-->>交易连接未连通,下订单信息未发送---->>"));
        return nullptr;
    }
    writeTradeLog(QStringLiteral("-->>发送下订单信息---->>"));
    // Its answer carries back the position id sent as "clidoid".
    const TradeAction action
        = modetype == 2 ? TradeAction::Take : (doadverse == 1 ? TradeAction::BatchClose : TradeAction::Order);
    return await(Kind::Order, quint32(postionID), doadverse == 0, action,
                 orderRequestName(mpCode, isBuy, number, price, doadverse, postionID, modetype), connection);
}

TradeRequest* QKelvoTrade::slot_addOrder(QString mpCode, int isBuy, double number, double price, int doadverse, int postionID,
                                double lowePrice, double highPrice, int modetype, int makertype, int mudtype,
                                double errorPrice, int matchid, int commodity, QString comname)
{
    return slot_addOrder(mpCode, isBuy, number, price, doadverse, postionID, lowePrice, highPrice, modetype,
                         makertype, mudtype, errorPrice, matchid, commodity, comname, 0);
}

// Asks for one side of the listings, bc naming the side and isBuy repeating it. The answer comes
// back through onOrderSelect() and a signal.
bool QKelvoTrade::orderSelect(const QString& bc, const QString& mcode, int isBuy)
{
    QPeltClient_OrderSelect request(bc);
    request.Isbuy = isBuy;
    request.length = 8;
    request.mcode = mcode;
    request.start = 0;
    return sendLogged(request, QStringLiteral("---<<--发送 orderSelect-----<<-------"), bc);
}

// Counts only for a code the day's counts already list; any other code is left out rather than
// started at 1.
void QKelvoTrade::whenEstablish()
{
    auto count = dayOrderCounts.find(currentOrderCode);
    if (count == dayOrderCounts.end())
        return;
    ++*count;
    qCDebug(lcTrade) << "QKelvoTrade::whenEstablish" << *count;
}

// Finds the order's code in orderList, so it has to run before a reloaded account replaces that
// list without the cancelled order.
void QKelvoTrade::whenCancel(int orderId)
{
    for (const COrderDTO& order : qAsConst(orderList)) {
        if (order.id != orderId)
            continue;
        auto count = dayOrderCounts.find(order.mmcode);
        if (count != dayOrderCounts.end()) {
            --*count;
            qCDebug(lcTrade) << "QKelvoTrade::whenCancel" << *count;
        }
        return;
    }
}

// --- Reply dispatcher ---

void QKelvoTrade::dispatch(const TradeReply& reply)
{
    // Bc picks the handler. A name not listed here is ignored, and "user_state" makes the link log
    // in again.
    const QString& bc = reply.envelope.Bc;
    if (bc == QLatin1String("login"))
        onLogin(reply.login);
    else if (bc == QLatin1String("load_userinfo"))
        onLoadUserInfo(reply.account);
    else if (bc == QLatin1String("Push_all"))
        qCDebug(lcTrade) << "Push_all";
    else if (bc == QLatin1String("add_order"))
        onAddOrder(reply.para);
    else if (bc == QLatin1String("del_order"))
        onDeleteOrder(reply.para);
    else if (bc == QLatin1String("update_user"))
        onUpdateUser(reply.account);
    else if (bc == QLatin1String("update_position"))
        onUpdatePosition(reply.para);
    else if (bc == QLatin1String("outoff_user"))
        onOutOffUser();
    else if (bc == QLatin1String("delivery"))
        onDelivery(reply.para, reply.envelope.Para);
    else if (bc == QLatin1String("select_dorder_buy") || bc == QLatin1String("select_dorder_sell"))
        onOrderSelect(bc, reply);
    else if (bc == QLatin1String("user_state") && m_link)
        m_link->sendLogin();
}

// Handles the answer to the first login and to those the link makes after reconnecting.
void QKelvoTrade::onLogin(const tTradeLoginReply& reply)
{
    int code = 0;
    QString text;
    if (!isLoginAccepted(reply)) {
        writeTradeLog(QStringLiteral("-->>登录失败<<---"));
        text = reply.reason;
        code = 1;
        // Runs while m_loginAnswered still has its old value, so a refusal of the first login is
        // left to the host to tell.
        refuseLogin(text);
        if (text == QStringLiteral("禁止登录用户"))
            quitTradeHost();
    } else {
        text = QStringLiteral("登录成功");
        merpMap = reply.merps;
        martMap = reply.marts;
        userId = reply.userId;
        holderName = reply.reasonText1;
        cardNumber = reply.reasonText2;
        accountState = reply.tradeState;
        // A delay outside the range is moved to the nearest end, so a negative one becomes 0; the
        // log keeps both values.
        orderDelay = qBound(0, reply.orderDelay, maxOrderDelay());
        if (orderDelay != reply.orderDelay) {
            const QString line = QStringLiteral("-->>下单延时%1超出范围,按%2计<<---").arg(reply.orderDelay).arg(orderDelay);
            qCWarning(lcTrade).noquote() << line;
            writeTradeLog(line);
        }
        accountKind = reply.accountKind;
        // Has to be set before slot_loadUserInfo() below, which sends it.
        tradeUserId = userId;
        serverTimeText = reply.time;
        serverTimeTakenAt = steadyMsecs();
        writeTradeLog(QStringLiteral("-->>登录成功<<---"));
        if (!CPuserNameUrl.isEmpty())
            getWeb(m_userNameService, CPuserNameUrl + QStringLiteral("Username=") + tradeQueryValue(m_userName),
                   kUserNameMaxBytes, &QKelvoTrade::slot_replyUserNameFinished);
        if (!DayTradeOrderTimeUrl.isEmpty())
            getWeb(m_orderNumberService,
                   DayTradeOrderTimeUrl + QStringLiteral("flag=25&logname=") + tradeQueryValue(m_userName),
                   kDayOrderCountsMaxBytes, &QKelvoTrade::slot_replyOrderNumeFinished);
        slot_loadUserInfo();
        loggedIn = true;
        m_refusalTold = false;
        // Only after a refusal: the views were told 0 then and now need the 1.
        if (std::exchange(m_loginRefused, false))
            emit signal_NetStateChanged(1);
    }
    m_loginAnswered = true;
    emit signal_LoginAnswer(code, text);
}

// Example: the first login is accepted, then connection 2 is refused and a box tells it.
// Connection 3 is refused in silence. Connection 4 is accepted, which clears m_refusalTold, so a
// refusal on 5 is told again.
void QKelvoTrade::refuseLogin(const QString& reason)
{
    // The connection stands but trades for nobody.
    m_loginRefused = true;
    emit signal_NetStateChanged(0);
    // The host tells the answer of its own login; a login of a later
    // connection is told here, once until one is accepted.
    if (!m_loginAnswered || std::exchange(m_refusalTold, true))
        return;
    writeTradeLog(QStringLiteral("-->>---重新登录失败,已告知用户<<---"));
    showRequestMessage(tradeReloginRefusedText(reason), nullptr);
}

// Takes its request directly instead of through pairAnswer(), because account data is worth
// reading even when nobody asked for it.
void QKelvoTrade::onLoadUserInfo(const TradeAccountRecords& records)
{
    TradeRequest* request
        = m_awaited.takeAnswer(Awaited::Answer{Kind::AccountLoad, QString(), QString(), 0}, m_replyConnection);
    // Copied before answered() gives the request up. 0 tells receivers that no request stood
    // behind this account.
    const quint64 ticket = request ? request->ticket() : 0;
    answered(request, 0, QString());
    writeTradeLog(QStringLiteral("-->>加载用户信息begin<<---"));
    readAccount(records);
    emit signal_positionListChange(positionList);
    emit signal_orderListChange(orderList);
    emit signal_bankRollChange(bankRoll);
    qCDebug(lcTrade) << "-->>load_userinfo<<---";
    reportHeldTotalFall();
    writeTradeLog(QStringLiteral("-->>加载用户信息end<<---"));
    // Comes last, so whoever waits for this ticket finds lists and views up to date.
    emit signal_accountLoaded(ticket);
}

// A list absent from the records keeps its old content, while one that is present but empty clears
// it. The funds are replaced each time.
void QKelvoTrade::readAccount(const TradeAccountRecords& records)
{
    if (records.hasPositions)
        positionList = records.positions;
    if (records.hasOrders)
        orderList = records.orders;
    bankRoll = records.bankRoll;
    accountReadNow();
}

void QKelvoTrade::onAddOrder(const JsonField& para)
{
    tOrderAnswer answer;
    // The answer to a new order is read by the same reader as that to a cancel.
    readDeleteOrderAnswer(answer, para);
    TradeRequest* request
        = pairAnswer(Kind::Order, answer.clidoid, readAnswerId(para, QStringLiteral("orderid")), answer.result);
    writeTradeLog(QStringLiteral("-->>收到下单 add_order<<---"));
    // Asked for before the answer is told, as a box may hold up this method until the user closes
    // it.
    slot_loadUserInfo();
    emit signal_bankRollChange(bankRoll);
    // The wording is that of the dialog that sent the order. With no request the text is built but
    // never shown.
    answered(request, answer.result,
             orderResultText(answer.result, request ? request->texts() : OrderResultTexts::OrderDialog));
}

// Unlike the other handlers it shows the result itself, whether or not the window still waits.
// That is why state, window and name are copied first and answered() gets an empty text.
void QKelvoTrade::onDeleteOrder(const JsonField& para)
{
    writeTradeLog(QStringLiteral("-->>del_order begin<<---"));
    tOrderAnswer answer;
    readDeleteOrderAnswer(answer, para);
    // Only the answer of a cancel awaited is shown: a repeat or a made-up
    // answer would speak for another order's cancel.
    TradeRequest* request
        = pairAnswer(Kind::Cancel, QString(), readAnswerId(para, QStringLiteral("orderid")), answer.result);
    const bool late = request && request->state() == TradeRequest::State::HandedOver;
    const QPointer<QWidget> window = request ? request->window() : nullptr;
    const QString name = request ? request->name() : QString();
    QString text = request ? cancelResultText(answer.result, answer.orderid) : QString();
    // Its window's wait ends first: the box below may stay open past it.
    answered(request, answer.result, QString());
    if (!text.isEmpty()) {
        // The day's count goes down only for a cancel that was awaited and succeeded, so a
        // repeated answer cannot lower it twice.
        if (answer.result == 1)
            whenCancel(answer.orderid);
        if (late)
            text = lateAnswerText(name, text);
        showRequestMessage(text, window);
        writeTradeLog(QStringLiteral("-->>") + text + QStringLiteral("<<---"));
    }
    slot_loadUserInfo();
    emit signal_bankRollChange(bankRoll);
}

// Shows the pushed account at once, then asks for it again.
void QKelvoTrade::onUpdateUser(const TradeAccountRecords& records)
{
    writeTradeLog(QStringLiteral("-->>update_user begin<<---"));
    readAccount(records);
    emit signal_bankRollChange(bankRoll);
    emit signal_orderListChange(orderList);
    emit signal_positionListChange(positionList);
    qCDebug(lcTrade) << "-->>update_user end<<---";
    reportHeldTotalFall();
    slot_loadUserInfo();
}

// The account is asked for before the result is told, as after a new order.
void QKelvoTrade::onUpdatePosition(const JsonField& para)
{
    tPositionAnswer answer;
    readPositionAnswer(answer, para);
    TradeRequest* request = pairAnswer(Kind::StopLoss, answer.clidoid, QString(), answer.result);
    slot_loadUserInfo();
    answered(request, answer.result, stopLossResultText(answer.result));
}

// The server has ended this login. The link goes before the box opens, so it cannot reconnect or
// deliver anything while the user reads, and the program quits once the box is closed. With
// F_DEBUG set the notice is ignored.
void QKelvoTrade::onOutOffUser()
{
    if (KelvoAnalyst_ConfigHelper::flagSet(F_DEBUG))
        return;
    writeTradeLog(QStringLiteral("-->>---用户被T<<---"));
    dropLink();
    showMessage(QStringLiteral("服务器主动断开连接,请查看是否用户在别的地方登录."));
    quitTradeHost();
}

void QKelvoTrade::onDelivery(const JsonField& para, const QString& text)
{
    writeTradeLog(QStringLiteral("-->>---收到交割信息<<---"));
    qCDebug(lcTrade) << "delivery" << text;
    tPositionAnswer answer;
    readPositionAnswer(answer, para);
    TradeRequest* request = pairAnswer(Kind::Delivery, answer.clidoid, QString(), answer.result);
    // The delivery window tells its answer before the account asked for
    // again can tell what the delivery changed.
    answered(request, answer.result, deliveryResultText(answer.result));
    slot_loadUserInfo();
}

void QKelvoTrade::onOrderSelect(const QString& bc, const TradeReply& reply)
{
    writeTradeLog(QStringLiteral("-->>---收到") + bc + QStringLiteral("信息<<---"));
    loadSpecialUserList();
    // The flag is true for the buy side. A reply without listings sends nothing, so the receivers
    // keep what they show.
    if (reply.hasListings)
        emit signal_OrderSelectInfoResponse(listingResponse(reply.listings), bc == QLatin1String("select_dorder_buy"));
    qCDebug(lcTrade) << bc << reply.envelope.Para;
}

void QKelvoTrade::reportHeldTotalFall()
{
    // heldTotalDecreased() stands first so that it runs for every company, not just the one that
    // shows the message.
    if (heldTotalDecreased() && CompanyName == QLatin1String("wd"))
        showMessage(QStringLiteral("保价已成功！"));
}
