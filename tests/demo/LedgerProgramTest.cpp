/*
 * Runs the real program in process against the demonstration centre and checks that the trade
 * panel's tables show what the centre's ledger holds. The centre is started first, then the
 * program is run as the demo user, and opening the panel finds the tables and holds the prices
 * before a test's own action gets the main window. Expected rows are built from the ledger's JSON,
 * shown ones are read from the tables, and the two are compared again and again until they agree
 * or the patience runs out. Clicks that may open a dialog are queued or watched by timers, because
 * a dialog's own event loop keeps the click from returning. The panel, its tables and the user id
 * are shared state, so the steps must come in that order.
 */
#include "LedgerProgramTest.h"

#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoDemo_Accounts.h"
#include "KelvoDemo_Market.h"
#include "KelvoTest_MenuWatch.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_WaitFor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <cmath>

void LedgerProgramTest::startCentre()
{
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    // "jx" offers the batch close-out on the holdings' right click.
    const QString path = configsOfCompany(QStringLiteral(KELVO_CONFIGS_XML), QStringLiteral("jx"), m_folder);
    // An empty path means the configuration could not be read or written, or has no company name
    // to replace.
    QVERIFY(!path.isEmpty());
    m_program.start(path);
    // A QVERIFY that fails inside start() returns only from start(), so the failure is asked for
    // here, before the centre is used.
    if (QTest::currentTestFailed())
        return;
    // The trade requests are counted, to see the account asked for again.
    m_program.centre->trade().server().setRecording(true);
    KelvoAnalystUi_MainWindow::TradeHelper::setPluginFolder(QStringLiteral(KELVO_BIN_DIR "/plugins"));
    const KelvoDemo_Accounts accounts(QString(), QString(), false);
    // The ledger keeps the account under this id; differences(), ledgerRecords() and
    // reseedAccount() all ask by it.
    m_uid = accounts.find(KelvoDemo_Accounts::kDemoUser)->uid;
}

// 12.5 becomes "12.50", the text expected in a price cell and the text typybuy() types.
QString LedgerProgramTest::price(double value)
{
    // The centre's merchandise all has prices with two decimals.
    return QString::number(value, 'f', 2);
}

int LedgerProgramTest::columnOf(const QTableWidget* table, const QString& header)
{
    for (int column = 0; column < table->columnCount(); ++column) {
        if (table->horizontalHeaderItem(column) && table->horizontalHeaderItem(column)->text() == header)
            return column;
    }
    return -1;
}

// Reads a table into a map from the id cell's text to the cells under `headers`, in the order of
// `headers`. The ledger's rows have to list their cells in that same order to compare equal.
LedgerProgramTest::Rows LedgerProgramTest::rows(const QTableWidget* table, const QString& idHeader,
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

QWidget* LedgerProgramTest::shown(const char* className)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The QByteArray makes this a comparison of text; two plain char pointers would be
        // compared by address.
        if (window->isVisible() && window->metaObject()->className() == QByteArray(className))
            return window;
    }
    return nullptr;
}

void LedgerProgramTest::clickTab(const QString& title)
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->tabText(i) == title)
            QTest::mouseClick(m_tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, m_tabs->tabBar()->tabRect(i).center());
    }
    // Fails too when no tab has the title, since the loop then clicks nothing.
    QCOMPARE(m_tabs->tabText(m_tabs->currentIndex()), title);
}

// Gives the first holding of the code, or -1. The row is good only until the table is filled or
// sorted again, so it is looked up right before use.
int LedgerProgramTest::rowOfCode(const QString& code) const
{
    const int codes = columnOf(m_ordinary, QStringLiteral("分类码"));
    for (int row = 0; row < m_ordinary->rowCount(); ++row) {
        if (m_ordinary->item(row, codes) && m_ordinary->item(row, codes)->text() == code)
            return row;
    }
    return -1;
}

// Describes each disagreement between the panel and the ledger in a line of text; an empty list
// means they agree. It takes one look without waiting, so expectAgreement() is the one to call
// after an action.
QStringList LedgerProgramTest::differences() const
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
        // The cells follow heldHeaders one for one. The quantity is added by the caller, as its
        // header differs between the two tables, and a value-insured holding is expected with a
        // floating figure of zero.
        const auto cells = [&](double quantity, bool floats) {
            // The floating figure counts whole hundredths of both prices.
            const double markCents = std::round(mark * 100.0);
            const double openedCents = std::round(opened * 100.0);
            // A buy opened at 10.10 and marked at 10.25 gives 1025 - 1010 = 15 hundredths; with a
            // quantity of 20 that is 15 * 20 / 100 = 3.00. The same prices on a sale give -3.00.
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
        // One position can be expected in both tables under the same id: with number 5 and
        // bjnumber 3 at a price of 10.00, the market values are 50 and 30. A quantity of zero
        // expects no row.
        if (number != 0)
            ordinary.insert(id, cells(number, true) << QString::number(number));
        // QString::number() writes the double 3.0 as "3", without decimals.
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
    // Label and figure share one cell, so both are compared. The total is the sum of the two
    // frozen parts: 200 for orders and 300 for holdings expect 500.
    const QStringList funds{QStringLiteral("余额:") + money(account.value(QStringLiteral("price")).toDouble()),
                            QStringLiteral("总冻结:") + money(orderFrozen + positionFrozen),
                            QStringLiteral("委托冻结:") + money(orderFrozen),
                            QStringLiteral("订单冻结:") + money(positionFrozen)};

    QStringList wrong;
    // Goes both ways: the first loop finds rows that are missing or differ, a missing one being
    // shown as empty brackets, and the second finds rows the ledger does not have.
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
    // Each point is a pair of row and column, x being the row, in the order of `funds`: (1, 2) is
    // the third cell of the second row.
    for (const QPoint& cell : {QPoint(0, 0), QPoint(1, 0), QPoint(1, 1), QPoint(1, 2)}) {
        const QTableWidgetItem* item = m_funds->item(cell.x(), cell.y());
        shownFunds << (item ? item->text() : QString());
    }
    if (shownFunds != funds)
        wrong << QStringLiteral("funds: shown [%1], ledger [%2]").arg(shownFunds.join('|'), funds.join('|'));
    return wrong;
}

// Reads both sides afresh at each try, since the window follows the ledger only after a delay. The
// last differences found become the failure's message, with `after` naming the step before them.
void LedgerProgramTest::expectAgreement(const char* after)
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

// Clicks `start`, if given, and works through the dialogs that follow. A step returns false while
// it cannot act yet and is tried again at the next tick; true moves on to the next step. Steps
// should queue their clicks with clickSoon(), so that the timer's slot returns before a dialog's
// loop begins.
void LedgerProgramTest::stepThrough(QWidget* start, const QList<std::function<bool()>>& steps)
{
    int next = 0;
    // Past its patience, what is left open goes: the loops the dialogs run
    // end, the wait below with them, and the program can end.
    const auto leave = [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->isModal())
                window->close();
        }
    };
    // Counts from before the click: if that click blocks in a dialog's loop, the wait below has
    // not begun, and only this clock can end it.
    QElapsedTimer waited;
    waited.start();
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
        if (next < steps.size() && steps.at(next)())
            ++next;
        else if (next < steps.size() && waited.elapsed() > kKelvoTestPatienceMs)
            leave();
    });
    // Has to run before the click, which may not return until the dialogs it opened are closed.
    probe.start(50);
    if (start)
        QTest::mouseClick(start, Qt::LeftButton);
    const bool done = QTest::qWaitFor([&] { return next == steps.size(); }, kKelvoTestPatienceMs);
    if (!done)
        leave();
    QVERIFY2(done, qPrintable(QStringLiteral("stopped before step %1").arg(next)));
    // The last step reports done when its click is queued, so its dialog may still be open here.
    QVERIFY(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, kKelvoTestPatienceMs));
}

QPushButton* LedgerProgramTest::tradeButton(KelvoAnalystUi_MainWindow* window) const
{
    for (QPushButton* each : window->findChildren<QPushButton*>()) {
        if (each->isVisible() && each->property("func").toInt() == FUNC_TRADE)
            return each;
    }
    return nullptr;
}

// A snapshot of one of the account's arrays, such as "positionlist", by record id. A name the
// account does not have gives an empty map.
QMap<int, QJsonObject> LedgerProgramTest::ledgerRecords(const QString& list) const
{
    QMap<int, QJsonObject> found;
    for (const QJsonValue& value : m_program.centre->ledger().userInfo(m_uid).value(list).toArray())
        found.insert(value.toObject().value(QStringLiteral("id")).toInt(), value.toObject());
    return found;
}

// `before` is an earlier ledgerRecords() of the same list. With ids 1 and 2 before and 2 and 5
// now, only 5 is returned; a record changed under its old id is not reported.
QList<QJsonObject> LedgerProgramTest::addedRecords(const QString& list, const QMap<int, QJsonObject>& before) const
{
    QList<QJsonObject> added;
    const QMap<int, QJsonObject> now = ledgerRecords(list);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (!before.contains(it.key()))
            added << it.value();
    }
    return added;
}

// Queues the click for the event loop, so the caller returns before any dialog it opens. With the
// button as context, the click is dropped if the button is destroyed first; a null button is
// ignored, so a findChild() result can be passed as it is.
void LedgerProgramTest::clickSoon(QAbstractButton* button)
{
    if (!button)
        return;
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

// Null as well when another modal window, such as a message box, is the active one, so a waiting
// step just tries again.
QWidget* LedgerProgramTest::modal(const char* objectName)
{
    QWidget* widget = QApplication::activeModalWidget();
    return widget && widget->isVisible() && widget->objectName() == QLatin1String(objectName) ? widget : nullptr;
}

// Fits stepThrough() as a step: false until the dialog is up and its button enabled, true once the
// click is queued.
bool LedgerProgramTest::agreeToTheContract()
{
    QWidget* contract = modal("QPeltClient_IndentureDialog");
    auto* agree = contract ? contract->findChild<QPushButton*>(QStringLiteral("pushButton")) : nullptr;
    if (!agree || !agree->isEnabled())
        return false;
    clickSoon(agree);
    return true;
}

QPushButton* LedgerProgramTest::closingSide(QWidget* dialog)
{
    for (const char* side : {"m_buyPushButton", "m_sellPushButton"}) {
        auto* press = dialog->findChild<QPushButton*>(QLatin1String(side));
        // isHidden() asks for the button's own state, so a button not hidden itself counts even
        // while its dialog is not on screen.
        if (press && !press->isHidden())
            return press;
    }
    return nullptr;
}

QObject* LedgerProgramTest::tradeSession() const
{
    QList<QObject*> objects = m_panel->findChildren<QObject*>();
    // findChildren() lists only descendants, so the panel itself is added.
    objects << m_panel;
    for (QObject* each : qAsConst(objects)) {
        if (each->metaObject()->className() == QByteArray("QKelvoTrade"))
            return each;
    }
    return nullptr;
}

// Must succeed before any helper that uses m_panel or the tables. The prices are held before the
// first comparison, as a moving quote could make the two sides differ.
void LedgerProgramTest::openPanel(KelvoAnalystUi_MainWindow* window)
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
    // Waits for the platform window and not just the widget, because openBatchCloseOut() sends its
    // mouse events there.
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
            // Held at whole hundredths, to match the two decimals shown: at 12.3456 a quantity of
            // 100 would be worth 1234.56, but 1235.00 by the shown 12.35.
            m_program.centre->holdPrice(commodity.code, std::round(now * 100.0) / 100.0);
        }
    }
    QVERIFY(
        QTest::qWaitFor([&] { return m_ordinary->rowCount() > 0 && m_orders->rowCount() > 0; }, kKelvoTestPatienceMs));
    expectAgreement("the login");
}

// Gives the demo user a newly made demo account, dated by the centre's clock in seconds and priced
// at the ledger's present prices.
void LedgerProgramTest::reseedAccount()
{
    // The merchandise ids as the centre numbers them: in market order from 1.
    QHash<QString, qint32> ids;
    for (const KelvoDemo_Market::Market& market : KelvoDemo_Market::markets()) {
        for (const KelvoDemo_Market::Commodity& commodity : market.commodities)
            ids.insert(commodity.code, ids.size() + 1);
    }
    KelvoDemo_Ledger& ledger = m_program.centre->ledger();
    ledger.setAccount(m_uid,
                      KelvoDemo_Ledger::demoAccount(
                          KelvoDemo_Centre::nowMsecs() / 1000,
                          [&ledger](const QString& code) { return ledger.price(code); },
                          [&ids](const QString& code) { return ids.value(code); }));
}

// Returns false when the patience runs out but does not fail the test, so the caller has to check
// the result. `matches` may be called many times for one position.
bool LedgerProgramTest::ledgerHolds(const QString& code, const std::function<bool(const QJsonObject&)>& matches) const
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

// Sums over all connections, so a request made after a reconnect counts too. Compare the number
// before and after an action; the counting relies on the recording switched on in startCentre().
int LedgerProgramTest::accountLoads()
{
    KelvoTest_TradeServer& server = m_program.centre->trade();
    int loads = 0;
    for (int connection = 0; connection < server.server().connectionCount(); ++connection)
        loads += server.count(connection, QStringLiteral("load_userinfo"));
    return loads;
}

void LedgerProgramTest::setAnswerBound(int ms)
{
    QObject* session = tradeSession();
    QVERIFY(session);
    // Called by name through the meta-object, so the session's class need not be known here; an
    // unknown method makes invokeMethod() return false and fails the test.
    QVERIFY(QMetaObject::invokeMethod(session, "setAnswerBoundMs", Q_ARG(int, ms)));
}

// `from` is a connection's index. Taken from the connection count before an action, say 2, it
// leaves out connections 0 and 1 and looks only at those made since.
bool LedgerProgramTest::accountAskedSince(int from) const
{
    KelvoTest_TradeServer& server = m_program.centre->trade();
    for (int connection = from; connection < server.server().connectionCount(); ++connection) {
        if (server.accountOf(connection) == m_uid && server.count(connection, QStringLiteral("load_userinfo")) > 0)
            return true;
    }
    return false;
}

bool LedgerProgramTest::accountAskedOnConnectionFrom(int from) const
{
    return QTest::qWaitFor([&] { return accountAskedSince(from); }, kKelvoTestPatienceMs);
}

// The timer starts before the menu is opened, as the dialog's loop may run inside that call. It
// lives only as long as this call, so `act` runs only if the dialog comes up within it.
void LedgerProgramTest::inBatchCloseOut(KelvoAnalystUi_MainWindow* window, const QString& code,
                                        const std::function<void(QWidget* dialog)>& act)
{
    QTimer driver;
    connect(&driver, &QTimer::timeout, [&] {
        QWidget* dialog = modal("QPeltClient_BatCloseOutWindow");
        if (!dialog)
            return;
        // Stopped first, so that `act` is not called a second time for the same dialog.
        driver.stop();
        act(dialog);
    });
    driver.start(20);
    openBatchCloseOut(window, code);
}

void LedgerProgramTest::openBatchCloseOut(KelvoAnalystUi_MainWindow* window, const QString& code)
{
    clickTab(QStringLiteral("未保价订单"));
    const int row = rowOfCode(code);
    QVERIFY(row >= 0);
    // Set up before the right click, since the menu may run its own loop until an entry is chosen.
    // The first entry is the one taken.
    KelvoTest_MenuWatch::whenOpens(window, [](QMenu* menu) {
        menu->setActiveAction(menu->actions().value(0));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QRect cell
        = m_ordinary->visualItemRect(m_ordinary->item(row, columnOf(m_ordinary, QStringLiteral("分类码"))));
    // The cell's rectangle is in the viewport's coordinates, while the events below go to the
    // whole window.
    const QPoint at = m_ordinary->viewport()->mapTo(window, cell.center());
    QTest::mousePress(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
}

QString LedgerProgramTest::commodityName(const QString& code)
{
    for (const KelvoDemo_Market::Market& market : KelvoDemo_Market::markets()) {
        for (const KelvoDemo_Market::Commodity& commodity : market.commodities) {
            if (commodity.code == code)
                return commodity.name;
        }
    }
    return QString();
}

// Presses buy only if the boxes really hold what was typed; a value the boxes refuse leaves the
// dialog untouched by the click, and the caller sees no order.
void LedgerProgramTest::typeBuy(QWidget* dialog, double at, int quantity)
{
    auto* sync = dialog->findChild<QCheckBox*>(QStringLiteral("m_synCheckBox"));
    // Clicks near the left edge, on the box itself: a check box wider than its label does not
    // react to a click beyond the text.
    if (sync->isChecked())
        QTest::mouseClick(sync, Qt::LeftButton, Qt::NoModifier, QPoint(4, sync->height() / 2));
    auto* priceBox = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("m_buyPriceDoubleSpinBox"));
    auto* numberBox = dialog->findChild<QSpinBox*>(QStringLiteral("m_buyNumberSpinBox"));
    // With everything selected, the typed text replaces the old value instead of being added to
    // it.
    priceBox->selectAll();
    QTest::keyClicks(priceBox, price(at));
    numberBox->selectAll();
    QTest::keyClicks(numberBox, QString::number(quantity));
    if (sync->isChecked() || priceBox->value() != price(at).toDouble() || numberBox->value() != quantity)
        return;
    clickSoon(dialog->findChild<QPushButton*>(QStringLiteral("m_buyPushButton")));
}

// Logs in, opens the panel, runs `act` and saves a picture of the window under the application's
// name and `picture`. The picture is taken before runAsDemoUser() closes the window, and also when
// openPanel() has failed.
void LedgerProgramTest::actWithTheBoxesRecorded(const std::function<void(KelvoAnalystUi_MainWindow*)>& act,
                                                const QString& picture, int timeoutMs)
{
    KelvoTest_MessageBoxRecorder boxes(true);
    // Points to a local object, so m_boxes may be used only during this run and is cleared at its
    // end.
    m_boxes = &boxes;
    DemoProgram::runAsDemoUser(
        [this, &act, &picture](KelvoAnalystUi_MainWindow* window) {
            openPanel(window);
            if (!QTest::currentTestFailed())
                act(window);
            window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/") + QCoreApplication::applicationName()
                                + QLatin1Char('-') + picture + QStringLiteral(".png"));
        },
        timeoutMs);
    m_boxes = nullptr;
}
