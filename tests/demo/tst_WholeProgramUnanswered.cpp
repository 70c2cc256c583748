#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoDemo_Centre.h"
#include "KelvoTest_LoginDriver.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_WaitFor.h"
#include "LedgerProgramTest.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <cmath>

namespace {

// What the user sends.
enum Kind {
    NewOrder,
    Take,
    // A cancel of an order the centre no longer holds: refused, its answer
    // naming order 0.
    RefusedCancel,
    // A cancel carried out, its answer naming the order.
    Cancel,
    // A stop-loss change, whose answer names no position.
    StopLoss,
    // 保价结算 of a position, in the order dialog.
    Close,
    BatchClose,
    Delivery,
    // The user's 刷新; the load sent after it is the program's own (the
    // centre pushes the account), the one sent again the user's.
    AccountLoad,
};

// What becomes of the first request.
enum Scenario {
    // The centre drops it unread; then another request of its kind is sent.
    DroppedThenAnother,
    // The centre drops it unread; then the same request is sent again.
    DroppedThenAgain,
    // The centre carries it out and answers after its deadline; then
    // another request of its kind is sent.
    AnsweredLate,
};

// What a request acts on: an order, a position, a price.
struct Target
{
    qint32 id = 0;
    QString code;
    // The order's or listing's price, or the stop-loss asked.
    double value = 0;
};

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Scenario)

// The shipped program in process against the centre, logged in as the
// demonstration user: a request of each kind whose answer does not come by
// its deadline (cut short), dropped unread by the centre or answered after
// it. The user is told once that no answer came, over the window that sent
// it; its connection is renewed and the account read again on the new one;
// a request of its kind sent next, or the same sent again, shows its own
// answer, and a late answer is shown nowhere. Every text shown names what
// the centre's ledger holds.
class tst_WholeProgramUnanswered : public LedgerProgramTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noMessageNamesAnotherRequest_data();
    void noMessageNamesAnotherRequest();
    // 切换用户 while an order awaits its answer, its dialog closed: the new
    // login is answered "登录成功" with no box held open over it; the order
    // lost with the old link is told in a box that holds nothing.
    void reloginWithAnOrderWaiting();

private:
    void switchUserWithAnOrderWaiting(KelvoAnalystUi_MainWindow* window, const KelvoTest_LoginDriver& driver);
    // One cell: the first request of kind, what becomes of it, then the
    // next.
    void runCell(KelvoAnalystUi_MainWindow* window, Kind kind, Scenario scenario);
    // What the first and the next request of kind act on.
    QList<Target> targets(Kind kind) const;

    // The steps of a cell, each run from the event loop as it comes true.
    // Starts opening the window of kind for target.
    bool open(KelvoAnalystUi_MainWindow* window, Kind kind, const Target& target);
    // The window opened, once it is ready to send; null before.
    QWidget* opened(Kind kind) const;
    // Fills in the target of the request being sent and presses the
    // window's send button; the steps that follow until the request goes
    // out are sendSteps().
    bool send(Kind kind, QWidget* window);
    QList<std::function<bool()>> sendSteps(Kind kind, const QPointer<QWidget>* window);
    // The button that sends again once the window has its controls back.
    static QAbstractButton* sendButton(Kind kind, QWidget* window);
    // True once the window can send again after its request ended.
    bool sendable(Kind kind, QWidget* window) const;
    // Closes the window while it is shown (nothing for the panel's 刷新).
    static void close(Kind kind, QWidget* window);
    // True once the answer of the request window sent has come.
    bool answered(Kind kind, QWidget* window) const;
    // True when the session has read an account load's answer (one it
    // awaited) since it had read `from`.
    bool accountLoadedSince(int from) const;
    // How often the user was told that no answer came to a request.
    int toldNoAnswer() const;

    // The batch close-out's row: its status and whether it is ticked.
    static QString batchRow(QWidget* dialog);
    // The row of the pending order id or of the ordinary position id.
    int rowOfOrder(qint32 id) const;
    int rowOfPosition(qint32 id) const;

    // The texts the first and the next request are told, as `who: text`,
    // who being the window ("first", "second") or "main".
    QStringList expectedTexts(Kind kind, Scenario scenario) const;
    // What the boxes shown said that the ledger does not hold, one line
    // each: the request a box speaks of is the one it names, else the one
    // of the window it is over, else the one sent last.
    QStringList falseClaims(Kind kind) const;
    // True when the ledger holds what a success of kind on target made.
    bool carriedOut(Kind kind, const Target& target) const;
    // True when text, a request's name and its result, names target.
    static bool names(Kind kind, const QString& text, const Target& target);

    // A box shown: over whom, about which target, what it said.
    struct Told
    {
        QString who;
        int target = -1;
        QString text;
    };

    QList<Target> m_targets;
    // The target of the request sent last.
    int m_sending = -1;
    QPointer<QWidget> m_first;
    QPointer<QWidget> m_second;
    QPointer<QWidget> m_main;
    QList<Told> m_told;
    // The batch close-out's rows as they changed, as `who: status`.
    QStringList m_rows;
    // The ledger when the cell began.
    QMap<int, QJsonObject> m_positionsBefore;
    QMap<int, QJsonObject> m_ordersBefore;
    // The session's account loads answered, and how many there were when
    // the next request was sent.
    QSignalSpy* m_loaded = nullptr;
    int m_accountsLoaded = 0;
    // How many there were when the user was first told no answer came.
    int m_loadsWhenTold = -1;
};

namespace {

QString requestOf(Kind kind)
{
    switch (kind) {
    case NewOrder:
    case Take:
    case Close:
    case BatchClose:
        return QStringLiteral("add_order");
    case RefusedCancel:
    case Cancel:
        return QStringLiteral("del_order");
    case StopLoss:
        return QStringLiteral("update_position");
    case Delivery:
        return QStringLiteral("delivery");
    case AccountLoad:
        return QStringLiteral("load_userinfo");
    }
    return QString();
}

QString noAnswerText(Kind kind)
{
    switch (kind) {
    case NewOrder:
        return QStringLiteral("没有收到服务器回应,订单可能已经下达.已重新查询委托和持仓,请查看后再决定是否重新下单.");
    case Take:
        return QStringLiteral("没有收到服务器回应,摘牌可能已经成交.已重新查询委托和持仓,请查看后再决定是否重新摘牌.");
    case Close:
    case BatchClose:
        return QStringLiteral("没有收到服务器回应,持仓可能已经平仓.已重新查询持仓,请查看后再决定是否重新平仓.");
    case RefusedCancel:
    case Cancel:
        return QStringLiteral(
            "没有收到服务器回应,订单可能仍然有效、仍可能成交.已重新查询委托,请查看后再决定是否重新撤单.");
    case StopLoss:
        return QStringLiteral("没有收到服务器回应,止损价可能已经修改.已重新查询持仓,请查看后再决定是否重新修改.");
    case Delivery:
        return QStringLiteral("没有收到服务器回应,请点击工具栏查看交割历史是否交割成功.");
    case AccountLoad:
        return QStringLiteral("没有收到服务器回应,账户信息没有读到,持仓、委托和资金都未显示.请检查交易连接后点击刷新.");
    }
    return QString();
}

const QString kOrdered = QStringLiteral("下单成功");
const QString kCancelled = QStringLiteral("撤单成功");
const QString kGone = QStringLiteral("用户订单已经成交或者已经撤销");
const QString kChanged = QStringLiteral("修改止损止盈成功!");
const QString kDelivered = QStringLiteral("交割成功");
// The batch close-out's row of a position found closed.
const QString kRowClosed = QStringLiteral("已平仓");

} // namespace

void tst_WholeProgramUnanswered::initTestCase()
{
    startCentre();
}

void tst_WholeProgramUnanswered::noMessageNamesAnotherRequest_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Scenario>("scenario");
    const QList<QPair<Kind, const char*>> kinds{
        {NewOrder, "new order"},
        {Take, "take"},
        {RefusedCancel, "cancel refused naming order 0"},
        {Cancel, "cancel answered with its id"},
        {StopLoss, "stop-loss change"},
        {Close, "close"},
        {BatchClose, "batch close"},
        {Delivery, "delivery"},
        {AccountLoad, "account load asked for"},
    };
    const QList<QPair<Scenario, const char*>> scenarios{
        {DroppedThenAnother, "dropped, then another"},
        {DroppedThenAgain, "dropped, then sent again"},
        {AnsweredLate, "answered after its deadline, then another"},
    };
    for (const auto& kind : kinds) {
        for (const auto& scenario : scenarios) {
            QTest::addRow("%s, %s", kind.second, scenario.second) << kind.first << scenario.first;
        }
    }
}

void tst_WholeProgramUnanswered::noMessageNamesAnotherRequest()
{
    QFETCH(Kind, kind);
    QFETCH(Scenario, scenario);
    reseedAccount();
    actWithTheBoxesRecorded([&](KelvoAnalystUi_MainWindow* window) { runCell(window, kind, scenario); },
                            QStringLiteral("%1-%2").arg(int(kind)).arg(int(scenario)), kKelvoTestPatienceMs);
    KelvoDemo_Centre& centre = *m_program.centre;
    centre.holdAnswers({});
    centre.releaseHeldAnswers();
    centre.dropRequests(requestOf(kind), 0);
}

QList<Target> tst_WholeProgramUnanswered::targets(Kind kind) const
{
    const KelvoDemo_Ledger& ledger = m_program.centre->ledger();
    // Below the price, so it waits in the ledger.
    const auto below = [&ledger](const QString& code, double share, double cents) {
        return std::floor(ledger.price(code) * share) + cents;
    };
    switch (kind) {
    case NewOrder:
        // The order dialog's commodity and prices are read when it opens.
        return {Target{}, Target{}};
    case Take:
        // The listings are read when the dialog shows them.
        return {Target{}, Target{}};
    case RefusedCancel:
    case Cancel:
        return {Target{2001, QStringLiteral("PT"), 0}, Target{2002, QStringLiteral("AL"), 0}};
    case StopLoss:
        return {Target{1001, QStringLiteral("AG"), below(QStringLiteral("AG"), 0.9, 0.35)},
                Target{1003, QStringLiteral("CU"), below(QStringLiteral("CU"), 0.9, 0.55)}};
    case Close:
    case BatchClose:
        return {Target{1003, QStringLiteral("CU"), 0}, Target{1001, QStringLiteral("AG"), 0}};
    case Delivery:
        return {Target{1004, QStringLiteral("AL"), 0}, Target{1001, QStringLiteral("AG"), 0}};
    case AccountLoad:
        return {Target{}, Target{}};
    }
    return {};
}

void tst_WholeProgramUnanswered::runCell(KelvoAnalystUi_MainWindow* window, Kind kind, Scenario scenario)
{
    KelvoDemo_Centre& centre = *m_program.centre;
    KelvoTest_TradeServer& server = centre.trade();
    QObject* session = tradeSession();
    QVERIFY(session);
    QSignalSpy loaded(session, SIGNAL(signal_accountLoaded(quint64)));
    m_loaded = &loaded;
    m_main = window;
    m_first = nullptr;
    m_second = nullptr;
    m_told.clear();
    m_loadsWhenTold = -1;
    m_rows.clear();
    m_sending = -1;
    m_targets = targets(kind);
    m_positionsBefore = ledgerRecords(QStringLiteral("positionlist"));
    m_ordersBefore = ledgerRecords(QStringLiteral("orderlist"));
    m_boxes->setOnShow([this](const KelvoTest_MessageBoxRecorder::Box& box) {
        QString who = box.parent ? QString::fromLatin1(box.parent->metaObject()->className()) : QStringLiteral("none");
        if (box.parent && box.parent == m_first)
            who = QStringLiteral("first");
        else if (box.parent && box.parent == m_second)
            who = QStringLiteral("second");
        else if (box.parent && box.parent == m_main)
            who = QStringLiteral("main");
        const int target = who == QLatin1String("first") ? 0 : (who == QLatin1String("second") ? 1 : m_sending);
        m_told << Told{who, target, box.text};
        if (m_loadsWhenTold < 0 && toldNoAnswer() > 0)
            m_loadsWhenTold = m_loaded->count();
    });
    clickTab(kind == Cancel || kind == RefusedCancel ? QStringLiteral("挂牌信息") : QStringLiteral("未保价订单"));

    const QString request = requestOf(kind);
    const int dropped = centre.droppedRequestCount();
    const int connections = server.server().connectionCount();
    // Held answers go this long after their request: past its deadline.
    const int lateMs = kShortBoundMs + 2000;
    if (scenario == AnsweredLate)
        centre.holdAnswers({request}, lateMs);
    else
        centre.dropRequests(request, 1);
    // The window that sent last; it may close and go.
    QPointer<QWidget> sent;
    bool renewed = false;
    QList<std::function<bool()>> steps;
    steps << [&] { return open(window, kind, m_targets.at(0)); } << [&] {
        sent = opened(kind);
        if (!sent)
            return false;
        m_first = sent == m_panel ? nullptr : sent;
        m_sending = 0;
        // Its bound cut short.
        setAnswerBound(kShortBoundMs);
        return true;
    };
    steps << sendSteps(kind, &sent);
    steps << [&] {
        // Gone out: dropped, or carried out with its answer held.
        if (scenario == AnsweredLate ? centre.heldAnswerCount() != 1 : centre.droppedRequestCount() != dropped + 1)
            return false;
        setAnswerBound(kAnswerBoundMs);
        centre.holdAnswers({});
        return true;
    } << [&] {
        // Told at its deadline; the window has its controls back.
        return toldNoAnswer() > 0 && sendable(kind, sent);
    } << [&] {
        // The account read again and shown; a late answer gone.
        if (!accountLoadedSince(m_loadsWhenTold) || centre.heldAnswerCount() != 0 || !differences().isEmpty())
            return false;
        // On a new connection: the one of the request was renewed.
        renewed = accountAskedSince(connections);
        if (kind != BatchClose)
            return true;
        // The row shows what the account read says of its position.
        const QString row = batchRow(sent);
        if (row.endsWith(QLatin1String("held")) && !row.startsWith(kRowClosed))
            return false;
        m_rows << QStringLiteral("first: ") + row;
        return true;
    };
    if (scenario == DroppedThenAgain) {
        steps << [&] {
            m_sending = 0;
            m_accountsLoaded = loaded.count();
            return true;
        };
    } else {
        steps << [&] {
            if (kind != AccountLoad)
                close(kind, sent);
            return true;
        } << [&] {
            if (QApplication::activeModalWidget() && kind != AccountLoad)
                return false;
            return open(window, kind, m_targets.at(1));
        } << [&] {
            sent = opened(kind);
            if (!sent)
                return false;
            m_second = sent == m_panel ? nullptr : sent;
            m_sending = 1;
            m_accountsLoaded = loaded.count();
            return true;
        };
    }
    steps << sendSteps(kind, &sent);
    steps << [&] {
        // Its answer came, or (as it must not) it was told none came.
        const bool toldAgain = toldNoAnswer() > 1 && sendable(kind, sent);
        if (!answered(kind, sent) && !toldAgain)
            return false;
        if (kind == BatchClose)
            m_rows << QStringLiteral("%1: ").arg(m_second ? QStringLiteral("second") : QStringLiteral("first"))
                    + batchRow(sent);
        if (sent && sent != m_panel && sent->isVisible())
            close(kind, sent);
        return true;
    };
    stepThrough(nullptr, steps);
    m_boxes->setOnShow({});
    m_loaded = nullptr;
    setAnswerBound(kAnswerBoundMs);
    if (QTest::currentTestFailed())
        return;
    QStringList told;
    for (const Told& each : qAsConst(m_told))
        told << each.who + QStringLiteral(": ") + each.text;
    told << m_rows;
    const QStringList expected = expectedTexts(kind, scenario);
    QVERIFY2(told == expected,
             qPrintable(QStringLiteral("shown:\n%1\nexpected:\n%2")
                            .arg(told.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')))));
    const QStringList wrong = falseClaims(kind);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    QVERIFY(renewed);
    // The ledger: a request dropped unread was not carried out, one sent
    // again once, and one answered late was.
    if (kind != AccountLoad && kind != RefusedCancel) {
        QCOMPARE(carriedOut(kind, m_targets.at(0)), scenario != DroppedThenAnother);
        QCOMPARE(carriedOut(kind, m_targets.at(1)), scenario != DroppedThenAgain);
    }
    expectAgreement("a request without an answer, then the next");
}

bool tst_WholeProgramUnanswered::open(KelvoAnalystUi_MainWindow* window, Kind kind, const Target& target)
{
    const auto cell = [](QTableWidget* table, int row, const QString& header) {
        return row < 0 ? nullptr : qobject_cast<QAbstractButton*>(table->cellWidget(row, columnOf(table, header)));
    };
    QAbstractButton* opener = nullptr;
    switch (kind) {
    case NewOrder:
    case Take:
        opener = tradeButton(window);
        break;
    case RefusedCancel:
    case Cancel:
        opener = cell(m_orders, rowOfOrder(target.id), QStringLiteral("撤单"));
        break;
    case StopLoss:
        opener = cell(m_ordinary, rowOfPosition(target.id), QStringLiteral("预约保价"));
        break;
    case Close:
        opener = cell(m_ordinary, rowOfPosition(target.id), QStringLiteral("保价结算"));
        break;
    case Delivery:
        opener = cell(m_ordinary, rowOfPosition(target.id), QStringLiteral("申请提前交割"));
        break;
    case BatchClose:
        // Its context menu and the window run loops of their own.
        QTimer::singleShot(0, window, [this, window, target] { openBatchCloseOut(window, target.code); });
        return true;
    case AccountLoad:
        return true;
    }
    if (!opener)
        return false;
    clickSoon(opener);
    return true;
}

QWidget* tst_WholeProgramUnanswered::opened(Kind kind) const
{
    switch (kind) {
    case NewOrder:
    case Close:
        return modal("QPeltClient_TradeWindow");
    case Take: {
        QWidget* dialog = modal("QPeltClient_TradeWindow");
        auto* sells = dialog ? dialog->findChild<QTableWidget*>(QStringLiteral("selltable")) : nullptr;
        return sells && sells->isVisible() && sells->rowCount() > 1 ? dialog : nullptr;
    }
    case RefusedCancel:
    case Cancel:
        return shown("QPeltClient_DeleteOrderWindow");
    case StopLoss:
        return shown("QPeltClient_ChangePositionPrice");
    case Delivery:
        return shown("QPeltClient_MerpDeliverWindow");
    case BatchClose:
        return modal("QPeltClient_BatCloseOutWindow");
    case AccountLoad:
        return m_panel;
    }
    return nullptr;
}

QList<std::function<bool()>> tst_WholeProgramUnanswered::sendSteps(Kind kind, const QPointer<QWidget>* window)
{
    QList<std::function<bool()>> steps{[=] { return send(kind, *window); }};
    switch (kind) {
    case NewOrder:
    case Close:
        steps << agreeToTheContract;
        break;
    case Take:
        steps << [] {
            QWidget* putup = modal("QPeltClient_OrderPutup");
            if (!putup)
                return false;
            clickSoon(putup->findChild<QPushButton*>(QStringLiteral("Btn_OK")));
            return true;
        } << agreeToTheContract;
        break;
    default:
        break;
    }
    return steps;
}

bool tst_WholeProgramUnanswered::send(Kind kind, QWidget* window)
{
    Target& sending = m_targets[m_sending];
    switch (kind) {
    case NewOrder: {
        // One lot below the market, each request at a price of its own.
        if (sending.code.isEmpty()) {
            sending.code = window->findChild<QComboBox*>(QStringLiteral("m_mpNameComoBox"))->currentData().toString();
            sending.value = std::floor(m_program.centre->ledger().price(sending.code)) - 1 - m_sending;
        }
        typeBuy(window, sending.value, 1);
        return true;
    }
    case Take: {
        auto* sells = window->findChild<QTableWidget*>(QStringLiteral("selltable"));
        int row = 0;
        // The next take takes another listing.
        if (sending.code.isEmpty() && m_sending == 1) {
            while (row < sells->rowCount() && sells->item(row, 5)->text().toDouble() == m_targets.at(0).value)
                ++row;
        } else if (!sending.code.isEmpty()) {
            while (row < sells->rowCount() && sells->item(row, 5)->text().toDouble() != sending.value)
                ++row;
        }
        if (row >= sells->rowCount())
            return false;
        sending.code = sells->item(row, 0)->text();
        sending.value = sells->item(row, 5)->text().toDouble();
        clickSoon(qobject_cast<QAbstractButton*>(sells->cellWidget(row, 7)));
        return true;
    }
    case RefusedCancel:
        // Cancelled elsewhere meanwhile: the centre no longer holds it.
        m_program.centre->ledger().cancelOrder(m_uid, quint32(sending.id));
        break;
    case StopLoss: {
        auto* edit = window->findChild<QLineEdit*>(QStringLiteral("m_lowePriceLineEdit"));
        edit->selectAll();
        QTest::keyClicks(edit, price(sending.value));
        break;
    }
    case Close: {
        QPushButton* press = closingSide(window);
        if (!press || !press->isEnabled())
            return false;
        clickSoon(press);
        return true;
    }
    case Delivery: {
        auto* quantity = window->findChild<QSpinBox*>(QStringLiteral("m_numberSpinBox"));
        quantity->setValue(1);
        break;
    }
    case AccountLoad:
        // The next load is the program's own, after the centre pushed the
        // account.
        if (m_sending == 1) {
            m_program.centre->trade().pushToAccount(m_uid, QStringLiteral("update_user"),
                                                    m_program.centre->ledger().userInfo(m_uid));
            return true;
        }
        break;
    case BatchClose:
    case Cancel:
        break;
    }
    QAbstractButton* press = sendButton(kind, window);
    if (!press || !press->isEnabled())
        return false;
    QTest::mouseClick(press, Qt::LeftButton);
    return true;
}

QAbstractButton* tst_WholeProgramUnanswered::sendButton(Kind kind, QWidget* window)
{
    const char* name = nullptr;
    switch (kind) {
    case NewOrder:
    case Take:
        name = "m_buyPushButton";
        break;
    case Close:
        return closingSide(window);
    case RefusedCancel:
    case Cancel:
        name = "m_okPushButton";
        break;
    case StopLoss:
        name = "m_changePushButton";
        break;
    case Delivery:
        name = "m_deliverPushButton";
        break;
    case BatchClose:
        name = "Btn_AllEqOder";
        break;
    case AccountLoad:
        name = "Btn_Refresh";
        break;
    }
    QAbstractButton* found = nullptr;
    for (QPushButton* each : window->findChildren<QPushButton*>(QLatin1String(name))) {
        if (each->isVisible())
            found = each;
    }
    return found;
}

bool tst_WholeProgramUnanswered::sendable(Kind kind, QWidget* window) const
{
    if (kind == BatchClose)
        return batchRow(window).startsWith(QStringLiteral("没有回应"));
    const QAbstractButton* press = sendButton(kind, window);
    return press && press->isEnabled();
}

void tst_WholeProgramUnanswered::close(Kind kind, QWidget* window)
{
    // One that closed on its own is gone.
    if (!window || !window->isVisible())
        return;
    const char* name = "mCloseBtn";
    if (kind == RefusedCancel || kind == Cancel || kind == StopLoss)
        name = "m_cancelPushButton";
    else if (kind == BatchClose)
        name = "Btn_CloseAllEqOder";
    clickSoon(window->findChild<QPushButton*>(QLatin1String(name)));
}

bool tst_WholeProgramUnanswered::accountLoadedSince(int from) const
{
    if (from < 0)
        return false;
    for (int i = from; m_loaded && i < m_loaded->count(); ++i) {
        if (m_loaded->at(i).value(0).toULongLong() != 0)
            return true;
    }
    return false;
}

int tst_WholeProgramUnanswered::toldNoAnswer() const
{
    // Each kind's words begin so; which words were shown is compared apart.
    int told = 0;
    for (const Told& each : m_told)
        told += each.text.contains(QStringLiteral("没有收到服务器回应")) ? 1 : 0;
    return told;
}

bool tst_WholeProgramUnanswered::answered(Kind kind, QWidget* window) const
{
    switch (kind) {
    case BatchClose:
        return batchRow(window).startsWith(kOrdered);
    case AccountLoad:
        return accountLoadedSince(m_accountsLoaded);
    default:
        // It closes on its answer.
        return !window || !window->isVisible();
    }
}

QString tst_WholeProgramUnanswered::batchRow(QWidget* dialog)
{
    auto* table = dialog ? dialog->findChild<QTableWidget*>(QStringLiteral("table_Eqoder")) : nullptr;
    if (!table || table->rowCount() == 0)
        return QString();
    const auto* tick = qobject_cast<QCheckBox*>(table->cellWidget(0, 0));
    const bool ticked = tick && tick->isEnabled() && tick->isChecked();
    return table->item(0, 6)->text() + (ticked ? QStringLiteral(" / ticked") : QStringLiteral(" / held"));
}

int tst_WholeProgramUnanswered::rowOfOrder(qint32 id) const
{
    const int column = columnOf(m_orders, QStringLiteral("编号"));
    for (int row = 0; row < m_orders->rowCount(); ++row) {
        if (m_orders->item(row, column) && m_orders->item(row, column)->text() == QString::number(id))
            return row;
    }
    return -1;
}

int tst_WholeProgramUnanswered::rowOfPosition(qint32 id) const
{
    const int column = columnOf(m_ordinary, QStringLiteral("ID"));
    for (int row = 0; row < m_ordinary->rowCount(); ++row) {
        if (m_ordinary->item(row, column) && m_ordinary->item(row, column)->text() == QString::number(id))
            return row;
    }
    return -1;
}

QStringList tst_WholeProgramUnanswered::expectedTexts(Kind kind, Scenario scenario) const
{
    const QString next = scenario == DroppedThenAgain ? QStringLiteral("first") : QStringLiteral("second");
    QStringList first;
    QStringList second;
    switch (kind) {
    case NewOrder:
        first << QStringLiteral("main: 是否确定买入?");
        second << QStringLiteral("main: 是否确定买入?") << next + QStringLiteral(": ") + kOrdered;
        break;
    case Take:
        second << next + QStringLiteral(": ") + kOrdered;
        break;
    case RefusedCancel:
        second << QStringLiteral("main: ") + kGone;
        break;
    case Cancel:
        second << QStringLiteral("main: ") + kCancelled;
        break;
    case StopLoss:
        second << next + QStringLiteral(": ") + kChanged;
        break;
    case Close:
        first << QStringLiteral("main: 是否确定卖出?");
        second << QStringLiteral("main: 是否确定卖出?") << next + QStringLiteral(": ") + kOrdered;
        break;
    case Delivery: {
        const QString question = QStringLiteral(
            "main: "
            "\r交割会先扣除货物全额资金，可能造成风险率降低到爆仓，\n请先计算是否金额足够，确定是否进行货物交割？");
        first << question;
        if (scenario != DroppedThenAgain)
            second << question;
        second << next + QStringLiteral(": ") + kDelivered;
        break;
    }
    case BatchClose:
    case AccountLoad:
        break;
    }
    const QString toldOver = kind == AccountLoad ? QStringLiteral("main: ") : QStringLiteral("first: ");
    QStringList texts = first << toldOver + noAnswerText(kind);
    texts << second;
    if (kind == BatchClose) {
        // The account read again shows the position held (dropped) or
        // closed (answered late); then the next close is placed.
        texts << (scenario == AnsweredLate ? QStringLiteral("first: ") + kRowClosed + QStringLiteral(" / held")
                                           : QStringLiteral("first: 没有回应 / ticked"))
              << next + QStringLiteral(": ") + kOrdered + QStringLiteral(" / held");
    }
    return texts;
}

bool tst_WholeProgramUnanswered::names(Kind kind, const QString& text, const Target& target)
{
    switch (kind) {
    case NewOrder:
    case Take:
        return text.contains(QStringLiteral(" 价格") + price(target.value));
    case RefusedCancel:
    case Cancel:
        return text.contains(QStringLiteral("订单%1 ").arg(target.id))
            || text.contains(QStringLiteral("订单%1：").arg(target.id));
    default:
        return text.contains(QStringLiteral("持仓单%1 ").arg(target.id));
    }
}

bool tst_WholeProgramUnanswered::carriedOut(Kind kind, const Target& target) const
{
    const QMap<int, QJsonObject> positions = ledgerRecords(QStringLiteral("positionlist"));
    const QMap<int, QJsonObject> orders = ledgerRecords(QStringLiteral("orderlist"));
    switch (kind) {
    case NewOrder: {
        // Exactly one order at its price: one press, one order.
        int placed = 0;
        for (const QJsonObject& order : addedRecords(QStringLiteral("orderlist"), m_ordersBefore))
            placed += order.value(QStringLiteral("price")).toDouble() == target.value ? 1 : 0;
        return placed == 1;
    }
    case Take: {
        int taken = 0;
        for (const QJsonObject& position : addedRecords(QStringLiteral("positionlist"), m_positionsBefore))
            taken += position.value(QStringLiteral("price")).toDouble() == target.value ? 1 : 0;
        return taken == 1;
    }
    case RefusedCancel:
    case Cancel:
        return !orders.contains(target.id);
    case StopLoss:
        return price(positions.value(target.id).value(QStringLiteral("loss")).toDouble()) == price(target.value);
    case Close:
    case BatchClose:
        return positions.value(target.id).value(QStringLiteral("number")).toInt() == 0;
    case Delivery:
        // One lot, once.
        return positions.value(target.id).value(QStringLiteral("number")).toInt()
            == m_positionsBefore.value(target.id).value(QStringLiteral("number")).toInt() - 1;
    case AccountLoad:
        break;
    }
    return true;
}

QStringList tst_WholeProgramUnanswered::falseClaims(Kind kind) const
{
    QStringList wrong;
    const auto claim = [&](const QString& what, int target, const QString& result) {
        if (result == kOrdered || result == kCancelled || result == kChanged || result == kDelivered
            || result.startsWith(kRowClosed)) {
            if (target < 0 || !carriedOut(kind, m_targets.at(target)))
                wrong << QStringLiteral("%1: not in the ledger").arg(what);
        } else if (result == kGone) {
            if (target < 0 || ledgerRecords(QStringLiteral("orderlist")).contains(m_targets.at(target).id))
                wrong << QStringLiteral("%1: the ledger holds the order").arg(what);
        }
    };
    for (const Told& told : m_told) {
        const int split = told.text.indexOf(QStringLiteral("："));
        int target = told.target;
        QString result = told.text;
        if (split >= 0) {
            // It names its request.
            const QString name = told.text.left(split);
            target = -1;
            for (int i = 0; i < m_targets.size(); ++i) {
                if (names(kind, name + QLatin1Char(' '), m_targets.at(i)))
                    target = i;
            }
            result = told.text.mid(split + 1);
            if (target < 0)
                wrong << QStringLiteral("%1: names no request sent").arg(told.text);
        }
        claim(told.who + QStringLiteral(": ") + told.text, target, result);
    }
    for (const QString& row : m_rows) {
        // `who: status / tick`.
        const QString status = row.section(QStringLiteral(": "), 1).section(QStringLiteral(" / "), 0, 0);
        claim(row, row.startsWith(QLatin1String("second")) ? 1 : 0, status);
    }
    return wrong;
}

void tst_WholeProgramUnanswered::reloginWithAnOrderWaiting()
{
    reseedAccount();
    KelvoTest_MessageBoxRecorder boxes(true);
    m_boxes = &boxes;
    KelvoTest_LoginDriver driver({DemoProgram::typeDemoLogin, DemoProgram::typeDemoLogin});
    bool checked = false;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
        KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
        if (checked || !window || !window->isVisible() || KelvoAnalystUi_Login::instance() || driver.done() != 1)
            return;
        checked = true;
        probe.stop();
        switchUserWithAnOrderWaiting(window, driver);
        window->form()->btn_close->click();
    });
    QCOMPARE(DemoProgram::run(probe, kKelvoTestPatienceMs), 0);
    m_boxes = nullptr;
    m_program.centre->holdAnswers({});
    m_program.centre->releaseHeldAnswers();
    QVERIFY(checked);
    QCOMPARE(driver.done(), 2);
}

void tst_WholeProgramUnanswered::switchUserWithAnOrderWaiting(KelvoAnalystUi_MainWindow* window,
                                                              const KelvoTest_LoginDriver& driver)
{
    openPanel(window);
    if (QTest::currentTestFailed())
        return;
    KelvoDemo_Centre& centre = *m_program.centre;
    QObject* session = tradeSession();
    QVERIFY(session);
    QSignalSpy answers(session, SIGNAL(signal_LoginAnswer(int, QString)));
    QVERIFY(answers.isValid());

    // An order goes out; its answer is held, and its dialog closed.
    const QMap<int, QJsonObject> before = ledgerRecords(QStringLiteral("orderlist"));
    centre.holdAnswers({QStringLiteral("add_order")});
    QString code;
    double at = 0;
    QPointer<QWidget> dialog;
    stepThrough(tradeButton(window),
                {[&] {
                     dialog = modal("QPeltClient_TradeWindow");
                     if (!dialog)
                         return false;
                     code = dialog->findChild<QComboBox*>(QStringLiteral("m_mpNameComoBox"))->currentData().toString();
                     at = std::floor(centre.ledger().price(code)) - 1;
                     typeBuy(dialog, at, 1);
                     return true;
                 },
                 agreeToTheContract,
                 [&] {
                     if (centre.heldAnswerCount() != 1)
                         return false;
                     clickSoon(dialog->findChild<QPushButton*>(QStringLiteral("mCloseBtn")));
                     return true;
                 }});
    if (QTest::currentTestFailed())
        return;

    // 切换用户, and the same user logs in again.
    const int boxes = m_boxes->count();
    QAction* changeUser = nullptr;
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("切换用户"))
            changeUser = action;
    }
    QVERIFY(changeUser);
    QTimer::singleShot(0, changeUser, &QAction::trigger);
    const auto loggedIn = [&] {
        for (const QList<QVariant>& answer : qAsConst(answers)) {
            if (answer.value(0).toInt() == 0 && answer.value(1).toString() == QStringLiteral("登录成功"))
                return true;
        }
        return false;
    };
    QVERIFY(QTest::qWaitFor(
        [&] { return driver.done() == 2 && loggedIn() && !KelvoAnalystUi_Login::instance() && window->isVisible(); },
        kKelvoTestPatienceMs));
    // Nothing held the login: no box was answered on the way.
    QCOMPARE(m_boxes->texts().mid(boxes), QStringList());
    // The order lost with the old link is told in a box that holds
    // nothing, still open, naming it.
    QStringList open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->windowModality() == Qt::NonModal)
            open << box->text();
    }
    const QString name = QStringLiteral("%1 买入1 价格%2").arg(commodityName(code), price(at));
    QCOMPARE(open,
             QStringList{name
                         + QStringLiteral("：交易连接已断开重连,没有收到服务器回应,订单可能已经下达."
                                          "请在连接恢复后查看委托和持仓,再决定是否重新下单.")});
    // The order was placed, as the account read by the new login shows.
    const QList<QJsonObject> placed = addedRecords(QStringLiteral("orderlist"), before);
    QCOMPARE(placed.size(), 1);
    QCOMPARE(placed.at(0).value(QStringLiteral("price")).toDouble(), at);
    openPanel(window);
}

QTEST_MAIN(tst_WholeProgramUnanswered)
#include "tst_WholeProgramUnanswered.moc"
