/*
 * Drives the batch close-out window against a test trade server and checks what it lists, sends
 * and shows. Most cases fill the global positionList, priceMap and merpMap, open the window with
 * setCloseInfo() and press its Btn_AllEqOder button. The requests then reach the server, whose
 * answers come back to the table by clidoid, which is the position's id. Position data must be in
 * place before setCloseInfo(), and a login replaces positionList and merpMap, so local changes to
 * either come after it. The last case starts from a holdings table and reaches the same window
 * through a right-click.
 */
#include "HoldWindowFixture.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTest_MenuWatch.h"
#include "QPeltClient_BatCloseOutWindow.h"
#include "QPeltClient_ValueInsuredPositionWindow.h"
#include "QTradeHoldWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// The message for a press with no row ticked. Several cases look for its absence, which shows that
// the press took another path.
const QString kNoneTicked = QStringLiteral("请选择您需要平仓的订单！");

} // namespace

// The batch close-out: which positions it lists, the closing price, the
// close orders one press sends and the results it shows per row; and the
// holdings tables' right-click menu that opens it.
class tst_BatCloseOut : public QObject
{
    Q_OBJECT

private slots:
    void listing_data();
    void listing();
    void closingPrice_data();
    void closingPrice();
    void pressSendsOneCloseOrderPerTickedRow_data();
    void pressSendsOneCloseOrderPerTickedRow();
    void resultsFindTheirRows();
    void resultTexts_data();
    void resultTexts();
    void noTickedRow();
    void secondPressSendsWhatDidNotClose_data();
    void secondPressSendsWhatDidNotClose();
    void forbiddenAccount();
    void noQuoteSendsNothing();
    void rightClickMenu_data();
    void rightClickMenu();

private:
    // These helpers are not slots, so QtTest does not run them as cases. A slot ending in _data
    // supplies the rows for the slot named before the suffix.
    static QStringList column(const QPeltClient_BatCloseOutWindow& window, int column);
    static void untick(QPeltClient_BatCloseOutWindow& window, int row);
    // Each row's tick: "ticked", "unticked", "sending" (ticked, disabled)
    // or "closed" (unticked, disabled).
    static QStringList ticks(const QPeltClient_BatCloseOutWindow& window);
    static void quote(const QString& code, float bid, float offer);
    // A logged-in session whose account holds positions (see positions()).
    static bool logIn(HoldWindowFixture& f);
    static QList<CPositionsDTO> positions();
    // The add_order requests the server got.
    static QList<QJsonObject> closeOrders(const HoldWindowFixture& f);
};

// The ids and quantities here are repeated as literals throughout the cases, so a change here must
// be carried there. Position 12 holds both kinds of quantity and counts as an ordinary one of 2,
// while 13 has an ordinary quantity of 0 and is listed only in mode 1.
QList<CPositionsDTO> tst_BatCloseOut::positions()
{
    // AG01: two buys (one also value-insured), one buy held only
    // value-insured, one sell; CU02: one buy.
    QList<CPositionsDTO> list{HoldWindowFixture::position(11, 3), HoldWindowFixture::position(12, 2, 1.5),
                              HoldWindowFixture::position(13, 0, 2.5), HoldWindowFixture::position(14, 4),
                              HoldWindowFixture::position(15, 6, 0, "CU02")};
    // Position 14 becomes the one sell; the rest stay buys.
    list[3].Isbuy = false;
    // Three decimals, so that a price column at two decimals has something to round: 10.456 must
    // show as 10.46.
    list[1].price = 10.456;
    // The last digit of the id becomes the day, so 11 gets 2024-03-01 and 12 gets 2024-03-02. Rows
    // can then be told apart by their time as well.
    for (CPositionsDTO& p : list)
        p.time = QStringLiteral("2024-03-0%1 10:00:00").arg(p.id % 10);
    return list;
}

QStringList tst_BatCloseOut::column(const QPeltClient_BatCloseOutWindow& window, int column)
{
    QStringList texts;
    for (int row = 0; row < window.table()->rowCount(); ++row) {
        const QTableWidgetItem* item = window.table()->item(row, column);
        texts << (item ? item->text() : QStringLiteral("<none>"));
    }
    return texts;
}

// The tick box is the cell widget of column 0, the same column whose item carries the id. A failed
// QVERIFY leaves only this helper: the failure is recorded, but the calling case runs on.
void tst_BatCloseOut::untick(QPeltClient_BatCloseOutWindow& window, int row)
{
    QCheckBox* tick = qobject_cast<QCheckBox*>(window.table()->cellWidget(row, 0));
    QVERIFY(tick);
    tick->setChecked(false);
}

// Enabled and checked are read together because they mean different things here: a disabled box is
// still checked while its order is under way and unchecked once the position has closed.
QStringList tst_BatCloseOut::ticks(const QPeltClient_BatCloseOutWindow& window)
{
    QStringList states;
    for (int row = 0; row < window.table()->rowCount(); ++row) {
        const QCheckBox* tick = qobject_cast<QCheckBox*>(window.table()->cellWidget(row, 0));
        if (!tick)
            states << QStringLiteral("<none>");
        else if (tick->isEnabled())
            states << (tick->isChecked() ? QStringLiteral("ticked") : QStringLiteral("unticked"));
        else
            states << (tick->isChecked() ? QStringLiteral("sending") : QStringLiteral("closed"));
    }
    return states;
}

// The bid goes to the first level of levelsA and the offer to the first level of levelsB. An
// existing record is changed in place, so its other fields keep their values. Nothing is signalled
// from here, so an open window needs emitListSignals() to see the change.
void tst_BatCloseOut::quote(const QString& code, float bid, float offer)
{
    // Indexing inserts a null pointer for an unknown code. Taking it by reference lets the reset
    // below fill the map's own entry.
    QSharedPointer<tPriceDataT>& record = priceMap[code];
    if (!record)
        record.reset(new tPriceDataT);
    record->levelsA[0].price = bid;
    record->levelsB[0].price = offer;
}

// Puts the positions into the server's load_userinfo answer, so that they reach the client by the
// same path as an account's real holdings. Returns false if the login fails or the loaded list is
// not the expected size; callers must check it before they go on.
bool tst_BatCloseOut::logIn(HoldWindowFixture& f)
{
    QJsonArray list;
    for (const CPositionsDTO& p : positions()) {
        list.append(QJsonObject{{"id", p.id}, {"Isbuy", p.Isbuy}, {"mmcode", p.mmcode}, {"price", p.price},
                                {"number", p.number}, {"bjnumber", p.bjnumber}, {"time", p.time},
                                {"commodity", p.commodity}});
    }
    f.server.setAnswer("load_userinfo", QJsonObject{{"user", HoldWindowFixture::kUid}, {"positionlist", list}});
    // Accepts each close order with result 1 and echoes its clidoid, without which the window
    // could not tell which row the answer belongs to. For other commands it returns false,
    // load_userinfo among them, whose answer is set above.
    f.server.setHandler([](int, const KelvoTest_TradeServer::Request& request, QJsonObject* para) {
        if (request.bc != QLatin1String("add_order"))
            return false;
        *para = QJsonObject{{"result", 1}, {"clidoid", request.para.value("clidoid")}};
        return true;
    });
    if (!f.loginAndLoad())
        return false;
    // The login replaced the merchandise: give prices two decimals.
    merpMap["AG01"].mpprecision = 2;
    merpMap["CU02"].mpprecision = 2;
    // Five is the length of positions(); a position added there must be counted here.
    return positionList.size() == 5;
}

// Keeps the order of the server's request list, so callers can compare the orders with the table's
// rows one by one.
QList<QJsonObject> tst_BatCloseOut::closeOrders(const HoldWindowFixture& f)
{
    QList<QJsonObject> orders;
    for (const KelvoTest_TradeServer::Request& request : f.server.requests(0)) {
        if (request.bc == QLatin1String("add_order"))
            orders << request.para;
    }
    return orders;
}

// The ids show how mode splits the buys: 11 and 12 in mode 0, 13 in mode 1. Position 12 must not
// appear in mode 1, although it has a value-insured quantity of 1.5.
void tst_BatCloseOut::listing_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("quantities");
    QTest::newRow("buys, ordinary") << "AG01" << "买" << 0 << QStringList{"11", "12"} << QStringList{"3", "2"};
    QTest::newRow("buys, value-insured only") << "AG01" << "买" << 1 << QStringList{"13"} << QStringList{"2.5"};
    QTest::newRow("sells") << "AG01" << "卖" << 0 << QStringList{"14"} << QStringList{"4"};
    QTest::newRow("an empty side is a sell") << "AG01" << "" << 0 << QStringList{"14"} << QStringList{"4"};
    QTest::newRow("other code") << "CU02" << "买" << 0 << QStringList{"15"} << QStringList{"6"};
    QTest::newRow("untradeable code: no rows") << "ZN99" << "买" << 0 << QStringList{} << QStringList{};
}

// Needs no login, since the window lists from positionList, which is filled directly. Columns 0 to
// 6 are read as id, commodity name, quantity, side, price, time and result.
void tst_BatCloseOut::listing()
{
    QFETCH(QString, code);
    QFETCH(QString, side);
    QFETCH(int, mode);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, quantities);
    HoldWindowFixture f;
    positionList = positions();
    CPositionsDTO stray = HoldWindowFixture::position(16, 1, 0, "ZN99");
    // Without a held ZN99 position, the case for the untradeable code would pass merely because
    // there was nothing to list.
    positionList << stray;
    QPeltClient_BatCloseOutWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("批量平仓"));
    // The title strip says it too.
    const QWidget* strip = window.findChild<QWidget*>("widget");
    QVERIFY(strip);
    const QList<QLabel*> stripLabels = strip->findChildren<QLabel*>();
    QCOMPARE(stripLabels.size(), 1);
    QCOMPARE(stripLabels.at(0)->text(), QStringLiteral("批量平仓"));
    window.setCloseInfo(code, side, mode);
    QCOMPARE(column(window, 0), ids);
    QCOMPARE(column(window, 2), quantities);
    for (int row = 0; row < ids.size(); ++row) {
        // A new listing starts with its rows ticked and their results empty, so one press closes
        // the lot unless the user unticks something.
        QCheckBox* tick = qobject_cast<QCheckBox*>(window.table()->cellWidget(row, 0));
        QVERIFY(tick && tick->isChecked());
        QCOMPARE(window.table()->item(row, 3)->text(), side == "买" ? QStringLiteral("买") : QStringLiteral("卖"));
        QCOMPARE(window.table()->item(row, 6)->text(), QString());
    }
    // The remaining columns are compared for one listing only. Position 12's price of 10.456 must
    // be rounded to 10.46, and 10 must be padded to 10.00.
    if (code == "AG01" && mode == 0 && side == "买") {
        QCOMPARE(column(window, 1), (QStringList{"白银", "白银"}));
        QCOMPARE(column(window, 4), (QStringList{"10.00", "10.46"}));
        QCOMPARE(column(window, 5), (QStringList{"2024-03-01 10:00:00", "2024-03-02 10:00:00"}));
        QCOMPARE(window.table()->columnWidth(5), 150);
    }
}

void tst_BatCloseOut::closingPrice_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("precision");
    QTest::addColumn<float>("bid");
    QTest::addColumn<float>("offer");
    QTest::addColumn<QString>("label");
    QTest::newRow("buys sell at the bid") << "买" << 2 << 10.25f << 10.75f << "10.25";
    QTest::newRow("sells buy at the offer") << "卖" << 2 << 10.25f << 10.75f << "10.75";
    QTest::newRow("rounded to the commodity's precision") << "买" << 1 << 10.25f << 10.75f << "10.3";
    QTest::newRow("whole prices") << "卖" << 0 << 10.25f << 10.75f << "11";
    QTest::newRow("seven digits written whole") << "买" << 2 << 60000.55f << 60001.f << "60000.55";
}

// Looks at the price label at three moments: with no quote, in a window opened after a quote, and
// after a quote that changes under an open window.
void tst_BatCloseOut::closingPrice()
{
    QFETCH(QString, side);
    QFETCH(int, precision);
    QFETCH(float, bid);
    QFETCH(float, offer);
    QFETCH(QString, label);
    HoldWindowFixture f;
    merpMap["AG01"].mpprecision = precision;
    positionList = positions();
    QPeltClient_BatCloseOutWindow window;
    window.setCloseInfo("AG01", "卖", 0);
    // No price before the commodity's first quote.
    QCOMPARE(window.findChild<QLabel*>("Label_EqOderBuy")->text(), QString("--"));
    quote("AG01", bid, offer);
    // A second window, so that the price is checked as setCloseInfo() first shows it and not as a
    // later update.
    QPeltClient_BatCloseOutWindow priced;
    priced.setCloseInfo("AG01", side, 0);
    QCOMPARE(priced.findChild<QLabel*>("Label_EqOderBuy")->text(), label);
    // The label follows the session's quotes.
    quote("AG01", 20.f, 21.f);
    // Changing priceMap alone notifies nobody. This call raises the session's signals, upon which
    // the label must move to 20 for a buy or 21 for a sell, still at the commodity's precision.
    f.session()->emitListSignals();
    QCOMPARE(priced.findChild<QLabel*>("Label_EqOderBuy")->text(),
             QString::number(side == "买" ? 20.0 : 21.0, 'f', precision));
}

// An unticked value of -1 leaves the rows as they are. The price is the side of the quote that the
// closing order trades against: 10.25 for held buys and 10.75 for held sells.
void tst_BatCloseOut::pressSendsOneCloseOrderPerTickedRow_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("unticked");
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<QList<double>>("numbers");
    QTest::addColumn<double>("price");
    QTest::newRow("two buys") << "买" << 0 << -1 << QList<int>{11, 12} << QList<double>{3, 2} << 10.25;
    QTest::newRow("one unticked") << "买" << 0 << 0 << QList<int>{12} << QList<double>{2} << 10.25;
    QTest::newRow("a sell buys back") << "卖" << 0 << -1 << QList<int>{14} << QList<double>{4} << 10.75;
    QTest::newRow("value-insured: its own fractional quantity")
        << "买" << 1 << -1 << QList<int>{13} << QList<double>{2.5} << 10.25;
}

// Follows a press all the way: the requests on the server, their fields, then the answers shown in
// the rows.
void tst_BatCloseOut::pressSendsOneCloseOrderPerTickedRow()
{
    QFETCH(QString, side);
    QFETCH(int, mode);
    QFETCH(int, unticked);
    QFETCH(QList<int>, sent);
    QFETCH(QList<double>, numbers);
    QFETCH(double, price);
    HoldWindowFixture f;
    QVERIFY(logIn(f));
    quote("AG01", 10.25f, 10.75f);
    QPeltClient_BatCloseOutWindow window;
    window.setCloseInfo("AG01", side, mode);
    if (unticked >= 0)
        untick(window, unticked);
    window.findChild<QPushButton*>("Btn_AllEqOder")->click();
    // Waits for the expected number of orders before reading them. The exact comparison of sizes
    // that follows catches an extra order already received.
    QVERIFY(f.server.waitForCommand(0, "add_order", sent.size()));
    const QList<QJsonObject> orders = closeOrders(f);
    QCOMPARE(orders.size(), sent.size());
    for (int i = 0; i < orders.size(); ++i) {
        const QJsonObject& order = orders.at(i);
        QCOMPARE(order.value("posid").toInt(), sent.at(i));
        // The position id travels twice, as the number posid and as the text clidoid. The server
        // echoes the latter, so it must be unique among the rows for an answer to find its place.
        QCOMPARE(order.value("clidoid").toString(), QString::number(sent.at(i)));
        QCOMPARE(order.value("mmcode").toString(), QStringLiteral("AG01"));
        // Closing takes the opposite side: a held buy sends 0 and a held sell sends 1.
        QCOMPARE(order.value("Isbuy").toInt(), side == "买" ? 0 : 1);
        QCOMPARE(order.value("number").toDouble(), numbers.at(i));
        QCOMPARE(order.value("price").toDouble(), price);
        QCOMPARE(order.value("doadverse").toInt(), 1);
        QCOMPARE(order.value("modetype").toInt(), 1);
        QCOMPARE(order.value("makertype").toInt(), 0);
        QCOMPARE(order.value("matchid").toInt(), -1);
        // A value-insured close-out differs from an ordinary one here, with 2 in place of 0. Its
        // number is the fractional quantity, 2.5 for position 13.
        QCOMPARE(order.value("address").toInt(), mode == 1 ? 2 : 0);
        QCOMPARE(order.value("commodity").toInt(), 5);
        QCOMPARE(order.value("user").toInt(), int(HoldWindowFixture::kUid));
    }
    // Sent rows say so, then their results arrive by clidoid.
    QVERIFY(kelvoTestWaitFor([&] { return column(window, 6).count(QStringLiteral("下单成功")) == sent.size(); },
                             kKelvoTestPatienceMs));
    if (unticked >= 0)
        QCOMPARE(column(window, 6).value(unticked), QString());
    QVERIFY(!f.messages().contains(kNoneTicked));
}

// Answers must be matched by clidoid and not by the order in which they arrive. The login is the
// plain loginAndLoad(), so logIn()'s handler does not accept the orders and the pushes below
// decide the texts.
void tst_BatCloseOut::resultsFindTheirRows()
{
    HoldWindowFixture f;
    QVERIFY(f.loginAndLoad());
    // Set after the login, because loading the account fills positionList anew.
    positionList = positions();
    quote("AG01", 10.25f, 10.75f);
    QPeltClient_BatCloseOutWindow window;
    window.setCloseInfo("AG01", "买", 0);
    window.findChild<QPushButton*>("Btn_AllEqOder")->click();
    // Compared straight after click(), with no event loop in between, so the press itself must
    // write this text before it returns.
    QCOMPARE(column(window, 6), (QStringList{"正在平仓...", "正在平仓..."}));
    QVERIFY(f.server.waitForCommand(0, "add_order", 2));
    // Replies in reverse order; one of an order from elsewhere.
    f.server.push(0, "add_order", QJsonObject{{"result", 3}, {"clidoid", "12"}});
    // No row has the id 99, so this success must leave the table as it is. It stands between the
    // other two so that it arrives while row 11 is still waiting.
    f.server.push(0, "add_order", QJsonObject{{"result", 1}, {"clidoid", "99"}});
    f.server.push(0, "add_order", QJsonObject{{"result", 1}, {"clidoid", "11"}});
    QVERIFY(kelvoTestWaitFor(
        [&] {
            return column(window, 6) == QStringList({"下单成功", "用户余额不足"});
        },
        kKelvoTestPatienceMs));
    // The closed row is unticked and disabled; the refused one may go again.
    QCOMPARE(ticks(window), (QStringList{"closed", "ticked"}));
}

// Codes without a text of their own, including 0 and negative ones, must show their number, so
// that an unexpected answer can still be reported. 40 and 41 share one text.
void tst_BatCloseOut::resultTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << "下单成功";
    QTest::newRow("4") << 4 << "商品数量不足";
    QTest::newRow("27") << 27 << "摘牌不成功，下单手数为小于1";
    QTest::newRow("40") << 40 << "该商品禁止交易";
    QTest::newRow("41") << 41 << "该商品禁止交易";
    QTest::newRow("51") << 51 << "当前价格变化超出提交委托允许价格变化";
    QTest::newRow("0") << 0 << "未解析编码: 0";
    QTest::newRow("24") << 24 << "未解析编码: 24";
    QTest::newRow("56") << 56 << "未解析编码: 56";
    QTest::newRow("negative") << -7 << "未解析编码: -7";
}

void tst_BatCloseOut::resultTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(QPeltClient_BatCloseOutWindow::resultText(code), text);
}

// The message depends on whether this window has already sent something, so the case goes through
// one window in steps and then opens a fresh one. messages() accumulates, which is why the
// expected list grows from one entry to two.
void tst_BatCloseOut::noTickedRow()
{
    HoldWindowFixture f;
    QVERIFY(f.loginAndLoad());
    positionList = positions();
    quote("AG01", 10.25f, 10.75f);
    QPeltClient_BatCloseOutWindow window;
    window.setCloseInfo("AG01", "卖", 0);
    untick(window, 0);
    QPushButton* press = window.findChild<QPushButton*>("Btn_AllEqOder");
    press->click();
    // In the program's own box, over the window (the host shows what the
    // session says over the window in use).
    QCOMPARE(f.messages(), QStringList{kNoneTicked});
    // Once an order went out, a press with nothing ticked says nothing.
    QCheckBox* tick = qobject_cast<QCheckBox*>(window.table()->cellWidget(0, 0));
    // The listing has a single row, position 14. Ticking it again lets the next press send an
    // order, which is what silences the later press.
    tick->setChecked(true);
    press->click();
    // setChecked() works from code even on a disabled box, so the row can be unticked while its
    // order is still under way.
    tick->setChecked(false);
    press->click();
    QCOMPARE(f.messages(), QStringList{kNoneTicked});
    // An empty listing leaves only the box.
    QPeltClient_BatCloseOutWindow empty;
    empty.setCloseInfo("ZN99", "买", 0);
    empty.findChild<QPushButton*>("Btn_AllEqOder")->click();
    QCOMPARE(f.messages(), QStringList({kNoneTicked, kNoneTicked}));
}

// A refused value of 0 matches no position, so both orders succeed. With 12, row 11 closes and row
// 12 gets result 4, after which only 12 may go again.
void tst_BatCloseOut::secondPressSendsWhatDidNotClose_data()
{
    QTest::addColumn<int>("refused");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QStringList>("ticksAfter");
    QTest::addColumn<QList<int>>("sentAgain");
    QTest::newRow("both closed: nothing goes again")
        << 0 << QStringList{"下单成功", "下单成功"} << QStringList{"closed", "closed"} << QList<int>{};
    QTest::newRow("a refused row goes again, alone")
        << 12 << QStringList{"下单成功", "商品数量不足"} << QStringList{"closed", "ticked"} << QList<int>{12};
}

// Presses three times: to send, again while the orders are under way, and once more after the
// answers. The posids the server has received at the end show which of the presses sent anything.
void tst_BatCloseOut::secondPressSendsWhatDidNotClose()
{
    QFETCH(int, refused);
    QFETCH(QStringList, results);
    QFETCH(QStringList, ticksAfter);
    QFETCH(QList<int>, sentAgain);
    HoldWindowFixture f;
    QVERIFY(logIn(f));
    // Replaces the handler that logIn() installed, so it must come after that call. The clidoid
    // decides the answer: 4 for the refused position and 1 for the other.
    f.server.setHandler([refused](int, const KelvoTest_TradeServer::Request& request, QJsonObject* para) {
        if (request.bc != QLatin1String("add_order"))
            return false;
        const QString clidoid = request.para.value("clidoid").toString();
        *para = QJsonObject{{"result", clidoid == QString::number(refused) ? 4 : 1}, {"clidoid", clidoid}};
        return true;
    });
    quote("AG01", 10.25f, 10.75f);
    QPeltClient_BatCloseOutWindow window;
    window.setCloseInfo("AG01", "买", 0);
    QPushButton* press = window.findChild<QPushButton*>("Btn_AllEqOder");
    press->click();
    // While the orders are on their way their rows cannot be sent again.
    QCOMPARE(ticks(window), (QStringList{"sending", "sending"}));
    // Follows the first press without letting events run, so no answer can have arrived. If this
    // press sent anything, 11 and 12 would turn up twice in the list checked at the end.
    press->click();
    QVERIFY(kelvoTestWaitFor([&] { return column(window, 6) == results; }, kKelvoTestPatienceMs));
    QCOMPARE(ticks(window), ticksAfter);
    press->click();
    // A request sent after the press arrives after whatever the press sent;
    // a listing query, since every order answer asks for the account again.
    const int queries = f.server.count(0, "select_dorder_buy");
    f.session()->orderSelect(QStringLiteral("select_dorder_buy"), QStringLiteral("AG01"), 0);
    QVERIFY(f.server.waitForCommand(0, "select_dorder_buy", queries + 1));
    QList<int> posids;
    for (const QJsonObject& order : closeOrders(f))
        posids << order.value("posid").toInt();
    // Compares the whole history and not just the last press: 11, 12 when both closed, and 11, 12,
    // 12 when 12 was refused.
    QCOMPARE(posids, QList<int>({11, 12}) + sentAgain);
    QVERIFY(!f.messages().contains(kNoneTicked));
}

// The account's state must be checked before the ticks. Both rows are unticked on purpose: a press
// that got as far as the ticks would add kNoneTicked, and one that went on to send would write
// into the result column.
void tst_BatCloseOut::forbiddenAccount()
{
    HoldWindowFixture f;
    positionList = positions();
    quote("AG01", 10.25f, 10.75f);
    f.session()->accountState = 2;
    QPeltClient_BatCloseOutWindow window;
    window.setCloseInfo("AG01", "买", 0);
    untick(window, 0);
    untick(window, 1);
    window.findChild<QPushButton*>("Btn_AllEqOder")->click();
    QVERIFY(!f.messages().contains(kNoneTicked));
    QCOMPARE(column(window, 6), (QStringList{"", ""}));
}

// The rows stay ticked, so the missing price is what has to stop the press. The user is told, and
// no row may be left showing an order under way.
void tst_BatCloseOut::noQuoteSendsNothing()
{
    HoldWindowFixture f;
    QVERIFY(logIn(f));
    priceMap.remove("AG01");
    QPeltClient_BatCloseOutWindow window;
    window.setCloseInfo("AG01", "买", 0);
    window.findChild<QPushButton*>("Btn_AllEqOder")->click();
    QCOMPARE(f.messages(), QStringList{"暂无行情，不能平仓"});
    QCOMPARE(column(window, 6), (QStringList{"", ""}));
    // Nothing can be waited for when nothing should come, so a fixed time is allowed for a stray
    // order to reach the server.
    QTest::qWait(200);
    QCOMPARE(f.server.count(0, "add_order"), 0);
    // A quote of zero is no quote either.
    quote("AG01", 0.f, 0.f);
    window.findChild<QPushButton*>("Btn_AllEqOder")->click();
    QCOMPARE(f.messages().size(), 2);
}

// The menu needs a right press, a company that has it, and OtherFun other than 1. The last row
// differs from an offering one in OtherFun, and the left-press row only in the button.
void tst_BatCloseOut::rightClickMenu_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("otherFun");
    QTest::addColumn<bool>("valueInsured");
    QTest::addColumn<bool>("rightButton");
    QTest::addColumn<bool>("offered");
    QTest::newRow("jx, right press") << "jx" << "0" << false << true << true;
    QTest::newRow("qz, value-insured table") << "qz" << "0" << true << true << true;
    QTest::newRow("jx, left press") << "jx" << "0" << false << false << false;
    QTest::newRow("wd") << "wd" << "0" << false << true << false;
    QTest::newRow("jx with OtherFun 1") << "jx" << "1" << true << true << false;
}

// Goes from a real mouse press on a holdings row to the dialog. The row clicked decides what is
// listed, so the dialog must hold the clicked position's side and kind.
void tst_BatCloseOut::rightClickMenu()
{
    QFETCH(QString, company);
    QFETCH(QString, otherFun);
    QFETCH(bool, valueInsured);
    QFETCH(bool, rightButton);
    QFETCH(bool, offered);
    KelvoTest_TradeConfig::Options options;
    options.companyName = company;
    options.otherFun = otherFun;
    HoldWindowFixture f(options);
    std::unique_ptr<KelvoTrade_HoldTable> window;
    if (valueInsured)
        window = f.window<QPeltClient_ValueInsuredPositionWindow>();
    else
        window = f.window<QTradeHoldWindow>();
    QList<CPositionsDTO> list = positions();
    f.show(list);
    window->resize(1000, 300);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), kKelvoTestPatienceMs));

    // The sell row of AG01 in the ordinary table, the value-insured buy of
    // 13 in the other.
    const int row = valueInsured ? 1 : 2;
    const QString id = valueInsured ? QStringLiteral("13") : QStringLiteral("14");
    // Confirms the row numbers before clicking. The ordinary table shows 11, 12, 14, since 13 has
    // no ordinary quantity, so row 2 is 14; the value-insured one shows 12, 13, so row 1 is 13.
    QCOMPARE(HoldWindowFixture::cell(*window, row, KelvoTrade_HoldTable::ORDER_ID), id);
    QTableWidget* table = window->table();
    // visualItemRect() gives viewport coordinates, while the mouse events go to the top-level
    // window, so the centre of the cell has to be mapped across.
    const QRect cell = table->visualItemRect(table->item(row, window->column(KelvoTrade_HoldTable::PRODUCT_NAME)));
    const QPoint at = table->viewport()->mapTo(window.get(), cell.center());

    QStringList entries;
    QStringList listed;
    bool dialogSeen = false;
    // Set up before the press, because the menu may run its own event loop while the press is
    // being handled. The entry is chosen by keyboard, as a user could do it.
    KelvoTest_MenuWatch::whenOpens(window.get(), [&](QMenu* menu) {
        for (QAction* action : menu->actions())
            entries << action->text();
        menu->setActiveAction(menu->actions().value(0));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        // Looks every 10 ms for the modal dialog, reads its ids while it is still open and then
        // closes it. Left open, a modal dialog would keep the code that opened it from returning.
        auto* dialog = qobject_cast<QPeltClient_BatCloseOutWindow*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        dialogSeen = true;
        listed = column(*dialog, 0);
        dialog->close();
    });
    poll.start(10);
    const Qt::MouseButton button = rightButton ? Qt::RightButton : Qt::LeftButton;
    QTest::mousePress(window->windowHandle(), button, Qt::NoModifier, at);
    QTest::mouseRelease(window->windowHandle(), button, Qt::NoModifier, at);
    // Gives a menu or dialog time to appear where none is offered, so that the empty results below
    // mean something.
    QTest::qWait(150);
    poll.stop();
    QCOMPARE(entries, offered ? QStringList{"批量平仓"} : QStringList{});
    QCOMPARE(dialogSeen, offered);
    if (offered)
        QCOMPARE(listed, QStringList{id});
}

// The test class is declared in a .cpp file, so its generated moc code has to be included after
// it.
QTEST_MAIN(tst_BatCloseOut)
#include "tst_BatCloseOut.moc"
