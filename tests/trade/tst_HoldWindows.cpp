/*
 * Checks three holdings windows from the data that goes in to the order dialog that comes out.
 * Positions enter through the fixture's show(), and quotes either through its quote() before a
 * list refresh or as a CmdPriceData command that updates the rows by itself. The tests then read
 * cells, button properties and the dialogs and messages the fixture records. Many expectations
 * rest on the fixture's server day, 2024-03-06, and on ten units a lot with a purchase price of
 * 10. Long lists fill over several turns of the event loop, so those tests wait for the expected
 * ids before looking at single rows.
 */
#include "HoldWindowFixture.h"
#include "ITradeInf.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTrade_RowWidgets.h"
#include "QPeltClient_HoldWindow.h"
#include "QPeltClient_ValueInsuredPositionWindow.h"
#include "QTradeHoldWindow.h"
#include "TradeListingReader.h"

#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryFile>
#include <QtTest>
#include <cmath>
#include <limits>

using Column = KelvoTrade_HoldTable::Column;

namespace {

// A quote of code as the host sends it, its current price mark.
QVariantList quoteOf(const QString& code, double mark)
{
    // The entries are addressed by the PD_ indexes, so the list is filled up to PD_EntryCount and
    // the mark lands at PD_LastPrice. The others stay at 1.0, which makes two quotes with the same
    // code and mark equal.
    QVariantList list{1, code};
    for (int k = 2; k < PD_EntryCount; ++k)
        list.append(k == PD_LastPrice ? mark : 1.0);
    return list;
}

// The ids the table's rows show, top to bottom.
QStringList ids(const KelvoTrade_HoldTable& window)
{
    // Comparing the result with a list of ids checks the number of rows, which positions they hold
    // and their order in one step.
    QStringList texts;
    for (int row = 0; row < window.table()->rowCount(); ++row)
        texts.append(HoldWindowFixture::cell(window, row, Column::ORDER_ID));
    return texts;
}

} // namespace

// The three holdings tables on the shipped column tables: which positions
// get rows, what the cells show, how rows follow the lists and quotes, the
// close buttons and the widths.
class tst_HoldWindows : public QObject
{
    Q_OBJECT

private slots:
    void rowsPerTable_data();
    void rowsPerTable();
    void cellTexts_data();
    void cellTexts();
    void pricesAtTheCommodityDecimals_data();
    void pricesAtTheCommodityDecimals();
    void valuesWithoutAQuote_data();
    void valuesWithoutAQuote();
    void unitOfQz();
    void rowsFollowTheLists();
    void quoteRewritesOnlyItsCommodity_data();
    void quoteRewritesOnlyItsCommodity();
    void longListsKeepTheirOrder_data();
    void longListsKeepTheirOrder();
    void buttonsComeAsRowsShow();
    void listReplacedWhileFilling_data();
    void listReplacedWhileFilling();
    void daysToDelivery_data();
    void daysToDelivery();
    // A record of a row's position id that comes for another commodity,
    // side and opening: the row shows it whole and its buttons order it.
    void rowShowsAndActsOnItsCurrentRecord_data();
    void rowShowsAndActsOnItsCurrentRecord();
    void userNames();
    void t5Rule();
    void t5CountsTheTimeSinceLogin();
    void close_data();
    void close();
    void forbiddenAccountDoesNothing();
    void badInput();
    void valueInsuredWidths_data();
    void valueInsuredWidths();
};

void tst_HoldWindows::rowsPerTable_data()
{
    // number is the quantity of the ordinary table and bjnumber that of the value-insured one. A
    // quantity of 0 gives no row, and a position with both gets a row in each table.
    QTest::addColumn<int>("number");
    QTest::addColumn<double>("bjnumber");
    QTest::addColumn<bool>("ordinary");
    QTest::addColumn<bool>("valueInsured");
    QTest::newRow("ordinary only") << 5 << 0.0 << true << false;
    QTest::newRow("value-insured only") << 0 << 2.0 << false << true;
    QTest::newRow("both") << 3 << 1.0 << true << true;
}

void tst_HoldWindows::rowsPerTable()
{
    QFETCH(int, number);
    QFETCH(double, bjnumber);
    QFETCH(bool, ordinary);
    QFETCH(bool, valueInsured);
    HoldWindowFixture f;
    const auto hold = f.window<QTradeHoldWindow>();
    const auto insured = f.window<QPeltClient_ValueInsuredPositionWindow>();
    // One list reaches both windows, and each picks out its own positions.
    f.show({HoldWindowFixture::position(7, number, bjnumber)});
    QCOMPARE(hold->table()->rowCount(), ordinary ? 1 : 0);
    QCOMPARE(insured->table()->rowCount(), valueInsured ? 1 : 0);
    if (valueInsured) {
        QCOMPARE(HoldWindowFixture::cell(*insured, 0, Column::HOLD_NUM), QString::number(bjnumber));
        // The button carries the quantity in its num property, which has to agree with the cell
        // beside it.
        QCOMPARE(HoldWindowFixture::button(*insured, 0, Column::CLOSE_POSITION)->property("num"), QVariant(bjnumber));
    }
    if (ordinary)
        QCOMPARE(HoldWindowFixture::cell(*hold, 0, Column::HOLD_NUM), QString::number(number));
}

void tst_HoldWindows::cellTexts_data()
{
    QTest::addColumn<bool>("isBuy");
    QTest::addColumn<bool>("valueInsured");
    QTest::addColumn<QString>("floating");
    QTest::addColumn<QString>("marketValue");
    // Floating value: (10.25 - 10.00) * 3 lots * 10 = 7.50, with the sign turned for a sale. The
    // market value, 10.25 * 3 * 10 = 307.50, is the same for both sides.
    QTest::newRow("buy 3 at 10.00, now 10.25") << true << false << "7.50" << "307.50";
    QTest::newRow("sell 3 at 10.00, now 10.25") << false << false << "-7.50" << "307.50";
    QTest::newRow("value-insured: never a floating value") << true << true << "0.00" << "307.50";
}

void tst_HoldWindows::cellTexts()
{
    QFETCH(bool, isBuy);
    QFETCH(bool, valueInsured);
    QFETCH(QString, floating);
    QFETCH(QString, marketValue);
    HoldWindowFixture f;
    // Set before the list is shown, so the row is made with this price and its contract button
    // keeps it.
    HoldWindowFixture::quote("AG01", 10.25f);
    // The three lots go into just one of the two quantities, so only the window under test gets a
    // row.
    CPositionsDTO p = HoldWindowFixture::position(7, valueInsured ? 0 : 3, valueInsured ? 3 : 0);
    p.Isbuy = isBuy;
    p.loss = 9.5;
    const auto hold = f.window<QTradeHoldWindow>();
    const auto insured = f.window<QPeltClient_ValueInsuredPositionWindow>();
    f.show({p});
    // The two windows are different classes, so one side is cast to the shared base to give the
    // conditional a common type.
    const KelvoTrade_HoldTable* window = valueInsured ? static_cast<KelvoTrade_HoldTable*>(insured.get()) : hold.get();
    QCOMPARE(window->table()->rowCount(), 1);
    // The texts stand in the order of the Column enum, from ORDER_ID to PRICE_STOP_LOSS, because
    // the loop below steps through its values. The delivery cell is 30 days less the 5 since
    // 03-01.
    const QStringList expected{"7",  "白银", "AG01", "银条", marketValue, isBuy ? "买" : "卖", "2024-03-01 10:00:00",
                               "25天", "u7", "10.25", "10.00", "10.00", "3", floating, "9.50"};
    QStringList texts;
    for (int c = Column::ORDER_ID; c <= Column::PRICE_STOP_LOSS; ++c)
        texts.append(HoldWindowFixture::cell(*window, 0, Column(c)));
    QCOMPARE(texts, expected);
    // White, centred, with the text as its tool tip.
    const QTableWidgetItem* item = window->table()->item(0, window->column(Column::PRODUCT_NAME));
    QCOMPARE(item->foreground().color(), QColor(255, 255, 255));
    QCOMPARE(item->textAlignment(), int(Qt::AlignHCenter | Qt::AlignVCenter));
    QCOMPARE(item->toolTip(), QStringLiteral("白银"));
    QCOMPARE(window->table()->rowHeight(0), 20);
    // Five buttons with the shipped texts, the contract one with the price.
    QStringList buttons;
    // Steps through the five button columns, which must stay next to each other in the enum. Three
    // of the captions differ between the two tables; the T+5 and contract ones are shared.
    for (int c = Column::CLOSE_POSITION; c <= Column::VIEW_BUSSINESS_CONTRACT; ++c)
        buttons.append(HoldWindowFixture::button(*window, 0, Column(c))->text());
    QCOMPARE(buttons, valueInsured ? QStringList({"平仓结算", "T+5平仓", "申请交割", "修改止损价", "查看合同"})
                                   : QStringList({"保价结算", "T+5平仓", "申请提前交割", "预约保价", "查看合同"}));
    QCOMPARE(HoldWindowFixture::button(*window, 0, Column::VIEW_BUSSINESS_CONTRACT)->property("nowprice").toDouble(),
             10.25);
    // With Qt::NoFocus a click on the button leaves the keyboard focus where it was.
    QCOMPARE(HoldWindowFixture::button(*window, 0, Column::T5_CLOSE_POSITION)->focusPolicy(), Qt::NoFocus);
}

void tst_HoldWindows::pricesAtTheCommodityDecimals_data()
{
    QTest::addColumn<int>("precision");
    QTest::addColumn<float>("mark");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("loss");
    // Now, build, average and stop-loss prices.
    QTest::addColumn<QStringList>("texts");
    // QString::number() by default keeps six significant digits, which would cost 60120.25 its
    // second decimal; the cells need a fixed number of decimals instead.
    QTest::newRow("seven digits, two decimals")
        << 2 << 60120.25f << 60010.5 << 60000.55 << QStringList{"60120.25", "60010.50", "60010.50", "60000.55"};
    // The decimals come from the commodity, not from the value, so 36 reads 36.00 and a stop-loss
    // price of 0 reads 0.00.
    QTest::newRow("whole prices keep their decimals")
        << 2 << 36.f << 10.0 << 0.0 << QStringList{"36.00", "10.00", "10.00", "0.00"};
    QTest::newRow("three decimals") << 3 << 6137.625f << 6137.23 << 6100.125
                                    << QStringList{"6137.625", "6137.230", "6137.230", "6100.125"};
    QTest::newRow("no decimals") << 0 << 612345.f << 612340.0 << 600000.0
                                 << QStringList{"612345", "612340", "612340", "600000"};
}

void tst_HoldWindows::pricesAtTheCommodityDecimals()
{
    QFETCH(int, precision);
    QFETCH(float, mark);
    QFETCH(double, price);
    QFETCH(double, loss);
    QFETCH(QStringList, texts);
    HoldWindowFixture f;
    // Set before the first show(), so that even the row's first texts are written with this
    // precision.
    merpMap["AG01"].mpprecision = precision;
    HoldWindowFixture::quote("AG01", mark);
    const auto hold = f.window<QTradeHoldWindow>();
    CPositionsDTO p = HoldWindowFixture::position(7, 1);
    // price and firstprice get the same value, so the build and average columns are expected to
    // show the same text.
    p.price = price;
    p.firstprice = price;
    p.loss = loss;
    const auto prices = [&] {
        QStringList shown;
        for (Column c : {Column::NOW_PRICE, Column::BUILD_PRICE, Column::AVG_PRICE, Column::PRICE_STOP_LOSS})
            shown << HoldWindowFixture::cell(*hold, 0, c);
        return shown;
    };
    // The row's first writing and every refresh write the same.
    f.show({p});
    QCOMPARE(prices(), texts);
    f.show({p});
    QCOMPARE(prices(), texts);
    // Only the current price moves, for example from 60120.25 to 60121.25. The three other texts
    // must stay, hence the comparison from index 1 on.
    HoldWindowFixture::quote("AG01", mark + 1);
    f.show({p});
    QCOMPARE(prices().mid(1), texts.mid(1));
    // The float is widened to double before formatting, so the expected text holds the very value
    // that was quoted.
    QCOMPARE(prices().at(0), QString::number(double(mark + 1), 'f', precision));
}

void tst_HoldWindows::valuesWithoutAQuote_data()
{
    QTest::addColumn<bool>("valueInsured");
    QTest::addColumn<bool>("emptyQuote");
    // The floating value: a dash before the price, then the row's own.
    QTest::addColumn<QString>("floatingBefore");
    // After the quote of 36.5 two lots bought at 10 give (36.5 - 10) * 2 * 10 = 530.00. The
    // value-insured table shows 0.00 before and after.
    QTest::addColumn<QString>("floatingAfter");
    QTest::newRow("holdings, no quote") << false << false << "--"
                                        << "530.00";
    QTest::newRow("holdings, a quote without its price yet") << false << true << "--"
                                                             << "530.00";
    QTest::newRow("value-insured, no quote") << true << false << "0.00"
                                             << "0.00";
    QTest::newRow("value-insured, a quote without its price yet") << true << true << "0.00"
                                                                  << "0.00";
}

void tst_HoldWindows::valuesWithoutAQuote()
{
    QFETCH(bool, valueInsured);
    QFETCH(bool, emptyQuote);
    QFETCH(QString, floatingBefore);
    QFETCH(QString, floatingAfter);
    HoldWindowFixture f;
    const auto hold = f.window<QTradeHoldWindow>();
    const auto insured = f.window<QPeltClient_ValueInsuredPositionWindow>();
    const KelvoTrade_HoldTable& window = valueInsured ? static_cast<KelvoTrade_HoldTable&>(*insured) : *hold;
    // A quote with price 0 stands for a commodity that is known but has no price yet, and must
    // look the same as no quote at all.
    if (emptyQuote)
        HoldWindowFixture::quote("AG01", 0.f);
    // In the value-insured case number is 1 and bjnumber 2. A market value taken from the wrong
    // quantity would read 365.00 instead of 730.00.
    f.show({HoldWindowFixture::position(7, valueInsured ? 1 : 2, valueInsured ? 2 : 0)});
    // Before the commodity's first price: dashes, never figures of 0.
    QCOMPARE(HoldWindowFixture::cell(window, 0, Column::MARKET_VALUE), QStringLiteral("--"));
    QCOMPARE(HoldWindowFixture::cell(window, 0, Column::NOW_PRICE), QStringLiteral("--"));
    QCOMPARE(HoldWindowFixture::cell(window, 0, Column::FLOATING_LOSS), floatingBefore);
    HoldWindowFixture::quote("AG01", 36.5f);
    // positionList holds the list shown last, so this is a pure refresh: the row stays and only
    // the price is new.
    f.show(positionList);
    QCOMPARE(HoldWindowFixture::cell(window, 0, Column::NOW_PRICE), QStringLiteral("36.50"));
    QCOMPARE(HoldWindowFixture::cell(window, 0, Column::MARKET_VALUE), QStringLiteral("730.00"));
    QCOMPARE(HoldWindowFixture::cell(window, 0, Column::FLOATING_LOSS), floatingAfter);
    // The contract button keeps the price of the row's making.
    QCOMPARE(HoldWindowFixture::button(window, 0, Column::VIEW_BUSSINESS_CONTRACT)->property("nowprice").toDouble(),
             0.0);
}

void tst_HoldWindows::unitOfQz()
{
    KelvoTest_TradeConfig::Options options;
    // With this company name the quantity gets the unit 手 after it; the other tests expect the
    // bare number.
    options.companyName = QStringLiteral("qz");
    HoldWindowFixture f(options);
    const auto insured = f.window<QPeltClient_ValueInsuredPositionWindow>();
    const auto hold = f.window<QTradeHoldWindow>();
    f.show({HoldWindowFixture::position(7, 3, 2)});
    QCOMPARE(HoldWindowFixture::cell(*insured, 0, Column::HOLD_NUM), QStringLiteral("2手"));
    QCOMPARE(HoldWindowFixture::cell(*hold, 0, Column::HOLD_NUM), QStringLiteral("3手"));
}

void tst_HoldWindows::rowsFollowTheLists()
{
    HoldWindowFixture f;
    const auto hold = f.window<QTradeHoldWindow>();
    const auto ids = [&] {
        QStringList texts;
        for (int row = 0; row < hold->table()->rowCount(); ++row)
            texts.append(HoldWindowFixture::cell(*hold, row, Column::ORDER_ID));
        return texts;
    };
    f.show({HoldWindowFixture::position(1, 10), HoldWindowFixture::position(2, 4, 0, "CU02")});
    QCOMPARE(ids(), (QStringList{"1", "2"}));
    // These two pointers serve to tell updated rows from rebuilt ones: equal texts alone would not
    // show the difference.
    QPushButton* close = HoldWindowFixture::button(*hold, 0, Column::CLOSE_POSITION);
    QTableWidgetItem* name = hold->table()->item(0, hold->column(Column::PRODUCT_NAME));

    // The same list again only updates: same items, same buttons.
    f.show(positionList);
    QCOMPARE(ids(), (QStringList{"1", "2"}));
    QCOMPARE(HoldWindowFixture::button(*hold, 0, Column::CLOSE_POSITION), close);
    QCOMPARE(hold->table()->item(0, hold->column(Column::PRODUCT_NAME)), name);

    // A new position goes last, in whatever place of the list it comes.
    f.show({HoldWindowFixture::position(3, 1), HoldWindowFixture::position(1, 6),
            HoldWindowFixture::position(2, 4, 0, "CU02")});
    // Position 3 leads the new list, yet rows 0 and 1 stay with ids 1 and 2. A user looking at a
    // row does not see it jump when another position opens.
    QCOMPARE(ids(), (QStringList{"1", "2", "3"}));
    QCOMPARE(HoldWindowFixture::cell(*hold, 0, Column::HOLD_NUM), QStringLiteral("6"));
    // Each of the five buttons has its own num, so a changed quantity has to reach all of them, or
    // one would still act on the old 10.
    for (int c = Column::CLOSE_POSITION; c <= Column::VIEW_BUSSINESS_CONTRACT; ++c)
        QCOMPARE(HoldWindowFixture::button(*hold, 0, Column(c))->property("num"), QVariant(6));

    // Number 0 and a vanished id lose their rows; the rest keep order.
    f.show({HoldWindowFixture::position(3, 1), HoldWindowFixture::position(1, 0)});
    // Position 1 is still listed but with number 0, and position 2 is missing; both lead to the
    // same result.
    QCOMPARE(ids(), (QStringList{"3"}));
    QCOMPARE(HoldWindowFixture::cell(*hold, 0, Column::PRODUCT_ID), QStringLiteral("AG01"));
    // Rows are found by id after removals too.
    f.show({HoldWindowFixture::position(3, 8)});
    // Id 3 moved from row 2 to row 0 when the others left. A row number remembered from before the
    // removal would miss it here.
    QCOMPARE(HoldWindowFixture::cell(*hold, 0, Column::HOLD_NUM), QStringLiteral("8"));
    // Clearing empties the table but leaves positionList alone. Showing the same list again must
    // therefore make the row anew and not take it for one that is already there.
    hold->slot_clearTableWidget();
    QCOMPARE(hold->table()->rowCount(), 0);
    f.show(positionList);
    QCOMPARE(ids(), (QStringList{"3"}));
}

void tst_HoldWindows::quoteRewritesOnlyItsCommodity_data()
{
    QTest::addColumn<QString>("table");
    for (const QString& name : HoldWindowFixture::holdTables())
        QTest::newRow(qPrintable(name)) << name;
}

void tst_HoldWindows::quoteRewritesOnlyItsCommodity()
{
    QFETCH(QString, table);
    HoldWindowFixture f;
    const auto window = f.holdTable(table);
    // Every position has both quantities, so each table gets all three rows: AG01 in rows 0 and 2,
    // CU02 in row 1.
    f.show({HoldWindowFixture::position(1, 2, 2), HoldWindowFixture::position(2, 3, 1, "CU02"),
            HoldWindowFixture::position(3, 1, 4)});
    QCOMPARE(ids(*window), (QStringList{"1", "2", "3"}));
    QSet<int> written;
    // The model reports each changed range through dataChanged. Connected after the first fill, so
    // only writes caused by the quotes and refreshes below are collected.
    connect(window->table()->model(), &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex& from, const QModelIndex& to) {
                for (int row = from.row(); row <= to.row(); ++row)
                    written.insert(row);
            });

    // Sent as a command with no show() after it: the quote by itself has to bring the cells up to
    // date.
    f.root->sendCommand(CmdPriceData, quoteOf("CU02", 36.5));
    QCOMPARE(written, QSet<int>{1});
    // The price cell is checked as well as the row number, since a write to the right row could
    // still carry a wrong text.
    QCOMPARE(HoldWindowFixture::cell(*window, 1, Column::NOW_PRICE), QStringLiteral("36.50"));
    const bool insured = table == QLatin1String("QPeltClient_ValueInsuredPositionWindow");
    // bjnumber 1 or number 3, 10 a lot; bought at 10.
    QCOMPARE(HoldWindowFixture::cell(*window, 1, Column::MARKET_VALUE), insured ? "365.00" : "1095.00");
    QCOMPARE(HoldWindowFixture::cell(*window, 1, Column::FLOATING_LOSS), insured ? "0.00" : "795.00");
    QCOMPARE(HoldWindowFixture::cell(*window, 0, Column::NOW_PRICE), QStringLiteral("--"));

    // The same quote again, or one of a code without rows: nothing to write.
    written.clear();
    f.root->sendCommand(CmdPriceData, quoteOf("CU02", 36.5));
    f.root->sendCommand(CmdPriceData, quoteOf("SN03", 12));
    // A repeated quote must not touch the cells, as each write would make the view do work for an
    // unchanged picture.
    QVERIFY(written.isEmpty());
    // Both AG01 rows follow their quote.
    f.root->sendCommand(CmdPriceData, quoteOf("AG01", 12.25));
    QCOMPARE(written, (QSet<int>{0, 2}));
    QCOMPARE(HoldWindowFixture::cell(*window, 2, Column::NOW_PRICE), QStringLiteral("12.25"));
    // The rows are as the list shows them: its refresh writes nothing.
    written.clear();
    f.show(positionList);
    // Holds only if the quote and the list refresh produce exactly the same texts; a difference in
    // formatting would show up as a write here.
    QVERIFY(written.isEmpty());
}

void tst_HoldWindows::longListsKeepTheirOrder_data()
{
    QTest::addColumn<QString>("table");
    // The ids of positions 1 to 300 that close; among the others every
    // tenth grows by one.
    QTest::addColumn<QList<int>>("closed");
    for (const QString& name : HoldWindowFixture::holdTables()) {
        // Each entry pairs a label for the test's name with the ids to close.
        for (const auto& closed : HoldWindowFixture::leavingIds())
            QTest::addRow("%s, %s closed", qPrintable(name), qPrintable(closed.first)) << name << closed.second;
    }
}

void tst_HoldWindows::longListsKeepTheirOrder()
{
    QFETCH(QString, table);
    QFETCH(QList<int>, closed);
    HoldWindowFixture f;
    const auto window = f.holdTable(table);
    QList<CPositionsDTO> list;
    QStringList shown;
    for (int id = 1; id <= 300; ++id) {
        // Odd ids are AG01 and even ones CU02, so rows of the two commodities alternate through
        // the whole table.
        list.append(HoldWindowFixture::position(id, 2, 2, id % 2 ? "AG01" : "CU02"));
        shown.append(QString::number(id));
    }
    f.show(list);
    // A long list is not complete when show() returns, so the ids are polled until they match or
    // the time runs out.
    QVERIFY(QTest::qWaitFor([&] { return ids(*window) == shown; }, kKelvoTestPatienceMs));

    // New positions come first in the list and still go last.
    QList<CPositionsDTO> next{HoldWindowFixture::position(1001, 5, 5), HoldWindowFixture::position(1002, 6, 6)};
    shown.clear();
    // Taken by value because the copy is changed before it goes into the next list; the first list
    // keeps its quantities.
    for (CPositionsDTO position : qAsConst(list)) {
        if (closed.contains(position.id))
            continue;
        if (position.id % 10 == 0) {
            position.number = 3;
            position.bjnumber = 3;
        }
        next.append(position);
        shown.append(QString::number(position.id));
    }
    shown << "1001"
          << "1002";
    f.show(next);
    QVERIFY(QTest::qWaitFor([&] { return ids(*window) == shown; }, kKelvoTestPatienceMs));
    // The texts of all rows can be there before the buttons are, so the test also waits for the
    // last button of the first kFirstRows rows.
    const int buttoned = KelvoTrade_RowWidgets::kFirstRows;
    QVERIFY(QTest::qWaitFor(
        [&] { return HoldWindowFixture::button(*window, buttoned - 1, Column::VIEW_BUSSINESS_CONTRACT); }, kKelvoTestPatienceMs));
    for (int row = 0; row < shown.size(); ++row) {
        const int id = shown.at(row).toInt();
        // 1001 - 996 = 5 and 1002 - 996 = 6 for the new positions. Of the old ones id 20 now holds
        // 3 and id 21 still holds 2.
        const int held = id > 1000 ? id - 996 : id % 10 == 0 ? 3 : 2;
        QCOMPARE(HoldWindowFixture::cell(*window, row, Column::HOLD_NUM), QString::number(held));
        QCOMPARE(HoldWindowFixture::cell(*window, row, Column::USER_NAME), QStringLiteral("u%1").arg(id));
        // The first rows' buttons act on their own positions.
        if (row < buttoned) {
            QPushButton* button = HoldWindowFixture::button(*window, row, Column::VIEW_BUSSINESS_CONTRACT);
            QVERIFY(button);
            // The row's place has shifted wherever positions above it closed, so the button's id
            // is compared with the id the row shows.
            QCOMPARE(button->property("positionId").toInt(), id);
            QCOMPARE(button->property("num").toInt(), held);
        }
    }
}

void tst_HoldWindows::buttonsComeAsRowsShow()
{
    HoldWindowFixture f;
    f.config.config().setFlag(F_USE_MEROC, true);
    const auto window = f.window<QTradeHoldWindow>();
    window->resize(1000, 300);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTableWidget* table = window->table();
    // The price comes before the list, so every row is made at 36.5 even though most of their
    // buttons do not exist yet.
    f.root->sendCommand(CmdPriceData, quoteOf("AG01", 36.5));
    QList<CPositionsDTO> list;
    // Quantities run from 1 to 7 and differ between neighbours, so a button that took the next
    // row's quantity would be caught.
    for (int id = 1; id <= 1000; ++id)
        list.append(HoldWindowFixture::position(id, 1 + id % 7));
    f.show(list);
    QVERIFY(QTest::qWaitFor([&] { return table->rowCount() == 1000; }, kKelvoTestPatienceMs));
    QVERIFY(QTest::qWaitFor([&] { return HoldWindowFixture::button(*window, 0, Column::T5_CLOSE_POSITION); }, kKelvoTestPatienceMs));
    // Rows far below the view have none; the bottom gets them once in view.
    QPointer<QPushButton> last = HoldWindowFixture::button(*window, 999, Column::T5_CLOSE_POSITION);
    // The list is in, yet the last row has no buttons: they are made for rows near the view and
    // not for all 1000 at once.
    QVERIFY(!last);
    // Moves the price between the making of the rows and that of the last row's buttons. A button
    // that took the price at its own making would carry 40.
    f.root->sendCommand(CmdPriceData, quoteOf("AG01", 40));
    table->scrollToBottom();
    // The assignment inside the condition is intended: it keeps the button that ended the wait for
    // the click below.
    QVERIFY(QTest::qWaitFor([&] { return (last = HoldWindowFixture::button(*window, 999, Column::T5_CLOSE_POSITION)); },kKelvoTestPatienceMs));
    // The jump to the bottom passed over row 500 without showing it, so it must still have no
    // button.
    QVERIFY(!HoldWindowFixture::button(*window, 500, Column::T5_CLOSE_POSITION));
    // Made late, it acts on its row's position with its quantity now; the
    // contract keeps the price of the row's making.
    QCOMPARE(HoldWindowFixture::button(*window, 999, Column::VIEW_BUSSINESS_CONTRACT)->property("nowprice").toDouble(),
             36.5);
    last->click();
    QCOMPARE(f.ui.dialogs.size(), 1);
    QCOMPARE(f.ui.dialogs.at(0).positionId, 1000);
    // 1000 % 7 is 6, so the last position holds 7.
    QCOMPARE(f.ui.dialogs.at(0).maxNumber, 1 + 1000 % 7);
    QVERIFY(f.ui.dialogs.at(0).t5Close);
}

void tst_HoldWindows::listReplacedWhileFilling_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<int>>("closed");
    for (const QString& name : HoldWindowFixture::holdTables()) {
        for (const auto& closed : HoldWindowFixture::leavingIds())
            QTest::addRow("%s, %s closed", qPrintable(name), qPrintable(closed.first)) << name << closed.second;
    }
}

// A list comes while the one before still fills, with quotes, a selected
// row and the view moving meanwhile: the rows end as the last list, each
// with its commodity's price, and every button acts on its own row's
// position with its quantity.
void tst_HoldWindows::listReplacedWhileFilling()
{
    QFETCH(QString, table);
    QFETCH(QList<int>, closed);
    HoldWindowFixture f;
    const auto window = f.holdTable(table);
    window->resize(1000, 300);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTableWidget* rows = window->table();
    QList<CPositionsDTO> first;
    // Both quantities are equal, from 1 to 5, so the same list serves whichever table the data row
    // names.
    for (int id = 1; id <= 2000; ++id)
        first.append(HoldWindowFixture::position(id, 1 + id % 5, 1 + id % 5, id % 2 ? "AG01" : "CU02"));
    f.show(first);
    // The premise of the test: show() has returned with rows still to come. Without it the second
    // list would merely replace a finished table.
    QVERIFY(rows->rowCount() < first.size());
    QCoreApplication::processEvents();
    rows->selectRow(5);
    // Half of the range reached so far; the table is still growing, so this is not the middle of
    // the final list.
    rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum() / 2);
    // Arrives between two portions of rows. Rows already there must be rewritten and rows made
    // later must start with this price.
    f.root->sendCommand(CmdPriceData, quoteOf("AG01", 36.5));

    QList<CPositionsDTO> next;
    QStringList shown;
    for (CPositionsDTO position : qAsConst(first)) {
        if (closed.contains(position.id))
            continue;
        // Raises quantities of 1 to 5 to 11 to 15. No old value can pass for a new one, so a row
        // left over from the first list shows itself.
        position.number += 10;
        position.bjnumber += 10;
        next.append(position);
        shown.append(QString::number(position.id));
    }
    // Replaces the list while the first may still be coming in; rows of closed positions must
    // neither stay nor be added later.
    f.show(next);
    f.root->sendCommand(CmdPriceData, quoteOf("CU02", 12.25));
    // Scrolls a table that may still be short, so that the view moves during the fill.
    rows->scrollToBottom();
    QVERIFY(QTest::qWaitFor([&] { return ids(*window) == shown; }, kKelvoTestPatienceMs));
    // The bottom of the whole list, reached once it is in.
    rows->scrollToBottom();
    const int last = rows->rowCount() - 1;
    // The last row number is taken after the ids matched, when the table has its final length. Its
    // buttons may need further events after the scroll.
    QVERIFY(QTest::qWaitFor([&] { return HoldWindowFixture::button(*window, last, Column::CLOSE_POSITION); }, kKelvoTestPatienceMs));

    const bool insured = table == QLatin1String("QPeltClient_ValueInsuredPositionWindow");
    int buttons = 0;
    for (int row = 0; row <= last; ++row) {
        // Row and list index go together because the wait above has matched the ids in order, and
        // the second list brings no new positions.
        const CPositionsDTO& position = next.at(row);
        const double held = insured ? position.bjnumber : double(position.number);
        QCOMPARE(HoldWindowFixture::cell(*window, row, Column::HOLD_NUM), QString::number(held));
        // AG01 was quoted before the second list and CU02 after it, so both orders of quote and
        // list are covered.
        QCOMPARE(HoldWindowFixture::cell(*window, row, Column::NOW_PRICE),
                 position.mmcode == QLatin1String("AG01") ? QStringLiteral("36.50") : QStringLiteral("12.25"));
        for (int c = Column::CLOSE_POSITION; c <= Column::VIEW_BUSSINESS_CONTRACT; ++c) {
            // Rows that were never near the view may have no buttons. Those there are must all be
            // right, including any made during the first list.
            if (const QPushButton* button = HoldWindowFixture::button(*window, row, Column(c))) {
                ++buttons;
                QCOMPARE(button->property("positionId").toInt(), position.id);
                QCOMPARE(button->property("num").toDouble(), held);
            }
        }
    }
    // Guards the loop above, which would pass without comparing a single button if none had been
    // made.
    QVERIFY(buttons > 0);
    // The bottom row's close sends the bottom row's position.
    HoldWindowFixture::button(*window, last, Column::CLOSE_POSITION)->click();
    QCOMPARE(f.ui.dialogs.size(), 1);
    // Pressing the button goes one step further than its properties: it shows which position the
    // order is really opened for.
    QCOMPARE(f.ui.dialogs.at(0).positionId, next.last().id);
}

void tst_HoldWindows::daysToDelivery_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("commodity");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("logged");
    // From 02-23 to the server's 03-06 is 12 days in a leap year, which leaves 30 - 12 = 18.
    QTest::newRow("30 days, 12 held") << "2024-02-23 10:00:00" << 5 << "18天" << false;
    // Forty days held would leave -10; the cell stops at 0.
    QTest::newRow("30 days, 40 held") << "2024-01-26 10:00:00" << 5 << "0天" << false;
    // Commodity 6 has a detail record but no delivery days: the days cell stays empty while the
    // kind is still shown, and nothing is logged.
    QTest::newRow("no delivery days") << "2024-02-23 10:00:00" << 6 << "" << false;
    // Commodity 9 has no detail record at all, so the kind stays empty too and the trade log gets
    // a line about it.
    QTest::newRow("no detail") << "2024-02-23 10:00:00" << 9 << "" << true;
}

void tst_HoldWindows::daysToDelivery()
{
    QFETCH(QString, time);
    QFETCH(int, commodity);
    QFETCH(QString, text);
    QFETCH(bool, logged);
    HoldWindowFixture f;
    const auto hold = f.window<QTradeHoldWindow>();
    CPositionsDTO p = HoldWindowFixture::position(1, 1);
    p.time = time;
    p.commodity = commodity;
    f.show({p});
    QCOMPARE(HoldWindowFixture::cell(*hold, 0, Column::DAYS_DELIVERY), text);
    QCOMPARE(HoldWindowFixture::cell(*hold, 0, Column::MERP_KIND), logged ? QString() : merpDInfoMap.value(commodity).SMName);
    QCOMPARE(HoldWindowFixture::tradeLog().contains(QStringLiteral("<<-没有找到对应的商品信息->>")), logged);
}

void tst_HoldWindows::rowShowsAndActsOnItsCurrentRecord_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("column");
    for (const QString& table : HoldWindowFixture::holdTables()) {
        // Columns travel through the data table as int, since QFETCH can only read types known to
        // Qt's meta-type system.
        QTest::addRow("%s, close", qPrintable(table)) << table << int(Column::CLOSE_POSITION);
        QTest::addRow("%s, T+5 close", qPrintable(table)) << table << int(Column::T5_CLOSE_POSITION);
    }
}

void tst_HoldWindows::rowShowsAndActsOnItsCurrentRecord()
{
    QFETCH(QString, table);
    QFETCH(int, column);
    HoldWindowFixture f;
    f.config.config().setFlag(F_USE_MEROC, true);
    const auto window = f.holdTable(table);
    CPositionsDTO made = HoldWindowFixture::position(7, 2, 2);
    // Opened 12 days before the server's day, so the row first reads 18 days. The record that
    // follows has to change this as well.
    made.time = QStringLiteral("2024-02-23 10:00:00");
    f.show({made});
    QCOMPARE(HoldWindowFixture::cell(*window, 0, Column::DAYS_DELIVERY), QStringLiteral("18天"));

    // The same id, now a sale of CU02 opened a week later.
    CPositionsDTO now = HoldWindowFixture::position(7, 3, 3, QStringLiteral("CU02"));
    now.Isbuy = false;
    now.price = 20;
    now.time = QStringLiteral("2024-03-01 10:00:00");
    now.musername = QStringLiteral("u8");
    f.show({now});
    QCOMPARE(window->table()->rowCount(), 1);
    const QList<QPair<Column, QString>> cells{
        {Column::ORDER_ID, "7"},    {Column::PRODUCT_NAME, "铜"},          {Column::PRODUCT_ID, "CU02"},
        {Column::ORDER_TYPE, "卖"}, {Column::TIME, "2024-03-01 10:00:00"}, {Column::DAYS_DELIVERY, "25天"},
        {Column::USER_NAME, "u8"},  {Column::AVG_PRICE, "20.00"},          {Column::HOLD_NUM, "3"}};
    for (const auto& expected : cells) {
        // The tables do not all have the same columns; column() gives -1 for one that is missing,
        // and that cell is left out.
        if (window->column(expected.first) >= 0)
            QCOMPARE(HoldWindowFixture::cell(*window, 0, expected.first), expected.second);
    }
    // A quote of the commodity the row was made for changes nothing; one
    // of its commodity now does.
    const QString shownValue = HoldWindowFixture::cell(*window, 0, Column::MARKET_VALUE);
    // quote() only stores the price; emitQuoteSignals() tells the windows. No list refresh
    // follows, so the row must be linked to the right commodity by itself.
    HoldWindowFixture::quote("AG01", 11);
    f.session()->emitQuoteSignals("AG01");
    QCOMPARE(HoldWindowFixture::cell(*window, 0, Column::MARKET_VALUE), shownValue);
    HoldWindowFixture::quote("CU02", 21);
    f.session()->emitQuoteSignals("CU02");
    if (window->column(Column::NOW_PRICE) >= 0)
        QCOMPARE(HoldWindowFixture::cell(*window, 0, Column::NOW_PRICE), QStringLiteral("21.00"));

    // The press orders what the row shows.
    QPushButton* button = HoldWindowFixture::button(*window, 0, Column(column));
    QVERIFY(button);
    // Opened on 03-01, the position reaches its fifth day on 03-06, so the T+5 button is allowed
    // as well and no message may appear.
    button->click();
    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(f.ui.dialogs.size(), 1);
    const KelvoTrade_Windows::OrderDialog dialog = f.ui.dialogs.at(0);
    QCOMPARE(dialog.code, QStringLiteral("CU02"));
    QCOMPARE(dialog.name, QStringLiteral("铜"));
    // 0 marks a sale; the first record was a purchase, so a button still tied to it would give
    // another value.
    QCOMPARE(dialog.buyPosition, 0);
    QCOMPARE(dialog.positionId, 7);
    QCOMPARE(dialog.maxNumber, 3);
}

void tst_HoldWindows::userNames()
{
    HoldWindowFixture f;
    const auto hold = f.window<QTradeHoldWindow>();
    CPositionsDTO p = HoldWindowFixture::position(1, 1);
    // An empty user name is replaced for display only: the cell falls back to kvsys01.
    p.musername.clear();
    f.show({p});
    QCOMPARE(HoldWindowFixture::cell(*hold, 0, Column::USER_NAME), QStringLiteral("kvsys01"));
    // The list keeps the empty name.
    QVERIFY(positionList.first().musername.isEmpty());

    // An INI without names, or without the file, gives none.
    QTemporaryFile empty;
    QVERIFY(empty.open());
    // The file exists but has no content, which has to end in an empty list rather than in one
    // empty name.
    QCOMPARE(readMerpCodeUsers(empty.fileName()), QStringList());
    QTemporaryFile gap;
    QVERIFY(gap.open());
    gap.write("[ORDERSELECT]\nsum=3\nuser0=a\nuser2=c\n");
    // Closing writes the text out so that it can be read by file name; the file itself remains
    // until gap is destroyed.
    gap.close();
    // Reading ends at the first missing number: user1 is absent, so user2 is not taken although
    // sum says 3.
    QCOMPARE(readMerpCodeUsers(gap.fileName()), QStringList{"a"});
}

void tst_HoldWindows::t5Rule()
{
    HoldWindowFixture f;
    const auto hold = f.window<QTradeHoldWindow>();
    CPositionsDTO recent = HoldWindowFixture::position(2, 4);
    // 03-02 is four days before the server's day, one short of the five. The first position, from
    // 03-01, has just reached them.
    recent.time = QStringLiteral("2024-03-02 10:00:00");
    f.show({HoldWindowFixture::position(1, 3), recent});

    HoldWindowFixture::button(*hold, 1, Column::T5_CLOSE_POSITION)->click();
    QCOMPARE(f.messages(), QStringList{QStringLiteral("没有到达平仓时间！\r\n还剩1天")});
    // The refusal is a message instead of a dialog, so no order can be entered for this position
    // yet.
    QVERIFY(f.ui.dialogs.isEmpty());

    HoldWindowFixture::button(*hold, 0, Column::T5_CLOSE_POSITION)->click();
    QCOMPARE(f.ui.dialogs.size(), 1);
    QVERIFY(f.ui.dialogs.at(0).t5Close);
    QCOMPARE(f.ui.dialogs.at(0).positionId, 1);
    QCOMPARE(f.ui.dialogs.at(0).address, 1);

    // A server time before the opening leaves more than five days.
    QString remaining;
    // Two days before the opening, with 02-29 in between: the five days plus these two give the 7
    // in the text.
    f.session()->serverTimeText = QStringLiteral("2024-02-28 09:00:00");
    QVERIFY(!KelvoTrade_HoldTable::isT5Reached(QStringLiteral("2024-03-01 10:00:00"), &remaining));
    QCOMPARE(remaining, QStringLiteral("还剩7天"));
    // A time in another format cannot be counted from; the answer is then no, with the full five
    // days left.
    QVERIFY(!KelvoTrade_HoldTable::isT5Reached(QStringLiteral("01.03.2024"), &remaining));
    QCOMPARE(remaining, QStringLiteral("还剩5天"));
}

void tst_HoldWindows::t5CountsTheTimeSinceLogin()
{
    HoldWindowFixture f;
    const auto hold = f.window<QTradeHoldWindow>();
    CPositionsDTO recent = HoldWindowFixture::position(2, 4);
    recent.time = QStringLiteral("2024-03-02 10:00:00");
    f.show({recent});
    // The login came two days ago: the server's day is 03-08 now.
    f.session()->serverTimeTakenAt -= 2 * 24 * 3600 * 1000LL;
    // The same position was a day short in t5Rule(). With two more days gone by since the login,
    // 03-02 to 03-08 makes six, so the dialog opens without a message.
    HoldWindowFixture::button(*hold, 0, Column::T5_CLOSE_POSITION)->click();
    QVERIFY(f.messages().isEmpty());
    QCOMPARE(f.ui.dialogs.size(), 1);
    QVERIFY(f.ui.dialogs.at(0).t5Close);
}

void tst_HoldWindows::close_data()
{
    QTest::addColumn<int>("table"); // 0 QTradeHoldWindow, 1 QPeltClient_HoldWindow, 2 value-insured
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("t5Close");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("text");
    // The order dialog of flag 0x2 takes a text.
    using Ui = KelvoTrade_Windows;
    // The only row that expects the close dialog, and so the only one for which close() leaves
    // F_USE_MEROC off.
    QTest::newRow("close, wd: the close dialog") << 0 << int(Column::CLOSE_POSITION) << int(Ui::QPeltClient_PingCanWindow)
                                                 << false << 0 << "";
    QTest::newRow("T+5") << 0 << int(Column::T5_CLOSE_POSITION) << int(Ui::QPeltClient_TradeWindow) << true << 1 << "";
    // This table treats its plain close like T+5: same dialog, t5Close set and address 1. The
    // caption passed as text tells the two apart.
    QTest::newRow("one tab, close: as T+5 with its text")
        << 1 << int(Column::CLOSE_POSITION) << int(Ui::QPeltClient_TradeWindow) << true << 1 << "保价结算";
    QTest::newRow("one tab, T+5") << 1 << int(Column::T5_CLOSE_POSITION) << int(Ui::QPeltClient_TradeWindow) << true << 1
                                  << "T+5平仓";
    // Address 2 marks both value-insured orders, while t5Close still separates the plain close
    // from T+5.
    QTest::newRow("value-insured close: kind 2, never the wd dialog")
        << 2 << int(Column::CLOSE_POSITION) << int(Ui::QPeltClient_TradeWindow) << false << 2 << "";
    QTest::newRow("value-insured T+5") << 2 << int(Column::T5_CLOSE_POSITION) << int(Ui::QPeltClient_TradeWindow) << true << 2
                                       << "";
}

void tst_HoldWindows::close()
{
    QFETCH(int, table);
    QFETCH(int, column);
    QFETCH(int, kind);
    QFETCH(bool, t5Close);
    QFETCH(int, address);
    QFETCH(QString, text);
    HoldWindowFixture f;
    // With the flag off, the plain close of QTradeHoldWindow opens QPeltClient_PingCanWindow; with
    // it on, the trade window is used.
    f.config.config().setFlag(F_USE_MEROC, kind != KelvoTrade_Windows::QPeltClient_PingCanWindow);
    // Declared after the fixture and therefore destroyed before it, so the window never outlives
    // what the fixture set up.
    std::unique_ptr<KelvoTrade_HoldTable> window;
    if (table == 0)
        window = f.window<QTradeHoldWindow>();
    else if (table == 1)
        window = f.window<QPeltClient_HoldWindow>();
    else
        window = f.window<QPeltClient_ValueInsuredPositionWindow>();
    CPositionsDTO sold = HoldWindowFixture::position(9, 4, 3, "CU02");
    sold.Isbuy = false;
    f.show({HoldWindowFixture::position(1, 2, 2), sold});
    // The second row is pressed. A button that acted on the first row would give id 1, AG01 and a
    // purchase, and fail the checks below.
    QPushButton* button = HoldWindowFixture::button(*window, 1, Column(column));
    QVERIFY(button);
    button->click();
    QCOMPARE(f.ui.dialogs.size(), 1);
    const KelvoTrade_Windows::OrderDialog dialog = f.ui.dialogs.at(0);
    QCOMPARE(int(dialog.kind), kind);
    QCOMPARE(dialog.t5Close, t5Close);
    QCOMPARE(dialog.address, address);
    QCOMPARE(dialog.text, text);
    QCOMPARE(dialog.code, QStringLiteral("CU02"));
    QCOMPARE(dialog.name, QStringLiteral("铜"));
    QCOMPARE(dialog.orderKind, 1);
    QCOMPARE(dialog.positionId, 9);
    QCOMPARE(dialog.buyPosition, 0);
    // The most that can be closed is the table's own quantity: bjnumber 3 in the value-insured
    // table, number 4 in the others.
    QCOMPARE(dialog.maxNumber, table == 2 ? 3 : 4);
}

void tst_HoldWindows::forbiddenAccountDoesNothing()
{
    HoldWindowFixture f;
    const auto hold = f.window<QTradeHoldWindow>();
    const auto insured = f.window<QPeltClient_ValueInsuredPositionWindow>();
    f.show({HoldWindowFixture::position(1, 2, 2)});
    // Changed after the rows were made, so the buttons exist and the account has to be checked at
    // the press.
    f.session()->accountState = 2;
    for (KelvoTrade_HoldTable* window : {static_cast<KelvoTrade_HoldTable*>(hold.get()),
                                         static_cast<KelvoTrade_HoldTable*>(insured.get())}) {
        HoldWindowFixture::button(*window, 0, Column::CLOSE_POSITION)->click();
        HoldWindowFixture::button(*window, 0, Column::T5_CLOSE_POSITION)->click();
    }
    QVERIFY(f.ui.dialogs.isEmpty());
    // The press is ignored silently: neither a dialog nor a message comes.
    QVERIFY(f.messages().isEmpty());
}

void tst_HoldWindows::badInput()
{
    HoldWindowFixture f;
    const auto hold = f.window<QTradeHoldWindow>();
    const auto insured = f.window<QPeltClient_ValueInsuredPositionWindow>();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CPositionsDTO unknown = HoldWindowFixture::position(1, 2, 2, "ZZ99");
    // Listed three times with one id, and not all in a row, to show that a repeated id still gets
    // a single row.
    CPositionsDTO twice = HoldWindowFixture::position(2, 2, 2);
    CPositionsDTO wild = HoldWindowFixture::position(3, 2, 2);
    wild.price = nan;
    wild.firstprice = std::numeric_limits<double>::infinity();
    wild.loss = -1e308;
    wild.time = QStringLiteral("yesterday");
    wild.commodity = -7;
    HoldWindowFixture::quote("AG01", std::numeric_limits<float>::quiet_NaN());
    // The first round makes the rows and the other two refresh them, so the odd values go through
    // both paths.
    for (int round = 0; round < 3; ++round)
        f.show({unknown, twice, twice, wild, twice});
    // Three ids come in. The one of the unknown commodity ZZ99 gets no row, which leaves ids 2 and
    // 3.
    QCOMPARE(hold->table()->rowCount(), 2);
    QCOMPARE(insured->table()->rowCount(), 2);
    // Row 1 is the position with an unreadable time and no commodity detail; its days cell stays
    // empty instead of showing a made-up number.
    QCOMPARE(HoldWindowFixture::cell(*hold, 1, Column::DAYS_DELIVERY), QString());
    // A quote that overflows the hundredths still shows a value.
    HoldWindowFixture::quote("AG01", 3e38f);
    f.show(positionList);
    QVERIFY(!HoldWindowFixture::cell(*hold, 0, Column::FLOATING_LOSS).isEmpty());
    // A button whose row went away finds nothing.
    QPointer<QPushButton> orphan = HoldWindowFixture::button(*hold, 0, Column::CLOSE_POSITION);
    f.show({});
    QCOMPARE(hold->table()->rowCount(), 0);
    // The QPointer turns null when the button is deleted. That may happen in a later turn of the
    // event loop, so the test waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(orphan.isNull(), kKelvoTestPatienceMs);
}

void tst_HoldWindows::valueInsuredWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("each");
    QTest::addColumn<int>("time");
    // The quotient is the width divided by the 16 shown columns, rounded down: 1520 / 16 is 95 and
    // 1300 / 16 is 81.
    QTest::newRow("1520: 16 shown, quotient 95") << 1520 << 93 << 140;
    QTest::newRow("1300: quotient 81") << 1300 << 81 << 136;
    QTest::newRow("1200: as configured") << 1200 << 100 << 150;
}

void tst_HoldWindows::valueInsuredWidths()
{
    QFETCH(int, width);
    QFETCH(int, each);
    QFETCH(int, time);
    HoldWindowFixture f;
    const auto insured = f.window<QPeltClient_ValueInsuredPositionWindow>();
    insured->resize(width, 300);
    insured->show();
    QVERIFY(QTest::qWaitForWindowExposed(insured.get(), kKelvoTestPatienceMs));
    // The layout may pass the new width on to the table only after the window is exposed, and the
    // column widths depend on it.
    QTRY_COMPARE_WITH_TIMEOUT(insured->table()->width(), width, kKelvoTestPatienceMs);
    // The number the table's width is divided by; a column more or less would shift every expected
    // width.
    QCOMPARE(insured->visibleColumnCount(), 16);
    // The proportional width, or the room a longer header needs.
    const auto room = [&](int c, int width) {
        // A header text can need more than its share, depending on the font, so the larger of the
        // two is expected.
        return qMax(width, insured->table()->horizontalHeader()->sectionSizeHint(c));
    };
    // Column 0 is hidden and would report a width of 0, so the ordinary width is read from column
    // 1.
    QCOMPARE(insured->table()->columnWidth(1), room(1, each));
    QCOMPARE(insured->table()->columnWidth(6), room(6, time));
    QCOMPARE(insured->table()->columnWidth(19), room(19, each));
    QVERIFY(insured->table()->isColumnHidden(0));
}

QTEST_MAIN(tst_HoldWindows)
#include "tst_HoldWindows.moc"
