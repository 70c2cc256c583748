#include "DemoProgram.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoAnalyst_DispatcherUi.h"
#include "KelvoDemo_Accounts.h"
#include "KelvoDemo_Market.h"
#include "KelvoTest_MenuWatch.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_WaitFor.h"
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
// the ledger holds, at the commodity's decimals. The plug-in's windows are
// found by their names (its classes live in the plug-in).
class tst_WholeProgramLedger : public QObject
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
    // batch closes but drops their answers: each window waits, then tells
    // the user once what may have happened, asks for the account again and
    // gives its controls back (a batch row once the account shows its
    // position held; here it shows it closed); the windows then show what
    // the ledger holds.
    void tradeActionsWithTheAnswersSwallowed();
    // The centre answers queries first and holds the answers of orders: an
    // update push's account load is answered before the order's answer,
    // showing the order placed; the dialog waits on and closes on its own
    // answer. Then the first order dialog gives up waiting and is closed; a
    // second dialog orders more than the funds cover; the answers come: the
    // user is told the first order was placed, naming it, and the second
    // dialog shows its own refusal and stays. Then an order whose
    // connection ends before its answer: the user is told so, naming it,
    // and the same dialog orders again after the reconnect and closes on its
    // own answer. The ledger holds one order per order placed, and the
    // windows show what it holds.
    void lateAndLostAnswersAcrossWindows();
    // The centre drops an order's request unread on a live connection and
    // the dialog is closed: the user is told once, naming it, that no
    // answer came; a second dialog orders: its answer is shown as the
    // dropped order's, and the second dialog says at the end of its wait
    // that it got none. A batch close whose request is dropped says no
    // answer came, is sent again once the account shows the position held,
    // and shows its own answer. The ledger holds one order per request
    // carried out, and the windows show what it holds.
    void requestsDroppedAcrossWindows();

private:
    // A table of the trade panel read as rows keyed by their id column,
    // each row its cells under the headers asked for.
    using Rows = QMap<QString, QStringList>;

    void trade(KelvoAnalystUi_MainWindow* window);
    // The trade panel shown and its tables found, the prices held, the
    // windows agreeing with the ledger.
    void openPanel(KelvoAnalystUi_MainWindow* window);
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
    // The plug-in's session object (its class lives in the plug-in).
    QObject* tradeSession() const;
    void actWithRequestsDropped(KelvoAnalystUi_MainWindow* window);
    void ordersWithARequestDropped(KelvoAnalystUi_MainWindow* window);
    void closeBatchWithARequestDropped(KelvoAnalystUi_MainWindow* window);
    // Logs in as the demo user, opens the panel and runs `act` with the
    // program's boxes recorded; the window's picture is kept as `picture`.
    void actWithTheBoxesRecorded(void (tst_WholeProgramLedger::*act)(KelvoAnalystUi_MainWindow*),
                                 const QString& picture, int timeoutMs);
    // Types an order of quantity at price into the buy side of the order
    // dialog, the price sync off, and presses 买入.
    void typeBuy(QWidget* dialog, double price, int quantity);
    // The name of code's commodity at the centre.
    static QString commodityName(const QString& code);
    void closeBatchWithTheAnswerLost(KelvoAnalystUi_MainWindow* window);
    // Opens the batch close-out of code's holdings from the row's context
    // menu and runs act in it while it is shown.
    void inBatchCloseOut(KelvoAnalystUi_MainWindow* window, const QString& code,
                         const std::function<void(QWidget* dialog)>& act);
    // The wait of `window` for the answer to its request runs out (its
    // bound cut short): the user is told `text` once, the account is asked
    // for again and `button` is enabled again.
    void answerLost(QWidget* window, const char* button, const QString& text);
    // The load_userinfo requests of every connection so far.
    int accountLoads();
    // Waits until the ledger holds a position of code that `matches`.
    bool ledgerHolds(const QString& code, const std::function<bool(const QJsonObject&)>& matches) const;
    // The demonstration user's account as the centre seeds it.
    void reseedAccount();
    // Presses 撤单 → 确定 on the first listed order; its confirmation.
    void confirmCancelOfFirstOrder(QWidget** confirmation);
    // Asks 申请提前交割 of one lot of AL; its window and the lots held before.
    void askDeliveryOfOneLot(QWidget** delivery, int* held);
    void cancelAnOrder();
    void keepAndMoveAStopLoss();
    void deliverALot();
    void closeInABatch(KelvoAnalystUi_MainWindow* window);
    void buyAtTheSyncedPrice(KelvoAnalystUi_MainWindow* window);
    void takeAListing(KelvoAnalystUi_MainWindow* window);
    void closeOnePosition();

    // Presses `start`, then runs each step from the event loop as it comes
    // true (the dialogs run their own loops meanwhile) until the last one
    // has and no dialog is left; fails the test at the step that never did.
    void stepThrough(QWidget* start, const QList<std::function<bool()>>& steps);
    // The order dialog of the title bar's "交易" button.
    QPushButton* tradeButton(KelvoAnalystUi_MainWindow* window) const;
    // The ledger's records of a list ("orderlist", "positionlist") by id.
    QMap<int, QJsonObject> ledgerRecords(const QString& list) const;
    // The records of a list whose ids `before` does not hold.
    QList<QJsonObject> addedRecords(const QString& list, const QMap<int, QJsonObject>& before) const;

    // What the windows show against what the ledger holds, one line per
    // figure that differs; empty when they agree.
    QStringList differences() const;
    // Waits until the windows agree with the ledger; fails the test with the
    // differences left when they never do.
    void expectAgreement(const char* after);

    static QString price(double value);
    static QString money(double value) { return QString::number(value, 'f', 2); }
    static int columnOf(const QTableWidget* table, const QString& header);
    static Rows rows(const QTableWidget* table, const QString& idHeader, const QStringList& headers);
    static QWidget* shown(const char* className);
    void clickTab(const QString& title);
    int rowOfCode(const QString& code) const;

    QTemporaryDir m_runtime;
    QTemporaryDir m_folder;
    DemoProgram m_program;
    qint32 m_uid = 0;
    KelvoTest_MessageBoxRecorder* m_boxes = nullptr;
    QWidget* m_panel = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTableWidget* m_ordinary = nullptr;
    QTableWidget* m_insured = nullptr;
    QTableWidget* m_orders = nullptr;
    QTableWidget* m_funds = nullptr;
};

void tst_WholeProgramLedger::initTestCase()
{
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    // "jx" offers the batch close-out on the holdings' right click.
    const QString path = configsOfCompany(QStringLiteral(KELVO_CONFIGS_XML), QStringLiteral("jx"), m_folder);
    QVERIFY(!path.isEmpty());
    m_program.start(path);
    KelvoAnalystUi_MainWindow::TradeHelper::setPluginFolder(QStringLiteral(KELVO_BIN_DIR "/plugins"));
    const KelvoDemo_Accounts accounts(QString(), QString(), false);
    m_uid = accounts.find(KelvoDemo_Accounts::kDemoUser)->uid;
}

QString tst_WholeProgramLedger::price(double value)
{
    // The centre's merchandise all has prices with two decimals.
    return QString::number(value, 'f', 2);
}

int tst_WholeProgramLedger::columnOf(const QTableWidget* table, const QString& header)
{
    for (int column = 0; column < table->columnCount(); ++column) {
        if (table->horizontalHeaderItem(column) && table->horizontalHeaderItem(column)->text() == header)
            return column;
    }
    return -1;
}

tst_WholeProgramLedger::Rows tst_WholeProgramLedger::rows(const QTableWidget* table, const QString& idHeader,
                                                          const QStringList& headers)
{
    Rows found;
    const auto text = [table](int row, int column) {
        const QTableWidgetItem* item = column < 0 ? nullptr : table->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    };
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (const QString& header : headers)
            cells << text(row, columnOf(table, header));
        found.insert(text(row, columnOf(table, idHeader)), cells);
    }
    return found;
}

QWidget* tst_WholeProgramLedger::shown(const char* className)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->metaObject()->className() == QByteArray(className))
            return window;
    }
    return nullptr;
}

void tst_WholeProgramLedger::clickTab(const QString& title)
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->tabText(i) == title)
            QTest::mouseClick(m_tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, m_tabs->tabBar()->tabRect(i).center());
    }
    QCOMPARE(m_tabs->tabText(m_tabs->currentIndex()), title);
}

int tst_WholeProgramLedger::rowOfCode(const QString& code) const
{
    const int codes = columnOf(m_ordinary, QStringLiteral("分类码"));
    for (int row = 0; row < m_ordinary->rowCount(); ++row) {
        if (m_ordinary->item(row, codes) && m_ordinary->item(row, codes)->text() == code)
            return row;
    }
    return -1;
}

QStringList tst_WholeProgramLedger::differences() const
{
    const QJsonObject account = m_program.centre->ledger().userInfo(m_uid);
    // A "jx" build reads no opening price (建仓价) of the server's: only the
    // shipped build's does, so that column is not compared here.
    const QStringList heldHeaders{QStringLiteral("分类码"), QStringLiteral("成交类型"), QStringLiteral("成交时间 "),
                                  QStringLiteral("现价"),   QStringLiteral("持仓价"),   QStringLiteral("止损价"),
                                  QStringLiteral("市值"),   QStringLiteral("浮亏")};
    Rows ordinary;
    Rows insured;
    for (const QJsonValue& value : account.value(QStringLiteral("positionlist")).toArray()) {
        const QJsonObject p = value.toObject();
        const QString code = p.value(QStringLiteral("mmcode")).toString();
        const bool isBuy = p.value(QStringLiteral("Isbuy")).toBool();
        const double mark = m_program.centre->ledger().price(code);
        const double opened = p.value(QStringLiteral("price")).toDouble();
        const auto cells = [&](double quantity, bool floats) {
            // The floating figure counts whole hundredths of both prices.
            const double markCents = std::round(mark * 100.0);
            const double openedCents = std::round(opened * 100.0);
            const double difference = isBuy ? markCents - openedCents : openedCents - markCents;
            const double floating = floats ? difference * quantity / 100.0 : 0.0;
            return QStringList{code,
                               isBuy ? QStringLiteral("买") : QStringLiteral("卖"),
                               p.value(QStringLiteral("time")).toString(),
                               price(mark),
                               price(opened),
                               price(p.value(QStringLiteral("loss")).toDouble()),
                               money(mark * quantity),
                               money(floating)};
        };
        const QString id = QString::number(p.value(QStringLiteral("id")).toInt());
        const int number = p.value(QStringLiteral("number")).toInt();
        const double bjnumber = p.value(QStringLiteral("bjnumber")).toDouble();
        if (number != 0)
            ordinary.insert(id, cells(number, true) << QString::number(number));
        if (bjnumber != 0)
            insured.insert(id, cells(bjnumber, false) << QString::number(bjnumber));
    }
    Rows pending;
    for (const QJsonValue& value : account.value(QStringLiteral("orderlist")).toArray()) {
        const QJsonObject o = value.toObject();
        const QString code = o.value(QStringLiteral("mmcode")).toString();
        pending.insert(QString::number(o.value(QStringLiteral("id")).toInt()),
                       {code, o.value(QStringLiteral("time")).toString(),
                        price(o.value(QStringLiteral("price")).toDouble()),
                        QString::number(o.value(QStringLiteral("oddnumber")).toInt())});
    }
    const double orderFrozen = account.value(QStringLiteral("orderfreezing")).toDouble();
    const double positionFrozen = account.value(QStringLiteral("positionsfreezing")).toDouble();
    const QStringList funds{QStringLiteral("余额:") + money(account.value(QStringLiteral("price")).toDouble()),
                            QStringLiteral("总冻结:") + money(orderFrozen + positionFrozen),
                            QStringLiteral("委托冻结:") + money(orderFrozen),
                            QStringLiteral("订单冻结:") + money(positionFrozen)};

    QStringList wrong;
    const auto compare = [&wrong](const QString& what, const Rows& windowRows, const Rows& ledgerRows) {
        for (auto row = ledgerRows.cbegin(); row != ledgerRows.cend(); ++row) {
            if (windowRows.value(row.key()) != row.value())
                wrong << QStringLiteral("%1 %2: shown [%3], ledger [%4]")
                             .arg(what, row.key(), windowRows.value(row.key()).join(QLatin1Char('|')),
                                  row.value().join(QLatin1Char('|')));
        }
        for (auto row = windowRows.cbegin(); row != windowRows.cend(); ++row) {
            if (!ledgerRows.contains(row.key()))
                wrong << QStringLiteral("%1 %2: shown, not in the ledger").arg(what, row.key());
        }
    };
    compare(QStringLiteral("holding"),
            rows(m_ordinary, QStringLiteral("ID"), QStringList(heldHeaders) << QStringLiteral("持仓数")), ordinary);
    compare(QStringLiteral("value-insured"),
            rows(m_insured, QStringLiteral("ID"), QStringList(heldHeaders) << QStringLiteral("保价数")), insured);
    compare(QStringLiteral("order"),
            rows(m_orders, QStringLiteral("编号"),
                 {QStringLiteral("分类码"), QStringLiteral("订立时间"), QStringLiteral("订立价格"),
                  QStringLiteral("未成交量")}),
            pending);
    QStringList shownFunds;
    for (const QPoint& cell : {QPoint(0, 0), QPoint(1, 0), QPoint(1, 1), QPoint(1, 2)}) {
        const QTableWidgetItem* item = m_funds->item(cell.x(), cell.y());
        shownFunds << (item ? item->text() : QString());
    }
    if (shownFunds != funds)
        wrong << QStringLiteral("funds: shown [%1], ledger [%2]").arg(shownFunds.join('|'), funds.join('|'));
    return wrong;
}

void tst_WholeProgramLedger::expectAgreement(const char* after)
{
    QStringList wrong;
    const bool agreed = QTest::qWaitFor(
        [&] {
            wrong = differences();
            return wrong.isEmpty();
        },
        kKelvoTestPatienceMs);
    QVERIFY2(agreed, qPrintable(QStringLiteral("after %1:\n").arg(QLatin1String(after)) + wrong.join('\n')));
}

void tst_WholeProgramLedger::confirmCancelOfFirstOrder(QWidget** confirmation)
{
    QVERIFY(m_orders->rowCount() > 0);
    QTest::mouseClick(m_orders->cellWidget(0, columnOf(m_orders, QStringLiteral("撤单"))), Qt::LeftButton);
    *confirmation = shown("QPeltClient_DeleteOrderWindow");
    QVERIFY(*confirmation);
    QTest::mouseClick((*confirmation)->findChild<QPushButton*>(QStringLiteral("m_okPushButton")), Qt::LeftButton);
}

void tst_WholeProgramLedger::askDeliveryOfOneLot(QWidget** delivery, int* held)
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
    QTest::mouseClick((*delivery)->findChild<QPushButton*>(QStringLiteral("m_deliverPushButton")), Qt::LeftButton);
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

void tst_WholeProgramLedger::stepThrough(QWidget* start, const QList<std::function<bool()>>& steps)
{
    int next = 0;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
        if (next < steps.size() && steps.at(next)())
            ++next;
    });
    probe.start(50);
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY2(QTest::qWaitFor([&] { return next == steps.size(); }, kKelvoTestPatienceMs),
             qPrintable(QStringLiteral("stopped before step %1").arg(next)));
    QVERIFY(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, kKelvoTestPatienceMs));
}

QPushButton* tst_WholeProgramLedger::tradeButton(KelvoAnalystUi_MainWindow* window) const
{
    for (QPushButton* each : window->findChildren<QPushButton*>()) {
        if (each->isVisible() && each->property("func").toInt() == FUNC_TRADE)
            return each;
    }
    return nullptr;
}

QMap<int, QJsonObject> tst_WholeProgramLedger::ledgerRecords(const QString& list) const
{
    QMap<int, QJsonObject> found;
    for (const QJsonValue& value : m_program.centre->ledger().userInfo(m_uid).value(list).toArray())
        found.insert(value.toObject().value(QStringLiteral("id")).toInt(), value.toObject());
    return found;
}

QList<QJsonObject> tst_WholeProgramLedger::addedRecords(const QString& list,
                                                        const QMap<int, QJsonObject>& before) const
{
    QList<QJsonObject> added;
    const QMap<int, QJsonObject> now = ledgerRecords(list);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (!before.contains(it.key()))
            added << it.value();
    }
    return added;
}

namespace {

// Clicks `button` from the event loop: a click made inside a step would run
// the dialogs it opens inside the step, whose timer then never fires again.
void clickSoon(QAbstractButton* button)
{
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

QWidget* modal(const char* objectName)
{
    QWidget* widget = QApplication::activeModalWidget();
    return widget && widget->isVisible() && widget->objectName() == QLatin1String(objectName) ? widget : nullptr;
}

// Agrees to the contract once its page has loaded.
bool agreeToTheContract()
{
    QWidget* contract = modal("QPeltClient_IndentureDialog");
    auto* agree = contract ? contract->findChild<QPushButton*>(QStringLiteral("pushButton")) : nullptr;
    if (!agree || !agree->isEnabled())
        return false;
    clickSoon(agree);
    return true;
}

} // namespace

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

QObject* tst_WholeProgramLedger::tradeSession() const
{
    QList<QObject*> objects = m_panel->findChildren<QObject*>();
    objects << m_panel;
    for (QObject* each : qAsConst(objects)) {
        if (each->metaObject()->className() == QByteArray("QKelvoTrade"))
            return each;
    }
    return nullptr;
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
                     if (!dialog)
                         return false;
                     // The one side that closes the position.
                     for (const char* side : {"m_buyPushButton", "m_sellPushButton"}) {
                         auto* press = dialog->findChild<QPushButton*>(QLatin1String(side));
                         if (!press->isHidden() && press->isEnabled()) {
                             clickSoon(press);
                             return true;
                         }
                     }
                     return false;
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

void tst_WholeProgramLedger::openPanel(KelvoAnalystUi_MainWindow* window)
{
    m_panel = window->tradePanel();
    if (m_panel->isHidden())
        window->tradePanelAction()->trigger();
    QVERIFY(QTest::qWaitFor([&] { return m_panel->isVisible(); }, kKelvoTestPatienceMs));
    // The offscreen screen is 800 x 600: the window is made tall enough for
    // every holdings row to take a click.
    const int width = window->width();
    window->showNormal();
    window->resize(width, 1000);
    QVERIFY(QTest::qWaitFor([&] { return window->windowHandle()->height() >= 1000; }, kKelvoTestPatienceMs));
    m_tabs = m_panel->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    m_ordinary = m_panel->findChild<QTableWidget*>(QStringLiteral("m_positionTableWidget"));
    m_insured = m_panel->findChild<QTableWidget*>(QStringLiteral("m_ValuepositionTableWidget"));
    m_orders = m_panel->findChild<QTableWidget*>(QStringLiteral("m_orderTableWidget"));
    m_funds = m_panel->findChild<QTableWidget*>(QStringLiteral("BWTable"));
    QVERIFY(m_tabs && m_ordinary && m_insured && m_orders && m_funds);
    // Every price held where it stands, so the windows' last quote and the
    // ledger's price are one.
    for (const KelvoDemo_Market::Market& market : KelvoDemo_Market::markets()) {
        for (const KelvoDemo_Market::Commodity& commodity : market.commodities) {
            const double now = m_program.centre->ledger().price(commodity.code);
            m_program.centre->holdPrice(commodity.code, std::round(now * 100.0) / 100.0);
        }
    }
    QVERIFY(
        QTest::qWaitFor([&] { return m_ordinary->rowCount() > 0 && m_orders->rowCount() > 0; }, kKelvoTestPatienceMs));
    expectAgreement("the login");
}

void tst_WholeProgramLedger::windowsAgreeWithTheLedger()
{
    KelvoTest_MessageBoxRecorder boxes(true);
    m_boxes = &boxes;
    DemoProgram::runAsDemoUser([this](KelvoAnalystUi_MainWindow* window) { trade(window); }, kKelvoTestPatienceMs);
    m_boxes = nullptr;
}

void tst_WholeProgramLedger::reseedAccount()
{
    // The merchandise ids as the centre numbers them: in market order from 1.
    QHash<QString, qint32> ids;
    for (const KelvoDemo_Market::Market& market : KelvoDemo_Market::markets()) {
        for (const KelvoDemo_Market::Commodity& commodity : market.commodities)
            ids.insert(commodity.code, ids.size() + 1);
    }
    KelvoDemo_Ledger& ledger = m_program.centre->ledger();
    ledger.setAccount(m_uid, KelvoDemo_Ledger::demoAccount(
                                 KelvoDemo_Centre::nowMsecs() / 1000,
                                 [&ledger](const QString& code) { return ledger.price(code); },
                                 [&ids](const QString& code) { return ids.value(code); }));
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

bool tst_WholeProgramLedger::ledgerHolds(const QString& code,
                                         const std::function<bool(const QJsonObject&)>& matches) const
{
    return QTest::qWaitFor(
        [&] {
            for (const QJsonObject& position : ledgerRecords(QStringLiteral("positionlist"))) {
                if (position.value(QStringLiteral("mmcode")).toString() == code && matches(position))
                    return true;
            }
            return false;
        },
        kKelvoTestPatienceMs);
}

int tst_WholeProgramLedger::accountLoads()
{
    KelvoTest_TradeServer& server = m_program.centre->trade();
    int loads = 0;
    for (int connection = 0; connection < server.server().connectionCount(); ++connection)
        loads += server.count(connection, QStringLiteral("load_userinfo"));
    return loads;
}

void tst_WholeProgramLedger::answerLost(QWidget* window, const char* button, const QString& text)
{
    QVERIFY(window && window->isVisible());
    QPushButton* press = window->findChild<QPushButton*>(QLatin1String(button));
    // Waiting, it says so.
    QVERIFY(press && !press->isEnabled());
    QTimer* bound = nullptr;
    for (QTimer* timer : window->findChildren<QTimer*>()) {
        if (timer->isActive() && timer->interval() == 20000)
            bound = timer;
    }
    QVERIFY(bound);
    const int boxes = m_boxes->count();
    const int loads = accountLoads();
    bound->start(0);
    QVERIFY(QTest::qWaitFor([&] { return m_boxes->count() > boxes; }, kKelvoTestPatienceMs));
    QCOMPARE(m_boxes->texts().mid(boxes), QStringList{text});
    QVERIFY(QTest::qWaitFor([&] { return accountLoads() > loads; }, kKelvoTestPatienceMs));
    QVERIFY(window->isVisible());
    QVERIFY(press->isEnabled());
}

void tst_WholeProgramLedger::inBatchCloseOut(KelvoAnalystUi_MainWindow* window, const QString& code,
                                             const std::function<void(QWidget* dialog)>& act)
{
    clickTab(QStringLiteral("未保价订单"));
    const int row = rowOfCode(code);
    QVERIFY(row >= 0);
    KelvoTest_MenuWatch::whenOpens(window, [](QMenu* menu) {
        menu->setActiveAction(menu->actions().value(0));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTimer driver;
    connect(&driver, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != QLatin1String("QPeltClient_BatCloseOutWindow"))
            return;
        driver.stop();
        act(dialog);
    });
    driver.start(20);
    const QRect cell
        = m_ordinary->visualItemRect(m_ordinary->item(row, columnOf(m_ordinary, QStringLiteral("分类码"))));
    const QPoint at = m_ordinary->viewport()->mapTo(window, cell.center());
    QTest::mousePress(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
}

void tst_WholeProgramLedger::closeBatchWithTheAnswerLost(KelvoAnalystUi_MainWindow* window)
{
    clickTab(QStringLiteral("未保价订单"));
    const int row = rowOfCode(QStringLiteral("AG"));
    QVERIFY(row >= 0);
    const QString id = m_ordinary->item(row, columnOf(m_ordinary, QStringLiteral("ID")))->text();
    QStringList seen;
    inBatchCloseOut(window, QStringLiteral("AG"), [&](QWidget* dialog) {
        QTableWidget* table = dialog->findChild<QTableWidget*>(QStringLiteral("table_Eqoder"));
        const auto status = [table] {
            const auto* box = qobject_cast<QCheckBox*>(table->cellWidget(0, 0));
            const bool ticked = box && box->isEnabled() && box->isChecked();
            return table->item(0, 6)->text() + (ticked ? QStringLiteral(" / ticked") : QStringLiteral(" / held"));
        };
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Btn_AllEqOder")), Qt::LeftButton);
        // Closed in the ledger; the row waits for the answer.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                return ledgerRecords(QStringLiteral("positionlist")).value(id.toInt()).value("number").toInt() == 0;
            },
            kKelvoTestPatienceMs));
        seen << status();
        QTimer* bound = nullptr;
        for (QTimer* timer : dialog->findChildren<QTimer*>()) {
            if (timer->isActive() && timer->interval() == 20000)
                bound = timer;
        }
        if (bound) {
            const int boxes = m_boxes->count();
            bound->start(0);
            static_cast<void>(QTest::qWaitFor([&] { return m_boxes->count() > boxes; }, kKelvoTestPatienceMs));
            seen << m_boxes->texts().mid(boxes);
            // The account asked for again no longer holds it: closed, never
            // sent again.
            static_cast<void>(
                QTest::qWaitFor([&] { return status() == QStringLiteral("已平仓 / held"); }, kKelvoTestPatienceMs));
            seen << status();
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Btn_CloseAllEqOder")), Qt::LeftButton);
    });
    QCOMPARE(
        seen,
        (QStringList{QStringLiteral("正在平仓... / held"),
                     QStringLiteral("没有收到服务器回应,持仓可能已经平仓.已重新查询持仓,请查看后再决定是否重新平仓."),
                     QStringLiteral("已平仓 / held")}));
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
    confirmCancelOfFirstOrder(&confirmation);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([&] { return ledgerRecords(QStringLiteral("orderlist")).size() == orders - 1; },
                            kKelvoTestPatienceMs));
    answerLost(confirmation, "m_okPushButton",
               QStringLiteral(
                   "没有收到服务器回应,订单可能仍然有效、仍可能成交.已重新查询委托,请查看后再决定是否重新撤单."));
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
    QTest::mouseClick(stopLoss->findChild<QPushButton*>(QStringLiteral("m_changePushButton")), Qt::LeftButton);
    QVERIFY(ledgerHolds(QStringLiteral("CU"), [&](const QJsonObject& held) {
        return price(held.value(QStringLiteral("loss")).toDouble()) == typed;
    }));
    answerLost(stopLoss, "m_changePushButton",
               QStringLiteral("没有收到服务器回应,止损价可能已经修改.已重新查询持仓,请查看后再决定是否重新修改."));
    if (QTest::currentTestFailed())
        return;
    expectAgreement("a stop-loss change whose answer was lost");
    QTest::mouseClick(stopLoss->findChild<QPushButton*>(QStringLiteral("m_cancelPushButton")), Qt::LeftButton);

    // 申请提前交割 → 确定交割.
    QWidget* delivery = nullptr;
    int held = 0;
    askDeliveryOfOneLot(&delivery, &held);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(ledgerHolds(QStringLiteral("AL"), [&](const QJsonObject& position) {
        return position.value(QStringLiteral("number")).toInt() == held - 1;
    }));
    answerLost(delivery, "m_deliverPushButton",
               QStringLiteral("没有收到服务器回应,请点击工具栏查看交割历史是否交割成功."));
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
    // The requests are counted, to see the account asked for again.
    m_program.centre->trade().server().setRecording(true);
    actWithTheBoxesRecorded(&tst_WholeProgramLedger::actWithTheAnswersSwallowed, QStringLiteral("answersLost"),
                            kKelvoTestPatienceMs);
    m_program.centre->swallowAnswers({});
    m_program.centre->trade().server().setRecording(false);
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

QString tst_WholeProgramLedger::commodityName(const QString& code)
{
    for (const KelvoDemo_Market::Market& market : KelvoDemo_Market::markets()) {
        for (const KelvoDemo_Market::Commodity& commodity : market.commodities) {
            if (commodity.code == code)
                return commodity.name;
        }
    }
    return QString();
}

void tst_WholeProgramLedger::typeBuy(QWidget* dialog, double at, int quantity)
{
    auto* sync = dialog->findChild<QCheckBox*>(QStringLiteral("m_synCheckBox"));
    if (sync->isChecked())
        QTest::mouseClick(sync, Qt::LeftButton, Qt::NoModifier, QPoint(4, sync->height() / 2));
    auto* priceBox = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("m_buyPriceDoubleSpinBox"));
    auto* numberBox = dialog->findChild<QSpinBox*>(QStringLiteral("m_buyNumberSpinBox"));
    priceBox->selectAll();
    QTest::keyClicks(priceBox, price(at));
    numberBox->selectAll();
    QTest::keyClicks(numberBox, QString::number(quantity));
    if (sync->isChecked() || priceBox->value() != price(at).toDouble() || numberBox->value() != quantity)
        return;
    clickSoon(dialog->findChild<QPushButton*>(QStringLiteral("m_buyPushButton")));
}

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

    // The first dialog buys one lot below the market; its answer is held.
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
                     return true;
                 },
                 agreeToTheContract,
                 [&] {
                     if (centre.heldAnswerCount() != 1 || buyButton(dialog)->isEnabled())
                         return false;
                     // It gives up waiting: the bound cut short.
                     for (QTimer* timer : dialog->findChildren<QTimer*>()) {
                         if (timer->isActive() && timer->interval() == 20000)
                             timer->start(0);
                     }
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
    QCOMPARE(m_boxes->texts().mid(boxes), (QStringList{QStringLiteral("是否确定买入?"), noAnswer}));

    // The second dialog buys more than the funds cover; then the answers
    // come, the first dialog's first.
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
    QCOMPARE(m_boxes->texts().mid(boxes),
             (QStringList{QStringLiteral("是否确定买入?"), named(low, 1) + QStringLiteral("：下单成功"),
                          QStringLiteral("用户余额不足")}));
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

void tst_WholeProgramLedger::actWithTheBoxesRecorded(void (tst_WholeProgramLedger::*act)(KelvoAnalystUi_MainWindow*),
                                                     const QString& picture, int timeoutMs)
{
    KelvoTest_MessageBoxRecorder boxes(true);
    m_boxes = &boxes;
    DemoProgram::runAsDemoUser(
        [this, act, &picture](KelvoAnalystUi_MainWindow* window) {
            openPanel(window);
            if (!QTest::currentTestFailed())
                (this->*act)(window);
            window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramLedger-") + picture
                                + QStringLiteral(".png"));
        },
        timeoutMs);
    m_boxes = nullptr;
}

void tst_WholeProgramLedger::lateAndLostAnswersAcrossWindows()
{
    reseedAccount();
    actWithTheBoxesRecorded(&tst_WholeProgramLedger::actWithTheAnswersLate, QStringLiteral("lateAndLost"),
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
    QObject* session = tradeSession();
    QVERIFY(session);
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
                     QMetaObject::invokeMethod(session, "setAnswerBoundMs", Q_ARG(int, 5000));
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
    QMetaObject::invokeMethod(session, "setAnswerBoundMs", Q_ARG(int, 20000));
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
    inBatchCloseOut(window, QStringLiteral("AG"), [&](QWidget* dialog) {
        QTableWidget* table = dialog->findChild<QTableWidget*>(QStringLiteral("table_Eqoder"));
        QPushButton* press = dialog->findChild<QPushButton*>(QStringLiteral("Btn_AllEqOder"));
        const auto status = [table] {
            const auto* box = qobject_cast<QCheckBox*>(table->cellWidget(0, 0));
            const bool ticked = box && box->isEnabled() && box->isChecked();
            return table->item(0, 6)->text() + (ticked ? QStringLiteral(" / ticked") : QStringLiteral(" / held"));
        };
        const int boxes = m_boxes->count();
        QTest::mouseClick(press, Qt::LeftButton);
        static_cast<void>(
            QTest::qWaitFor([&] { return centre.droppedRequestCount() == dropped + 1; }, kKelvoTestPatienceMs));
        seen << status();
        QTimer* bound = nullptr;
        for (QTimer* timer : dialog->findChildren<QTimer*>()) {
            if (timer->isActive() && timer->interval() == 20000)
                bound = timer;
        }
        if (bound) {
            bound->start(0);
            // The account asked for then still holds it: ticked again.
            static_cast<void>(
                QTest::qWaitFor([&] { return status() == QStringLiteral("没有回应 / ticked"); }, kKelvoTestPatienceMs));
            seen << status();
            // The next wait has its whole bound again.
            bound->setInterval(20000);
            QTest::mouseClick(press, Qt::LeftButton);
            static_cast<void>(
                QTest::qWaitFor([&] { return status() == QStringLiteral("下单成功 / held"); }, kKelvoTestPatienceMs));
            seen << status();
            seen << m_boxes->texts().mid(boxes);
            overTheDialog = m_boxes->count() > boxes && m_boxes->boxes().at(boxes).parent == dialog;
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Btn_CloseAllEqOder")), Qt::LeftButton);
    });
    QCOMPARE(seen,
             (QStringList{
                 QStringLiteral("正在平仓... / held"), QStringLiteral("没有回应 / ticked"),
                 QStringLiteral("下单成功 / held"),
                 QStringLiteral("没有收到服务器回应,持仓可能已经平仓.已重新查询持仓,请查看后再决定是否重新平仓.")}));
    QVERIFY(overTheDialog);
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
    actWithTheBoxesRecorded(&tst_WholeProgramLedger::actWithRequestsDropped, QStringLiteral("requestsDropped"), kKelvoTestPatienceMs);
    m_program.centre->dropRequests(QStringLiteral("add_order"), 0);
}
