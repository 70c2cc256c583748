#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoAnalyst_DispatcherUi.h"
#include "KelvoDemo_Accounts.h"
#include "KelvoDemo_Market.h"
#include "KelvoTest_MenuWatch.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_WaitFor.h"
#include "LedgerProgramTest.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>

// The shipped program in process with a "jx" copy of the build's
// configuration, against the centre on free ports, logged in as the
// demonstration user. After each trade action every price and money figure
// of the holdings, pending orders and funds is compared with the centre's
// ledger, the account as its load_userinfo answers: the windows show what
// the ledger holds, at the commodity's decimals.
class tst_WholeProgramLedger : public LedgerProgramTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowsAgreeWithTheLedger();
    // Each trade action but orders and takes with the trade server gone:
    // the user is told at once, nothing reaches the ledger and the window
    // gives its controls back; with the server back the same actions reach
    // the ledger, a batch row not sent the first time included.
    void tradeActionsWithTheLinkCut();
    // The centre carries out cancels, stop-loss changes, deliveries and
    // batch closes but drops their answers: each window waits until its
    // request's deadline (cut short), then the user is told once what may
    // have happened, the connection is renewed, the account is read again
    // on the new one and the window gives its controls back (a batch row
    // once the account shows its position held; here it shows it closed);
    // the windows then show what the ledger holds.
    void tradeActionsWithTheAnswersSwallowed();
    // The centre answers queries first and holds the answers of orders: an
    // update push's account load is answered before the order's answer,
    // showing the order placed; the dialog waits on and closes on its own
    // answer. Then an order dialog's answer is held past its deadline: the
    // user is told no answer came, the connection is renewed and the account
    // read on the new one shows the order; the dialog is closed; a second
    // dialog orders more than the funds cover; the held answers go: the
    // first's, of an ended connection, is shown nowhere, and the second
    // dialog shows its own refusal and stays. Then an order whose
    // connection ends before its answer: the user is told so, naming it,
    // and the same dialog orders again after the reconnect and closes on its
    // own answer. The ledger holds one order per order placed, and the
    // windows show what it holds.
    void lateAndLostAnswersAcrossWindows();
    // The centre drops an order's request unread on a live connection and
    // the dialog is closed: the user is told once at its deadline, naming
    // it, that no answer came, and its connection is renewed; a second
    // dialog orders on the new one and shows its own answer. A batch close
    // whose request is dropped says no answer came, is sent again once the
    // account read on the renewed connection shows the position held, and
    // shows its own answer. The ledger holds one order per request carried
    // out, and the windows show what it holds.
    void requestsDroppedAcrossWindows();

private:
    void trade(KelvoAnalystUi_MainWindow* window);
    void actWithTheLinkCut(KelvoAnalystUi_MainWindow* window);
    // The trade server down, and the program's link with it; back up, and
    // the program logged in on it again.
    void cutTheLink(KelvoAnalystUi_MainWindow* window);
    void restoreTheLink();
    // Presses the shown `button` of a trade window while the link is down:
    // the user is told `text` at once, and the window stays with the button
    // enabled.
    void pressUnsent(QWidget* window, const char* button, const QString& text);
    void closeBatchWithTheLinkCut(KelvoAnalystUi_MainWindow* window);
    void actWithTheAnswersSwallowed(KelvoAnalystUi_MainWindow* window);
    void actWithTheAnswersLate(KelvoAnalystUi_MainWindow* window);
    void orderAnsweredAfterTheAccount(KelvoAnalystUi_MainWindow* window);
    void orderWithTheAnswersLate(KelvoAnalystUi_MainWindow* window);
    void actWithRequestsDropped(KelvoAnalystUi_MainWindow* window);
    void ordersWithARequestDropped(KelvoAnalystUi_MainWindow* window);
    void closeBatchWithARequestDropped(KelvoAnalystUi_MainWindow* window);
    void closeBatchWithTheAnswerLost(KelvoAnalystUi_MainWindow* window);
    // What was shown and which trade connections there were before a press.
    struct Before
    {
        int boxes = 0;
        int connections = 0;
    };
    // Presses `button` of `window` with the session's bound cut short for
    // the request it sends: the button shows the request awaited. What
    // there was before goes to `before`.
    void pressAwaited(QWidget* window, const char* button, Before* before);
    // The request `window` sent since `before` gets no answer by its
    // deadline: the user is told `text` once, over the window; its
    // connection is renewed, the account is asked for again on the new one
    // and `button` is enabled again.
    void answerLost(QWidget* window, const char* button, const QString& text, const Before& before);
    // Presses 撤单 on the first listed order; its confirmation.
    void openCancelOfFirstOrder(QWidget** confirmation);
    // The same, then 确定.
    void confirmCancelOfFirstOrder(QWidget** confirmation);
    // Opens 申请提前交割 of one lot of AL; its window and the lots held
    // before.
    void openDeliveryOfOneLot(QWidget** delivery, int* held);
    // The same, then 确定交割.
    void askDeliveryOfOneLot(QWidget** delivery, int* held);
    void cancelAnOrder();
    void keepAndMoveAStopLoss();
    void deliverALot();
    void closeInABatch(KelvoAnalystUi_MainWindow* window);
    void buyAtTheSyncedPrice(KelvoAnalystUi_MainWindow* window);
    void takeAListing(KelvoAnalystUi_MainWindow* window);
    void closeOnePosition();
};

void tst_WholeProgramLedger::initTestCase()
{
    startCentre();
}

void tst_WholeProgramLedger::openCancelOfFirstOrder(QWidget** confirmation)
{
    QVERIFY(m_orders->rowCount() > 0);
    QTest::mouseClick(m_orders->cellWidget(0, columnOf(m_orders, QStringLiteral("撤单"))), Qt::LeftButton);
    *confirmation = shown("QPeltClient_DeleteOrderWindow");
    QVERIFY(*confirmation);
}

void tst_WholeProgramLedger::confirmCancelOfFirstOrder(QWidget** confirmation)
{
    openCancelOfFirstOrder(confirmation);
    if (!QTest::currentTestFailed())
        QTest::mouseClick((*confirmation)->findChild<QPushButton*>(QStringLiteral("m_okPushButton")), Qt::LeftButton);
}

void tst_WholeProgramLedger::askDeliveryOfOneLot(QWidget** delivery, int* held)
{
    openDeliveryOfOneLot(delivery, held);
    if (!QTest::currentTestFailed())
        QTest::mouseClick((*delivery)->findChild<QPushButton*>(QStringLiteral("m_deliverPushButton")), Qt::LeftButton);
}

void tst_WholeProgramLedger::openDeliveryOfOneLot(QWidget** delivery, int* held)
{
    const int row = rowOfCode(QStringLiteral("AL"));
    QVERIFY(row >= 0);
    *held = m_ordinary->item(row, columnOf(m_ordinary, QStringLiteral("持仓数")))->text().toInt();
    QVERIFY(*held > 1);
    QTest::mouseClick(m_ordinary->cellWidget(row, columnOf(m_ordinary, QStringLiteral("申请提前交割"))),
                      Qt::LeftButton);
    *delivery = shown("QPeltClient_MerpDeliverWindow");
    QVERIFY(*delivery);
    QSpinBox* quantity = (*delivery)->findChild<QSpinBox*>(QStringLiteral("m_numberSpinBox"));
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("1"));
    QCOMPARE(quantity->value(), 1);
}

void tst_WholeProgramLedger::cancelAnOrder()
{
    clickTab(QStringLiteral("挂牌信息"));
    const int before = m_orders->rowCount();
    QWidget* confirmation = nullptr;
    confirmCancelOfFirstOrder(&confirmation);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([&] { return m_orders->rowCount() == before - 1; }, kKelvoTestPatienceMs));
    expectAgreement("a cancel");
}

void tst_WholeProgramLedger::keepAndMoveAStopLoss()
{
    clickTab(QStringLiteral("未保价订单"));
    const auto lossOf = [this](const QString& code) {
        for (const QJsonValue& value :
             m_program.centre->ledger().userInfo(m_uid).value(QStringLiteral("positionlist")).toArray()) {
            const QJsonObject p = value.toObject();
            if (p.value(QStringLiteral("mmcode")).toString() == code && p.value(QStringLiteral("number")).toInt() > 0)
                return p.value(QStringLiteral("loss")).toDouble();
        }
        return -1.0;
    };
    const auto change = [this](const QString& code, const QString& typed) {
        const int row = rowOfCode(code);
        QVERIFY(row >= 0);
        QTest::mouseClick(m_ordinary->cellWidget(row, columnOf(m_ordinary, QStringLiteral("预约保价"))),
                          Qt::LeftButton);
        QWidget* window = shown("QPeltClient_ChangePositionPrice");
        QVERIFY(window);
        auto* edit = window->findChild<QLineEdit*>(QStringLiteral("m_lowePriceLineEdit"));
        // The window offers the stop-loss the table shows.
        QCOMPARE(edit->text(), m_ordinary->item(row, columnOf(m_ordinary, QStringLiteral("止损价")))->text());
        if (!typed.isEmpty()) {
            edit->selectAll();
            QTest::keyClicks(edit, typed);
        }
        const int boxes = m_boxes->count();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("m_changePushButton")), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !shown("QPeltClient_ChangePositionPrice"); }, kKelvoTestPatienceMs));
        QCOMPARE(m_boxes->texts().mid(boxes), QStringList{QStringLiteral("修改止损止盈成功!")});
    };

    // A five-digit price typed whole is the stop-loss the ledger keeps.
    const double now = m_program.centre->ledger().price(QStringLiteral("CU"));
    const QString typed = price(std::floor(now * 0.9) + 0.55);
    change(QStringLiteral("CU"), typed);
    if (QTest::currentTestFailed())
        return;
    const double moved = lossOf(QStringLiteral("CU"));
    QCOMPARE(price(moved), typed);
    expectAgreement("a stop-loss moved");

    // 修改 as offered keeps it where the ledger has it.
    change(QStringLiteral("CU"), QString());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(lossOf(QStringLiteral("CU")), moved);
    expectAgreement("a stop-loss kept");
}

void tst_WholeProgramLedger::deliverALot()
{
    clickTab(QStringLiteral("未保价订单"));
    QWidget* delivery = nullptr;
    int held = 0;
    askDeliveryOfOneLot(&delivery, &held);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const int now = rowOfCode(QStringLiteral("AL"));
            return now >= 0
                && m_ordinary->item(now, columnOf(m_ordinary, QStringLiteral("持仓数")))->text().toInt() == held - 1;
        },
        kKelvoTestPatienceMs));
    expectAgreement("a delivery");
}

void tst_WholeProgramLedger::closeInABatch(KelvoAnalystUi_MainWindow* window)
{
    clickTab(QStringLiteral("未保价订单"));
    const int row = rowOfCode(QStringLiteral("AG"));
    QVERIFY(row >= 0);
    const QString averagePrice = m_ordinary->item(row, columnOf(m_ordinary, QStringLiteral("持仓价")))->text();
    const double bid = m_program.centre->ledger().price(QStringLiteral("AG")) - 0.01;
    QStringList seen;
    inBatchCloseOut(window, QStringLiteral("AG"), [&](QWidget* dialog) {
        QTableWidget* table = dialog->findChild<QTableWidget*>(QStringLiteral("table_Eqoder"));
        auto* closing = dialog->findChild<QLabel*>(QStringLiteral("Label_EqOderBuy"));
        QPushButton* press = dialog->findChild<QPushButton*>(QStringLiteral("Btn_AllEqOder"));
        // Its average price and the bid it closes at, as the ledger has them.
        seen << table->item(0, 4)->text() << closing->text();
        QTest::mouseClick(press, Qt::LeftButton);
        static_cast<void>(QTest::qWaitFor([&] { return table->item(0, 6)->text() == QStringLiteral("下单成功"); },
                                          kKelvoTestPatienceMs));
        seen << table->item(0, 6)->text();
        // Closed: a second press sends nothing more.
        QTest::mouseClick(press, Qt::LeftButton);
        seen << table->item(0, 6)->text();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Btn_CloseAllEqOder")), Qt::LeftButton);
    });
    QCOMPARE(seen, (QStringList{averagePrice, price(bid), QStringLiteral("下单成功"), QStringLiteral("下单成功")}));
    QVERIFY(QTest::qWaitFor([&] { return rowOfCode(QStringLiteral("AG")) < 0; }, kKelvoTestPatienceMs));
    expectAgreement("a batch close");
}

void tst_WholeProgramLedger::buyAtTheSyncedPrice(KelvoAnalystUi_MainWindow* window)
{
    QPushButton* trade = tradeButton(window);
    QVERIFY(trade);
    const QMap<int, QJsonObject> before = ledgerRecords(QStringLiteral("orderlist"));
    const int boxes = m_boxes->count();
    // The session's price pushes, counted by name.
    QObject* session = tradeSession();
    QVERIFY(session);
    QSignalSpy pushes(session, SIGNAL(signal_UpPriceData()));
    QVERIFY(pushes.isValid());
    QString code;
    QString shown;
    QWidget* dialog = nullptr;
    int pushesAtSync = 0;
    stepThrough(trade,
                {[&] {
                     dialog = modal("QPeltClient_TradeWindow");
                     if (!dialog)
                         return false;
                     auto* sync = dialog->findChild<QCheckBox*>(QStringLiteral("m_synCheckBox"));
                     auto* box = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("m_buyPriceDoubleSpinBox"));
                     code = dialog->findChild<QComboBox*>(QStringLiteral("m_mpNameComoBox"))->currentData().toString();
                     // Synced to the bid, as the contract page shows it.
                     if (!sync->isChecked() || code.isEmpty()
                         || box->text() != price(m_program.centre->ledger().price(code) - 0.01))
                         return false;
                     shown = box->text();
                     pushesAtSync = pushes.count();
                     return true;
                 },
                 [&] {
                     // Quotes that show as before have come while it is open.
                     if (pushes.count() < pushesAtSync + 2)
                         return false;
                     dialog->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramLedger-order.png"));
                     clickSoon(dialog->findChild<QPushButton*>(QStringLiteral("m_buyPushButton")));
                     return true;
                 },
                 agreeToTheContract});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_boxes->texts().mid(boxes), (QStringList{QStringLiteral("是否确定买入?"), QStringLiteral("下单成功")}));
    // Pending at the bid: the ledger holds the very price shown.
    QList<QJsonObject> added;
    QVERIFY(QTest::qWaitFor([&] { return !(added = addedRecords(QStringLiteral("orderlist"), before)).isEmpty(); },
                            kKelvoTestPatienceMs));
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).value(QStringLiteral("mmcode")).toString(), code);
    QCOMPARE(added.at(0).value(QStringLiteral("price")).toDouble(), shown.toDouble());
    expectAgreement("a buy at the synced price");
}

void tst_WholeProgramLedger::takeAListing(KelvoAnalystUi_MainWindow* window)
{
    QPushButton* trade = tradeButton(window);
    QVERIFY(trade);
    const QMap<int, QJsonObject> before = ledgerRecords(QStringLiteral("positionlist"));
    const int boxes = m_boxes->count();
    QString code;
    QString listed;
    stepThrough(trade,
                {[&] {
                     // The sell listings of the commodity, expanded.
                     QWidget* dialog = modal("QPeltClient_TradeWindow");
                     auto* sells = dialog ? dialog->findChild<QTableWidget*>(QStringLiteral("selltable")) : nullptr;
                     if (!sells || !sells->isVisible() || sells->rowCount() == 0)
                         return false;
                     code = sells->item(0, 0)->text();
                     listed = sells->item(0, 5)->text();
                     clickSoon(qobject_cast<QPushButton*>(sells->cellWidget(0, 7)));
                     return true;
                 },
                 [] {
                     QWidget* putup = modal("QPeltClient_OrderPutup");
                     if (!putup)
                         return false;
                     clickSoon(putup->findChild<QPushButton*>(QStringLiteral("Btn_OK")));
                     return true;
                 },
                 agreeToTheContract});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_boxes->texts().mid(boxes), QStringList{QStringLiteral("下单成功")});
    // Filled at once at the listing's price as the table showed it.
    QList<QJsonObject> added;
    QVERIFY(QTest::qWaitFor([&] { return !(added = addedRecords(QStringLiteral("positionlist"), before)).isEmpty(); },
                            kKelvoTestPatienceMs));
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).value(QStringLiteral("mmcode")).toString(), code);
    QCOMPARE(added.at(0).value(QStringLiteral("price")).toDouble(), listed.toDouble());
    expectAgreement("a take");
}

void tst_WholeProgramLedger::closeOnePosition()
{
    clickTab(QStringLiteral("未保价订单"));
    const int row = rowOfCode(QStringLiteral("CU"));
    QVERIFY(row >= 0);
    const QString id = m_ordinary->item(row, columnOf(m_ordinary, QStringLiteral("ID")))->text();
    const int boxes = m_boxes->count();
    auto* close
        = qobject_cast<QPushButton*>(m_ordinary->cellWidget(row, columnOf(m_ordinary, QStringLiteral("保价结算"))));
    QVERIFY(close);
    QString shown;
    stepThrough(close,
                {[&] {
                     QWidget* dialog = modal("QPeltClient_TradeWindow");
                     QPushButton* press = dialog ? closingSide(dialog) : nullptr;
                     if (!press || !press->isEnabled())
                         return false;
                     clickSoon(press);
                     return true;
                 },
                 agreeToTheContract});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_boxes->texts().mid(boxes).value(1), QStringLiteral("下单成功"));
    // Its ordinary quantity closed; a value-insured one stays.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QJsonObject held = ledgerRecords(QStringLiteral("positionlist")).value(id.toInt());
            return held.value(QStringLiteral("number")).toInt() == 0;
        },
        kKelvoTestPatienceMs));
    expectAgreement("a close");
}

void tst_WholeProgramLedger::trade(KelvoAnalystUi_MainWindow* window)
{
    openPanel(window);
    if (!QTest::currentTestFailed())
        cancelAnOrder();
    if (!QTest::currentTestFailed())
        keepAndMoveAStopLoss();
    if (!QTest::currentTestFailed())
        deliverALot();
    if (!QTest::currentTestFailed())
        closeInABatch(window);
    if (!QTest::currentTestFailed())
        buyAtTheSyncedPrice(window);
    if (!QTest::currentTestFailed())
        takeAListing(window);
    if (!QTest::currentTestFailed())
        closeOnePosition();
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramLedger.png"));
}

void tst_WholeProgramLedger::windowsAgreeWithTheLedger()
{
    KelvoTest_MessageBoxRecorder boxes(true);
    m_boxes = &boxes;
    DemoProgram::runAsDemoUser([this](KelvoAnalystUi_MainWindow* window) { trade(window); }, kKelvoTestPatienceMs);
    m_boxes = nullptr;
}

void tst_WholeProgramLedger::cutTheLink(KelvoAnalystUi_MainWindow* window)
{
    // The link counts down to its next attempt once it has lost the server.
    QSignalSpy countdown(window->tradeHelper()->root(), SIGNAL(signal_ReconnectTimer(int)));
    m_program.centre->trade().server().suspend();
    QVERIFY(QTest::qWaitFor([&] { return countdown.count() > 0; }, kKelvoTestPatienceMs));
}

void tst_WholeProgramLedger::restoreTheLink()
{
    KelvoTest_TradeServer& server = m_program.centre->trade();
    const int before = server.server().connectionCount();
    QVERIFY(server.server().resume());
    // Logged in again on a new connection, its account asked for.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (int connection : server.server().openConnections()) {
                if (connection >= before && server.accountOf(connection) == m_uid)
                    return true;
            }
            return false;
        },
        kKelvoTestPatienceMs));
}

void tst_WholeProgramLedger::pressUnsent(QWidget* window, const char* button, const QString& text)
{
    QVERIFY(window);
    QPushButton* press = nullptr;
    for (QPushButton* each : window->findChildren<QPushButton*>(QLatin1String(button))) {
        if (each->isVisible())
            press = each;
    }
    QVERIFY(press && press->isEnabled());
    const int boxes = m_boxes->count();
    QTest::mouseClick(press, Qt::LeftButton);
    QCOMPARE(m_boxes->texts().mid(boxes), QStringList{text});
    QVERIFY(window->isVisible());
    QVERIFY(press->isEnabled());
}

void tst_WholeProgramLedger::closeBatchWithTheLinkCut(KelvoAnalystUi_MainWindow* window)
{
    QStringList seen;
    inBatchCloseOut(window, QStringLiteral("AG"), [&](QWidget* dialog) {
        QTableWidget* table = dialog->findChild<QTableWidget*>(QStringLiteral("table_Eqoder"));
        QPushButton* press = dialog->findChild<QPushButton*>(QStringLiteral("Btn_AllEqOder"));
        const auto tick = [table] {
            const auto* box = qobject_cast<QCheckBox*>(table->cellWidget(0, 0));
            return box && box->isEnabled() && box->isChecked() ? QStringLiteral("ticked") : QStringLiteral("held");
        };
        const int boxes = m_boxes->count();
        QTest::mouseClick(press, Qt::LeftButton);
        seen << m_boxes->texts().mid(boxes) << table->item(0, 6)->text() << tick();
        // The server back, the row not sent goes with the next press.
        restoreTheLink();
        QTest::mouseClick(press, Qt::LeftButton);
        static_cast<void>(QTest::qWaitFor([&] { return table->item(0, 6)->text() == QStringLiteral("下单成功"); },
                                          kKelvoTestPatienceMs));
        seen << table->item(0, 6)->text() << tick();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Btn_CloseAllEqOder")), Qt::LeftButton);
    });
    QCOMPARE(seen, (QStringList{QStringLiteral("订单没有发出,请检查交易连接后重新下单."), QStringLiteral("没有发出"),
                                QStringLiteral("ticked"), QStringLiteral("下单成功"), QStringLiteral("held")}));
    QVERIFY(QTest::qWaitFor([&] { return rowOfCode(QStringLiteral("AG")) < 0; }, kKelvoTestPatienceMs));
    expectAgreement("a batch close sent once the link was back");
}

void tst_WholeProgramLedger::actWithTheLinkCut(KelvoAnalystUi_MainWindow* window)
{
    openPanel(window);
    if (QTest::currentTestFailed())
        return;
    const auto ledgerState = [this] {
        const QJsonObject account = m_program.centre->ledger().userInfo(m_uid);
        return QJsonObject{{"positionlist", account.value(QStringLiteral("positionlist"))},
                           {"orderlist", account.value(QStringLiteral("orderlist"))},
                           {"price", account.value(QStringLiteral("price"))}};
    };
    const QJsonObject before = ledgerState();
    cutTheLink(window);
    if (QTest::currentTestFailed())
        return;

    // 撤单 → 确定.
    clickTab(QStringLiteral("挂牌信息"));
    QTest::mouseClick(m_orders->cellWidget(0, columnOf(m_orders, QStringLiteral("撤单"))), Qt::LeftButton);
    QWidget* confirmation = shown("QPeltClient_DeleteOrderWindow");
    pressUnsent(confirmation, "m_okPushButton", QStringLiteral("撤单请求没有发出,请检查交易连接后重新撤单."));
    if (QTest::currentTestFailed())
        return;
    QTest::mouseClick(confirmation->findChild<QPushButton*>(QStringLiteral("m_cancelPushButton")), Qt::LeftButton);

    // 预约保价 → 修改.
    clickTab(QStringLiteral("未保价订单"));
    QTest::mouseClick(m_ordinary->cellWidget(rowOfCode(QStringLiteral("CU")), columnOf(m_ordinary, QStringLiteral("预约保价"))),
                      Qt::LeftButton);
    QWidget* stopLoss = shown("QPeltClient_ChangePositionPrice");
    QVERIFY(stopLoss);
    auto* edit = stopLoss->findChild<QLineEdit*>(QStringLiteral("m_lowePriceLineEdit"));
    edit->selectAll();
    QTest::keyClicks(edit, price(std::floor(m_program.centre->ledger().price(QStringLiteral("CU")) * 0.9)));
    pressUnsent(stopLoss, "m_changePushButton", QStringLiteral("修改止损请求没有发出,请检查交易连接后重新修改."));
    if (QTest::currentTestFailed())
        return;
    QTest::mouseClick(stopLoss->findChild<QPushButton*>(QStringLiteral("m_cancelPushButton")), Qt::LeftButton);

    // 申请提前交割 → 确定交割.
    QTest::mouseClick(m_ordinary->cellWidget(rowOfCode(QStringLiteral("AL")), columnOf(m_ordinary, QStringLiteral("申请提前交割"))),
                      Qt::LeftButton);
    QWidget* delivery = shown("QPeltClient_MerpDeliverWindow");
    pressUnsent(delivery, "m_deliverPushButton", QStringLiteral("交割申请没有发出,请检查交易连接后重新申请."));
    if (QTest::currentTestFailed())
        return;
    QTest::mouseClick(delivery->findChild<QPushButton*>(QStringLiteral("mCloseBtn")), Qt::LeftButton);

    // 刷新订单信息.
    pressUnsent(m_panel, "Btn_Refresh",
                QStringLiteral("刷新请求没有发出,请检查交易连接后重新刷新."));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, kKelvoTestPatienceMs));
    QCOMPARE(ledgerState(), before);
    expectAgreement("the actions with the link cut");

    // The server back: the row not sent, then the same actions, reach the
    // ledger.
    closeBatchWithTheLinkCut(window);
    if (!QTest::currentTestFailed())
        cancelAnOrder();
    if (!QTest::currentTestFailed())
        keepAndMoveAStopLoss();
    if (!QTest::currentTestFailed())
        deliverALot();
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramLedger-linkCut.png"));
}

void tst_WholeProgramLedger::pressAwaited(QWidget* window, const char* button, Before* before)
{
    *before = Before{m_boxes->count(), m_program.centre->trade().server().connectionCount()};
    QVERIFY(window);
    auto* press = window->findChild<QPushButton*>(QLatin1String(button));
    QVERIFY(press);
    setAnswerBound(kShortBoundMs);
    QTest::mouseClick(press, Qt::LeftButton);
    setAnswerBound(kAnswerBoundMs);
    // Waiting, it says so.
    QVERIFY(!press->isEnabled());
}

void tst_WholeProgramLedger::answerLost(QWidget* window, const char* button, const QString& text,
                                        const Before& before)
{
    QVERIFY(window);
    QPushButton* press = window->findChild<QPushButton*>(QLatin1String(button));
    QVERIFY(press);
    QVERIFY(QTest::qWaitFor([&] { return m_boxes->count() > before.boxes; }, kKelvoTestPatienceMs));
    QCOMPARE(m_boxes->texts().mid(before.boxes), QStringList{text});
    QCOMPARE(m_boxes->boxes().at(before.boxes).parent, window);
    QVERIFY(accountAskedOnConnectionFrom(before.connections));
    QVERIFY(window->isVisible());
    QVERIFY(press->isEnabled());
}

void tst_WholeProgramLedger::closeBatchWithTheAnswerLost(KelvoAnalystUi_MainWindow* window)
{
    clickTab(QStringLiteral("未保价订单"));
    const int row = rowOfCode(QStringLiteral("AG"));
    QVERIFY(row >= 0);
    const QString id = m_ordinary->item(row, columnOf(m_ordinary, QStringLiteral("ID")))->text();
    QStringList seen;
    bool overTheDialog = false;
    bool renewed = false;
    inBatchCloseOut(window, QStringLiteral("AG"), [&](QWidget* dialog) {
        QTableWidget* table = dialog->findChild<QTableWidget*>(QStringLiteral("table_Eqoder"));
        const auto status = [table] {
            const auto* box = qobject_cast<QCheckBox*>(table->cellWidget(0, 0));
            const bool ticked = box && box->isEnabled() && box->isChecked();
            return table->item(0, 6)->text() + (ticked ? QStringLiteral(" / ticked") : QStringLiteral(" / held"));
        };
        const int boxes = m_boxes->count();
        const int connections = m_program.centre->trade().server().connectionCount();
        setAnswerBound(kShortBoundMs);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Btn_AllEqOder")), Qt::LeftButton);
        setAnswerBound(kAnswerBoundMs);
        // The row waits for the answer.
        seen << status();
        // Closed in the ledger; no answer comes by the deadline.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                return ledgerRecords(QStringLiteral("positionlist")).value(id.toInt()).value("number").toInt() == 0;
            },
            kKelvoTestPatienceMs));
        static_cast<void>(QTest::qWaitFor([&] { return m_boxes->count() > boxes; }, kKelvoTestPatienceMs));
        seen << m_boxes->texts().mid(boxes);
        overTheDialog = m_boxes->count() > boxes && m_boxes->boxes().at(boxes).parent == dialog;
        // The account asked for again on the renewed connection no longer
        // holds it: closed, never sent again.
        renewed = accountAskedOnConnectionFrom(connections);
        static_cast<void>(
            QTest::qWaitFor([&] { return status() == QStringLiteral("已平仓 / held"); }, kKelvoTestPatienceMs));
        seen << status();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Btn_CloseAllEqOder")), Qt::LeftButton);
    });
    QCOMPARE(
        seen,
        (QStringList{QStringLiteral("正在平仓... / held"),
                     QStringLiteral("没有收到服务器回应,持仓可能已经平仓.已重新查询持仓,请查看后再决定是否重新平仓."),
                     QStringLiteral("已平仓 / held")}));
    QVERIFY(overTheDialog);
    QVERIFY(renewed);
    // The account asked for again shows the position closed, as the ledger has it.
    QVERIFY(QTest::qWaitFor([&] { return rowOfCode(QStringLiteral("AG")) < 0; }, kKelvoTestPatienceMs));
    expectAgreement("a batch close whose answer was lost");
}

void tst_WholeProgramLedger::actWithTheAnswersSwallowed(KelvoAnalystUi_MainWindow* window)
{
    KelvoDemo_Centre& centre = *m_program.centre;
    centre.swallowAnswers(KelvoDemo_Centre::answeredRequests());
    // 撤单 → 确定: cancelled in the ledger, the answer lost. The user is
    // told the order may still be live, and the table shows the ledger.
    clickTab(QStringLiteral("挂牌信息"));
    const int orders = ledgerRecords(QStringLiteral("orderlist")).size();
    QWidget* confirmation = nullptr;
    openCancelOfFirstOrder(&confirmation);
    Before before;
    if (!QTest::currentTestFailed())
        pressAwaited(confirmation, "m_okPushButton", &before);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([&] { return ledgerRecords(QStringLiteral("orderlist")).size() == orders - 1; },
                            kKelvoTestPatienceMs));
    answerLost(confirmation, "m_okPushButton",
               QStringLiteral(
                   "没有收到服务器回应,订单可能仍然有效、仍可能成交.已重新查询委托,请查看后再决定是否重新撤单."),
               before);
    if (QTest::currentTestFailed())
        return;
    expectAgreement("a cancel whose answer was lost");
    QTest::mouseClick(confirmation->findChild<QPushButton*>(QStringLiteral("m_cancelPushButton")), Qt::LeftButton);

    // 预约保价 → 修改.
    clickTab(QStringLiteral("未保价订单"));
    QTest::mouseClick(
        m_ordinary->cellWidget(rowOfCode(QStringLiteral("CU")), columnOf(m_ordinary, QStringLiteral("预约保价"))),
        Qt::LeftButton);
    QWidget* stopLoss = shown("QPeltClient_ChangePositionPrice");
    QVERIFY(stopLoss);
    auto* edit = stopLoss->findChild<QLineEdit*>(QStringLiteral("m_lowePriceLineEdit"));
    const QString typed = price(std::floor(centre.ledger().price(QStringLiteral("CU")) * 0.9) + 0.35);
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    pressAwaited(stopLoss, "m_changePushButton", &before);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(ledgerHolds(QStringLiteral("CU"), [&](const QJsonObject& held) {
        return price(held.value(QStringLiteral("loss")).toDouble()) == typed;
    }));
    answerLost(stopLoss, "m_changePushButton",
               QStringLiteral("没有收到服务器回应,止损价可能已经修改.已重新查询持仓,请查看后再决定是否重新修改."), before);
    if (QTest::currentTestFailed())
        return;
    expectAgreement("a stop-loss change whose answer was lost");
    QTest::mouseClick(stopLoss->findChild<QPushButton*>(QStringLiteral("m_cancelPushButton")), Qt::LeftButton);

    // 申请提前交割 → 确定交割.
    QWidget* delivery = nullptr;
    int held = 0;
    openDeliveryOfOneLot(&delivery, &held);
    if (!QTest::currentTestFailed())
        pressAwaited(delivery, "m_deliverPushButton", &before);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(ledgerHolds(QStringLiteral("AL"), [&](const QJsonObject& position) {
        return position.value(QStringLiteral("number")).toInt() == held - 1;
    }));
    answerLost(delivery, "m_deliverPushButton",
               QStringLiteral("没有收到服务器回应,请点击工具栏查看交割历史是否交割成功."), before);
    if (QTest::currentTestFailed())
        return;
    expectAgreement("a delivery whose answer was lost");
    QTest::mouseClick(delivery->findChild<QPushButton*>(QStringLiteral("mCloseBtn")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, kKelvoTestPatienceMs));

    closeBatchWithTheAnswerLost(window);
    if (QTest::currentTestFailed())
        return;

    // The answers flow again: a cancel is answered and its window goes.
    centre.swallowAnswers({});
    cancelAnOrder();
}

void tst_WholeProgramLedger::tradeActionsWithTheAnswersSwallowed()
{
    reseedAccount();
    actWithTheBoxesRecorded([this](KelvoAnalystUi_MainWindow* window) { actWithTheAnswersSwallowed(window); },
                            QStringLiteral("answersLost"),
                            kKelvoTestPatienceMs);
    m_program.centre->swallowAnswers({});
}

void tst_WholeProgramLedger::tradeActionsWithTheLinkCut()
{
    reseedAccount();
    KelvoTest_MessageBoxRecorder boxes(true);
    m_boxes = &boxes;
    DemoProgram::runAsDemoUser([this](KelvoAnalystUi_MainWindow* window) { actWithTheLinkCut(window); },
                               kKelvoTestPatienceMs);
    m_boxes = nullptr;
    // The server listens again, whatever happened.
    QVERIFY(m_program.centre->trade().server().resume());
}

QTEST_MAIN(tst_WholeProgramLedger)
#include "tst_WholeProgramLedger.moc"

void tst_WholeProgramLedger::orderAnsweredAfterTheAccount(KelvoAnalystUi_MainWindow* window)
{
    KelvoDemo_Centre& centre = *m_program.centre;
    QPushButton* trade = tradeButton(window);
    QVERIFY(trade);
    QObject* session = tradeSession();
    QVERIFY(session);
    QSignalSpy loaded(session, SIGNAL(signal_accountLoaded(quint64)));
    QVERIFY(loaded.isValid());
    centre.holdAnswers({QStringLiteral("add_order")});
    centre.answerQueriesFirst(true);
    const QMap<int, QJsonObject> before = ledgerRecords(QStringLiteral("orderlist"));
    const int boxes = m_boxes->count();
    QPointer<QWidget> dialog;
    double low = 0;
    int loadsAnswered = 0;
    QStringList toldWhileHeld;
    bool waited = false;
    stepThrough(trade,
                {[&] {
                     dialog = modal("QPeltClient_TradeWindow");
                     if (!dialog)
                         return false;
                     const QString code
                         = dialog->findChild<QComboBox*>(QStringLiteral("m_mpNameComoBox"))->currentData().toString();
                     low = std::floor(centre.ledger().price(code)) - 1;
                     typeBuy(dialog, low, 1);
                     return true;
                 },
                 agreeToTheContract,
                 [&] {
                     // Placed in the ledger, its answer held: the centre
                     // pushes the account, as after a fill.
                     if (centre.heldAnswerCount() != 1 || addedRecords(QStringLiteral("orderlist"), before).size() != 1)
                         return false;
                     loadsAnswered = loaded.count();
                     centre.trade().pushToAccount(m_uid, QStringLiteral("update_user"),
                                                  centre.ledger().userInfo(m_uid));
                     return true;
                 },
                 [&] {
                     // The account it asked for is answered first.
                     if (loaded.count() <= loadsAnswered)
                         return false;
                     toldWhileHeld = m_boxes->texts().mid(boxes);
                     waited = dialog && dialog->isVisible()
                         && !dialog->findChild<QPushButton*>(QStringLiteral("m_buyPushButton"))->isEnabled();
                     centre.releaseHeldAnswers();
                     return true;
                 },
                 [&] { return !dialog || !dialog->isVisible(); }});
    centre.holdAnswers({});
    centre.answerQueriesFirst(false);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(toldWhileHeld, QStringList{QStringLiteral("是否确定买入?")});
    QVERIFY(waited);
    QCOMPARE(m_boxes->texts().mid(boxes), (QStringList{QStringLiteral("是否确定买入?"), QStringLiteral("下单成功")}));
    // One press, one order.
    const QList<QJsonObject> added = addedRecords(QStringLiteral("orderlist"), before);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).value(QStringLiteral("price")).toDouble(), low);
    expectAgreement("an order answered after the account an update asked for");
}

void tst_WholeProgramLedger::actWithTheAnswersLate(KelvoAnalystUi_MainWindow* window)
{
    orderAnsweredAfterTheAccount(window);
    if (!QTest::currentTestFailed())
        orderWithTheAnswersLate(window);
}

void tst_WholeProgramLedger::orderWithTheAnswersLate(KelvoAnalystUi_MainWindow* window)
{
    KelvoDemo_Centre& centre = *m_program.centre;
    QPushButton* trade = tradeButton(window);
    QVERIFY(trade);
    centre.holdAnswers({QStringLiteral("add_order")});
    const QString noAnswer
        = QStringLiteral("没有收到服务器回应,订单可能已经下达.已重新查询委托和持仓,请查看后再决定是否重新下单.");
    const QString renewed = QStringLiteral(
        "交易连接已断开重连,没有收到服务器回应,订单可能已经下达.请在连接恢复后查看委托和持仓,再决定是否重新下单.");
    const QMap<int, QJsonObject> before = ledgerRecords(QStringLiteral("orderlist"));
    const auto buyButton
        = [](QWidget* dialog) { return dialog->findChild<QPushButton*>(QStringLiteral("m_buyPushButton")); };
    const auto shownSince = [this](int from, const QString& text) { return m_boxes->texts().mid(from).contains(text); };
    QString code;
    double low = 0;
    const auto named = [&](double at, int quantity) {
        return QStringLiteral("%1 买入%2 价格%3").arg(commodityName(code)).arg(quantity).arg(price(at));
    };

    // The first dialog buys one lot below the market, its bound cut short;
    // its answer is held past its deadline.
    int boxes = m_boxes->count();
    const int connectionsBefore = centre.trade().server().connectionCount();
    QWidget* dialog = nullptr;
    bool waited = false;
    stepThrough(trade,
                {[&] {
                     dialog = modal("QPeltClient_TradeWindow");
                     if (!dialog)
                         return false;
                     code = dialog->findChild<QComboBox*>(QStringLiteral("m_mpNameComoBox"))->currentData().toString();
                     low = std::floor(m_program.centre->ledger().price(code)) - 1;
                     setAnswerBound(kShortBoundMs);
                     typeBuy(dialog, low, 1);
                     return true;
                 },
                 agreeToTheContract,
                 [&] {
                     if (centre.heldAnswerCount() != 1)
                         return false;
                     setAnswerBound(kAnswerBoundMs);
                     waited = !buyButton(dialog)->isEnabled() || shownSince(boxes, noAnswer);
                     return true;
                 },
                 [&] {
                     if (!shownSince(boxes, noAnswer) || !buyButton(dialog)->isEnabled())
                         return false;
                     clickSoon(dialog->findChild<QPushButton*>(QStringLiteral("mCloseBtn")));
                     return true;
                 }});
    if (QTest::currentTestFailed())
        return;
    QVERIFY(waited);
    QCOMPARE(m_boxes->texts().mid(boxes), (QStringList{QStringLiteral("是否确定买入?"), noAnswer}));
    // Its connection was renewed and the account read again on the new one
    // shows the order placed.
    QVERIFY(accountAskedOnConnectionFrom(connectionsBefore));
    QCOMPARE(addedRecords(QStringLiteral("orderlist"), before).size(), 1);
    expectAgreement("an order whose answer was held past its deadline");

    // The second dialog buys more than the funds cover; then the held
    // answers go: the first dialog's connection has ended, so only the
    // second's own comes.
    boxes = m_boxes->count();
    bool stayed = false;
    stepThrough(trade,
                {[&] {
                     dialog = modal("QPeltClient_TradeWindow");
                     if (!dialog)
                         return false;
                     typeBuy(dialog, low - 1, 99999);
                     return true;
                 },
                 agreeToTheContract,
                 [&] {
                     if (centre.heldAnswerCount() != 2)
                         return false;
                     centre.releaseHeldAnswers();
                     return true;
                 },
                 [&] {
                     if (!shownSince(boxes, QStringLiteral("用户余额不足")))
                         return false;
                     // Its own refusal: it stays, to be changed.
                     stayed = dialog->isVisible() && buyButton(dialog)->isEnabled();
                     dialog->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramLedger-lateAnswer.png"));
                     clickSoon(dialog->findChild<QPushButton*>(QStringLiteral("mCloseBtn")));
                     return true;
                 }});
    if (QTest::currentTestFailed())
        return;
    QVERIFY(stayed);
    QCOMPARE(m_boxes->texts().mid(boxes), (QStringList{QStringLiteral("是否确定买入?"), QStringLiteral("用户余额不足")}));
    // One order, the first dialog's, at its price.
    QList<QJsonObject> added = addedRecords(QStringLiteral("orderlist"), before);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).value(QStringLiteral("price")).toDouble(), low);
    QCOMPARE(added.at(0).value(QStringLiteral("number")).toInt(), 1);
    expectAgreement("a late answer of a closed dialog, then the next dialog's");

    // An order whose connection ends before its answer, then the same
    // dialog once the link is back.
    const QMap<int, QJsonObject> beforeLost = ledgerRecords(QStringLiteral("orderlist"));
    KelvoTest_TradeServer& server = centre.trade();
    const int connections = server.server().connectionCount();
    boxes = m_boxes->count();
    int released = -1;
    stepThrough(trade,
                {[&] {
                     dialog = modal("QPeltClient_TradeWindow");
                     if (!dialog)
                         return false;
                     typeBuy(dialog, low - 2, 1);
                     return true;
                 },
                 agreeToTheContract,
                 [&] {
                     // Placed in the ledger, its answer held: the server goes down.
                     if (centre.heldAnswerCount() != 1
                         || addedRecords(QStringLiteral("orderlist"), beforeLost).size() != 1)
                         return false;
                     server.server().suspend();
                     return true;
                 },
                 [&] {
                     if (!shownSince(boxes, named(low - 2, 1) + QStringLiteral("：") + renewed)
                         || !buyButton(dialog)->isEnabled())
                         return false;
                     return server.server().resume();
                 },
                 [&] {
                     // Logged in again on a new connection.
                     bool back = false;
                     for (int connection : server.server().openConnections())
                         back = back || (connection >= connections && server.accountOf(connection) == m_uid);
                     if (!back)
                         return false;
                     // The held answer's connection is gone: it goes nowhere.
                     released = centre.releaseHeldAnswers();
                     centre.holdAnswers({});
                     typeBuy(dialog, low - 3, 1);
                     return true;
                 },
                 agreeToTheContract});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(released, 0);
    QCOMPARE(m_boxes->texts().mid(boxes),
             (QStringList{QStringLiteral("是否确定买入?"), named(low - 2, 1) + QStringLiteral("：") + renewed,
                          QStringLiteral("是否确定买入?"), QStringLiteral("下单成功")}));
    // One order per press, the lost one's included, as the windows show.
    added = addedRecords(QStringLiteral("orderlist"), beforeLost);
    QCOMPARE(added.size(), 2);
    QList<double> prices;
    for (const QJsonObject& order : qAsConst(added))
        prices << order.value(QStringLiteral("price")).toDouble();
    std::sort(prices.begin(), prices.end());
    QCOMPARE(prices, (QList<double>{low - 3, low - 2}));
    expectAgreement("an answer lost with its connection, then an order after the reconnect");
}

void tst_WholeProgramLedger::lateAndLostAnswersAcrossWindows()
{
    reseedAccount();
    actWithTheBoxesRecorded([this](KelvoAnalystUi_MainWindow* window) { actWithTheAnswersLate(window); },
                            QStringLiteral("lateAndLost"),
                            kKelvoTestPatienceMs);
    m_program.centre->holdAnswers({});
    m_program.centre->releaseHeldAnswers();
    m_program.centre->trade().server().resume();
}

void tst_WholeProgramLedger::ordersWithARequestDropped(KelvoAnalystUi_MainWindow* window)
{
    KelvoDemo_Centre& centre = *m_program.centre;
    QPushButton* trade = tradeButton(window);
    QVERIFY(trade);
    const QString lost
        = QStringLiteral("没有收到服务器回应,订单可能已经下达.已重新查询委托和持仓,请查看后再决定是否重新下单.");
    const QMap<int, QJsonObject> before = ledgerRecords(QStringLiteral("orderlist"));
    const auto buyButton
        = [](QWidget* dialog) { return dialog->findChild<QPushButton*>(QStringLiteral("m_buyPushButton")); };
    QString code;
    double low = 0;
    const auto named = [&](double at) { return QStringLiteral("%1 买入1 价格%2").arg(commodityName(code), price(at)); };
    const int dropped = centre.droppedRequestCount();
    const int connections = centre.trade().server().connectionCount() - 1;
    centre.dropRequests(QStringLiteral("add_order"), 1);

    // The first dialog's order is dropped unread; the dialog is closed
    // before its deadline, and the session tells it, naming it.
    int boxes = m_boxes->count();
    QWidget* dialog = nullptr;
    stepThrough(trade,
                {[&] {
                     dialog = modal("QPeltClient_TradeWindow");
                     if (!dialog)
                         return false;
                     code = dialog->findChild<QComboBox*>(QStringLiteral("m_mpNameComoBox"))->currentData().toString();
                     low = std::floor(m_program.centre->ledger().price(code)) - 1;
                     typeBuy(dialog, low, 1);
                     // Long enough for the dialog to close first.
                     setAnswerBound(5000);
                     return true;
                 },
                 agreeToTheContract,
                 [&] {
                     if (centre.droppedRequestCount() != dropped + 1 || buyButton(dialog)->isEnabled())
                         return false;
                     clickSoon(dialog->findChild<QPushButton*>(QStringLiteral("mCloseBtn")));
                     return true;
                 },
                 [&] { return m_boxes->texts().mid(boxes).contains(named(low) + QStringLiteral("：") + lost); }});
    setAnswerBound(kAnswerBoundMs);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_boxes->texts().mid(boxes),
             (QStringList{QStringLiteral("是否确定买入?"), named(low) + QStringLiteral("：") + lost}));
    // Told over the main window: its own is gone.
    QCOMPARE(m_boxes->boxes().at(boxes + 1).parent, static_cast<QWidget*>(window));
    QVERIFY(addedRecords(QStringLiteral("orderlist"), before).isEmpty());

    // Its connection was renewed: the second dialog orders on the new one,
    // where its answer is its own.
    QVERIFY(kelvoTestWaitFor(
        [&] {
            const int standing = centre.trade().server().connectionCount() - 1;
            return standing > connections && centre.trade().accountOf(standing) != 0;
        },
        kKelvoTestPatienceMs));
    boxes = m_boxes->count();
    QPointer<QWidget> second;
    const QWidget* secondDialog = nullptr;
    stepThrough(trade,
                {[&] {
                     second = modal("QPeltClient_TradeWindow");
                     if (!second)
                         return false;
                     secondDialog = second;
                     typeBuy(second, low - 1, 1);
                     return true;
                 },
                 agreeToTheContract,
                 [&] {
                     return m_boxes->texts().mid(boxes).contains(QStringLiteral("下单成功"))
                         && (!second || !second->isVisible());
                 }});
    if (QTest::currentTestFailed())
        return;
    const QList<KelvoTest_MessageBoxRecorder::Box> shown = m_boxes->boxes().mid(boxes);
    QCOMPARE(m_boxes->texts().mid(boxes), (QStringList{QStringLiteral("是否确定买入?"), QStringLiteral("下单成功")}));
    // Over its own dialog.
    QVERIFY(secondDialog);
    QCOMPARE(static_cast<const QWidget*>(shown.at(1).parent), secondDialog);
    // One order per request carried out, at its price.
    QList<double> prices;
    for (const QJsonObject& order : addedRecords(QStringLiteral("orderlist"), before))
        prices << order.value(QStringLiteral("price")).toDouble();
    QCOMPARE(prices, QList<double>{low - 1});
    expectAgreement("an order dropped unread, then a second dialog's order");
}

void tst_WholeProgramLedger::closeBatchWithARequestDropped(KelvoAnalystUi_MainWindow* window)
{
    KelvoDemo_Centre& centre = *m_program.centre;
    clickTab(QStringLiteral("未保价订单"));
    QVERIFY(rowOfCode(QStringLiteral("AG")) >= 0);
    const int dropped = centre.droppedRequestCount();
    centre.dropRequests(QStringLiteral("add_order"), 1);
    QStringList seen;
    bool overTheDialog = false;
    bool renewed = false;
    inBatchCloseOut(window, QStringLiteral("AG"), [&](QWidget* dialog) {
        QTableWidget* table = dialog->findChild<QTableWidget*>(QStringLiteral("table_Eqoder"));
        QPushButton* press = dialog->findChild<QPushButton*>(QStringLiteral("Btn_AllEqOder"));
        const auto status = [table] {
            const auto* box = qobject_cast<QCheckBox*>(table->cellWidget(0, 0));
            const bool ticked = box && box->isEnabled() && box->isChecked();
            return table->item(0, 6)->text() + (ticked ? QStringLiteral(" / ticked") : QStringLiteral(" / held"));
        };
        const int boxes = m_boxes->count();
        const int connections = centre.trade().server().connectionCount();
        // Its bound cut short.
        setAnswerBound(kShortBoundMs);
        QTest::mouseClick(press, Qt::LeftButton);
        setAnswerBound(kAnswerBoundMs);
        seen << status();
        static_cast<void>(
            QTest::qWaitFor([&] { return centre.droppedRequestCount() == dropped + 1; }, kKelvoTestPatienceMs));
        // The account asked for on the renewed connection still holds it:
        // ticked again.
        renewed = accountAskedOnConnectionFrom(connections);
        static_cast<void>(
            QTest::qWaitFor([&] { return status() == QStringLiteral("没有回应 / ticked"); }, kKelvoTestPatienceMs));
        seen << status();
        QTest::mouseClick(press, Qt::LeftButton);
        static_cast<void>(
            QTest::qWaitFor([&] { return status() == QStringLiteral("下单成功 / held"); }, kKelvoTestPatienceMs));
        seen << status();
        seen << m_boxes->texts().mid(boxes);
        overTheDialog = m_boxes->count() > boxes && m_boxes->boxes().at(boxes).parent == dialog;
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Btn_CloseAllEqOder")), Qt::LeftButton);
    });
    QCOMPARE(seen,
             (QStringList{
                 QStringLiteral("正在平仓... / held"), QStringLiteral("没有回应 / ticked"),
                 QStringLiteral("下单成功 / held"),
                 QStringLiteral("没有收到服务器回应,持仓可能已经平仓.已重新查询持仓,请查看后再决定是否重新平仓.")}));
    QVERIFY(overTheDialog);
    QVERIFY(renewed);
    QVERIFY(QTest::qWaitFor([&] { return rowOfCode(QStringLiteral("AG")) < 0; }, kKelvoTestPatienceMs));
    expectAgreement("a batch close sent again after its first request was dropped");
}

void tst_WholeProgramLedger::actWithRequestsDropped(KelvoAnalystUi_MainWindow* window)
{
    ordersWithARequestDropped(window);
    if (!QTest::currentTestFailed())
        closeBatchWithARequestDropped(window);
}

void tst_WholeProgramLedger::requestsDroppedAcrossWindows()
{
    reseedAccount();
    actWithTheBoxesRecorded([this](KelvoAnalystUi_MainWindow* window) { actWithRequestsDropped(window); },
                            QStringLiteral("requestsDropped"), kKelvoTestPatienceMs);
    m_program.centre->dropRequests(QStringLiteral("add_order"), 0);
}
