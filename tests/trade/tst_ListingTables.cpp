/*
 * Replies reach the widgets in two ways: reply() pushes JSON from the loopback server through the
 * session and waits for its signal, while record() builds a reply object that goes straight into
 * slot_OrderSelectInfoResponse. Cells and buttons are then read or clicked, and what the server
 * received is compared through settledOrders() and its request counts. A widget must exist and
 * have its code before a reply arrives, or there is nothing to fill. CompanyName, unitText,
 * merpMap, priceMap and the page addresses are globals shared by widgets and cases, so they are
 * set before the step that reads them.
 */
#include "KelvoTest_DialogWatch.h"
#include "KelvoTest_LauncherRecorder.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTradeWindow.h"
#include "OrderDialogFixture.h"
#include "QPeltClient_OrderPutup.h"
#include "QPeltClient_OrderSelectWidget.h"
#include "QPeltClient_TradeOrderSelectWidget.h"
#include "QPeltClient_TradeWindow.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>
#include <climits>
#include <limits>
#include <memory>

// The listing tables of both order dialogs against a session on loopback:
// what replies show, what is asked when, the pages of a row, the takes the
// server reads and the host dialog that awaits their answer.
class tst_ListingTables : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds these slots by name: init() and cleanup() run around each test function and
    // each of its data rows, and a slot ending in _data supplies the rows for the function it is
    // named after.
    void init();
    void cleanup();
    void rowOrder_data();
    void rowOrder();
    void wdListsSystemListings();
    void quantityAndPriceTexts();
    void serverTextsReachToolTipsInert_data();
    void serverTextsReachToolTipsInert();
    void pricesWholeInAWideColumn_data();
    void pricesWholeInAWideColumn();
    void starsOfALevel_data();
    void starsOfALevel();
    void otherCodeCachedAndShownWithoutQuery_data();
    void otherCodeCachedAndShownWithoutQuery();
    void emptyReplyKeepsRows();
    void classicClearsAndAsks();
    void refreshEveryTwoSeconds();
    void refreshOnlyWhileShown_data();
    void refreshOnlyWhileShown();
    void refreshButtons();
    void queriesNotSentAreTold_data();
    void queriesNotSentAreTold();
    void quotePanel();
    void dayLimit_data();
    void dayLimit();
    void fillsReuseButtonsOneClickOneTake();
    void takeWithoutReplyOrOutside_data();
    void takeWithoutReplyOrOutside();
    void outlandishQuantities_data();
    void outlandishQuantities();
    void refillLeavesTheOpenDialogAlone();
    void pagesOfARow_data();
    void pagesOfARow();
    void immediateTakeSendsTheOpenQuantityOnce();
    void immediateTakeWhileLinkDownSaysItWasNotSent();
    void immediateTakeOfBadListings_data();
    void immediateTakeOfBadListings();
    void hostShowsTheTakeAndCloses_data();
    void hostShowsTheTakeAndCloses();

private:
    static QJsonObject listing(int id, const QString& code, double price, double open, const QString& ip = "10.0.0.1");
    // The session reads a listing reply for side isBuy from the server.
    void reply(bool isBuy, const QJsonArray& listings);
    // A reply handed in as the session would, with any values.
    static QSharedPointer<tOrderSelectInfoResponse> record(const QList<tOrderSelectInfo>& listings);
    // The texts of one column from top to bottom, with an empty string where a cell has no item.
    static QStringList column(QTableWidget* table, int column);

    // Rebuilt for each data row. Widgets local to a test function are destroyed when it returns,
    // which is before cleanup() takes the session away.
    std::unique_ptr<OrderDialogFixture> m_f;
};

// A failed check in here makes QtTest skip the test function, so the cases can use m_f without
// testing it again.
void tst_ListingTables::init()
{
    m_f.reset(new OrderDialogFixture);
    QVERIFY(m_f->ok);
    // No customer's own rules unless a case sets them.
    CompanyName = "kv";
}

void tst_ListingTables::cleanup()
{
    // The fixture is dropped here and not left to init(), because reset(new ...) builds the new
    // object before it deletes the old one and two fixtures would then exist at once.
    m_f.reset();
}

QJsonObject tst_ListingTables::listing(int id, const QString& code, double price, double open, const QString& ip)
{
    // The total is one above the open quantity, for example number 6 with oddnumber 5, so a widget
    // that reads the wrong field shows or sends a wrong figure. The user name follows from the id:
    // listing 3 belongs to "u3".
    return QJsonObject{{"id", id},          {"ip", ip},       {"mmcode", code}, {"number", open + 1},
                       {"oddnumber", open}, {"price", price}, {"commodity", 5}, {"username", QString("u%1").arg(id)}};
}

void tst_ListingTables::reply(bool isBuy, const QJsonArray& listings)
{
    // The waiter is connected before the push, so the signal cannot slip by between sending and
    // waiting.
    KelvoTest_SignalWaiter replies(m_f->f.session(), &QKelvoTrade::signal_OrderSelectInfoResponse);
    // The side is that of the listings themselves: a buy reply fills the buy table, whose rows are
    // then taken by selling.
    m_f->f.server.push(0, isBuy ? "select_dorder_buy" : "select_dorder_sell", QJsonObject{{"orderlist", listings}});
    // On failure this returns from the helper alone; the calling case runs on, already marked as
    // failed.
    QVERIFY(replies.wait(1));
}

QSharedPointer<tOrderSelectInfoResponse> tst_ListingTables::record(const QList<tOrderSelectInfo>& listings)
{
    // The values bypass JSON, which has no way to carry NaN or infinity, and fields that listing()
    // does not set, such as listKind, can be given.
    auto response = QSharedPointer<tOrderSelectInfoResponse>::create();
    for (const tOrderSelectInfo& each : listings)
        response->list.append(QSharedPointer<tOrderSelectInfo>::create(each));
    // The reply takes its code from the first listing, so a later listing with a different code
    // still arrives under the first one's. An empty list leaves the code at its default.
    if (!listings.isEmpty())
        response->mmcode = listings.first().mmcode;
    return response;
}

QStringList tst_ListingTables::column(QTableWidget* table, int column)
{
    QStringList texts;
    // Cells that hold just a widget, such as a button, may have no item, hence the null check.
    for (int row = 0; row < table->rowCount(); ++row)
        texts.append(table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

void tst_ListingTables::rowOrder_data()
{
    QTest::addColumn<bool>("classic");
    QTest::addColumn<QStringList>("buyIds");

    QTest::newRow("order dialog: the buy side upside down") << false << QStringList{"u3", "u2", "u1"};
    // Column 0 of the classic table holds the code, which is the same in each row. The order is
    // therefore proved by the price column in rowOrder().
    QTest::newRow("classic dialog: as the server sent") << true << QStringList{"AG01", "AG01", "AG01"};
}

void tst_ListingTables::rowOrder()
{
    QFETCH(bool, classic);
    QFETCH(QStringList, buyIds);

    QPeltClient_TradeOrderSelectWidget table;
    QPeltClient_OrderSelectWidget classicTable;
    table.setMerpCode("AG01", 5, 0);
    classicTable.setMerpCode("AG01", 5);
    // The same rising prices go to both sides, so a reversal is visible: the order dialog's buy
    // table must read 100.03, 100.02, 100.01 while the other three tables keep 100.01 first.
    const QJsonArray abc{listing(1, "AG01", 100.01, 5), listing(2, "AG01", 100.02, 5), listing(3, "AG01", 100.03, 5)};
    reply(true, abc);
    reply(false, abc);
    if (!classic) {
        QCOMPARE(column(table.buyTable(), 3), buyIds);
        QCOMPARE(column(table.buyTable(), 5), (QStringList{"100.03", "100.02", "100.01"}));
        QCOMPARE(column(table.sellTable(), 5), (QStringList{"100.01", "100.02", "100.03"}));
        QCOMPARE(column(table.buyTable(), 1), (QStringList{"白银", "白银", "白银"}));
        // The button names the taker's side, the opposite of the listing's: a buy listing is taken
        // by selling and a sell listing by buying.
        QCOMPARE(qobject_cast<QPushButton*>(table.buyTable()->cellWidget(0, 7))->text(), QString("卖摘牌"));
        QCOMPARE(qobject_cast<QPushButton*>(table.sellTable()->cellWidget(0, 7))->text(), QString("买摘牌"));
    } else {
        QCOMPARE(column(classicTable.buyTable(), 0), buyIds);
        QCOMPARE(column(classicTable.buyTable(), 3), (QStringList{"100.01", "100.02", "100.03"}));
        QCOMPARE(column(classicTable.sellTable(), 3), (QStringList{"100.01", "100.02", "100.03"}));
        QCOMPARE(column(classicTable.sellTable(), 2), (QStringList{"10.0.0.1", "10.0.0.1", "10.0.0.1"}));
        QCOMPARE(qobject_cast<QPushButton*>(classicTable.sellTable()->cellWidget(0, 5))->text(), QString("摘牌"));
    }
}

// With "wd" the order dialog's table keeps just the listings whose ip is "SystemAuto" in any
// letter case, and gives them three stars.
void tst_ListingTables::wdListsSystemListings()
{
    CompanyName = "wd";
    QPeltClient_TradeOrderSelectWidget table;
    table.setMerpCode("AG01", 5, 0);
    // Of the five listings, numbers 2 and 4 qualify, so the prices left are 101 and 103 in the
    // server's order. Number 4 is in lower case to prove that case does not matter.
    reply(false,
          QJsonArray{listing(1, "AG01", 100, 1), listing(2, "AG01", 101, 1, "SystemAuto"), listing(3, "AG01", 102, 1),
                     listing(4, "AG01", 103, 1, "systemauto"), listing(5, "AG01", 104, 1)});
    QCOMPARE(column(table.sellTable(), 5), (QStringList{"101.00", "103.00"}));
    const QImage three = QPixmap(":/images/threeStart.png").toImage();
    // Two null images compare equal, so without this check a missing resource would let the star
    // comparison below pass.
    QVERIFY(!three.isNull());
    for (int row = 0; row < 2; ++row) {
        auto* stars = qobject_cast<QLabel*>(table.sellTable()->cellWidget(row, 4));
        QCOMPARE(stars->pixmap(Qt::ReturnByValue).toImage(), three);
    }
    // All ordinary: the table empties.
    reply(false, QJsonArray{listing(1, "AG01", 100, 1), listing(3, "AG01", 102, 1)});
    // A reply whose listings are all filtered out differs from an empty one: it clears the rows,
    // whereas emptyReplyKeepsRows() expects an empty reply to leave them.
    QCOMPARE(table.sellTable()->rowCount(), 0);

    // Elsewhere every listing shows, ordinary ones with two stars.
    CompanyName = "vq";
    // The widget was made under "wd" and now shows both listings, so the company is looked up at
    // each fill and not kept from construction.
    reply(false, QJsonArray{listing(1, "AG01", 100, 1), listing(2, "AG01", 101, 1, "SystemAuto")});
    QCOMPARE(table.sellTable()->rowCount(), 2);
    QCOMPARE(qobject_cast<QLabel*>(table.sellTable()->cellWidget(0, 4))->pixmap(Qt::ReturnByValue).toImage(),
             QPixmap(":/images/towStart.png").toImage());
}

// The two tables format the same quantity differently: 12.7 is cut to the whole number 12 in the
// order dialog's table and shown as 12.70 in the classic one.
void tst_ListingTables::quantityAndPriceTexts()
{
    QPeltClient_TradeOrderSelectWidget table;
    QPeltClient_OrderSelectWidget classicTable;
    table.setMerpCode("AG01", 5, 0);
    classicTable.setMerpCode("AG01", 5);
    reply(false, QJsonArray{listing(1, "AG01", 3, 12.7)});
    QCOMPARE(table.sellTable()->item(0, 6)->text(), QString("12"));
    QCOMPARE(table.sellTable()->item(0, 5)->text(), QString("3.00"));
    // The tool tip carries a line break after the text, which is why
    // serverTextsReachToolTipsInert() trims before it compares.
    QCOMPARE(table.sellTable()->item(0, 5)->toolTip(), QString("3.00\r\n"));
    QCOMPARE(classicTable.sellTable()->item(0, 4)->text(), QString("12.70"));
    QCOMPARE(classicTable.sellTable()->item(0, 3)->text(), QString("3.00"));

    // "qz" counts in "手", in the tables and the quote panel.
    unitText = "手";
    // Built while unitText is set, so that both the quote panel and the coming fill pick the unit
    // up.
    QPeltClient_TradeOrderSelectWidget qz;
    qz.setMerpCode("AG01", 5, 0);
    reply(false, QJsonArray{listing(1, "AG01", 3, 12.7)});
    // Cleared before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the unit set for the cases that follow.
    unitText.clear();
    QCOMPARE(qz.sellTable()->item(0, 6)->text(), QString("12手"));
    // The panel writes the unit after a zero quantity too.
    QCOMPARE(qz.sellQuotes()->item(0, 2)->text(), QString("0手"));
}

// Each row names a cell that shows outside text and the key through which the text gets there:
// "ip" and "username" travel in the listing, "mpname" comes from merpMap.
void tst_ListingTables::serverTextsReachToolTipsInert_data()
{
    QTest::addColumn<bool>("classic");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("key");

    QTest::newRow("classic table, lister") << true << 2 << "ip";
    QTest::newRow("classic table, name") << true << 1 << "mpname";
    QTest::newRow("order dialog table, lister") << false << 3 << "username";
    QTest::newRow("order dialog table, name") << false << 1 << "mpname";
}

void tst_ListingTables::serverTextsReachToolTipsInert()
{
    QFETCH(bool, classic);
    QFETCH(int, column);
    QFETCH(QString, key);

    // Read as rich text, this would become an image element that refers to a file. Read as plain
    // text, it stays a row of characters.
    const QString image = QStringLiteral("<img src=\"file:///%1/seen.png\">").arg(QDir::tempPath());
    if (key == QLatin1String("mpname"))
        merpMap["AG01"].mpname = image;
    // One field at a time carries the markup; the others keep harmless defaults, so a failure
    // points at a single column.
    QJsonObject listed = listing(1, "AG01", 100.07, 4, key == QLatin1String("ip") ? image : QStringLiteral("10.0.0.1"));
    if (key == QLatin1String("username"))
        listed.insert("username", image);

    // Owns the whole widget, because sells is a child of it and would dangle if the widget went
    // out of scope with its branch.
    std::unique_ptr<QWidget> owner;
    QTableWidget* sells = nullptr;
    if (classic) {
        auto* table = new QPeltClient_OrderSelectWidget;
        table->setMerpCode("AG01", 5);
        sells = table->sellTable();
        owner.reset(table);
    } else {
        auto* table = new QPeltClient_TradeOrderSelectWidget;
        table->setMerpCode("AG01", 5, 0);
        sells = table->sellTable();
        owner.reset(table);
    }
    reply(false, QJsonArray{listed});
    QCOMPARE(sells->rowCount(), 1);
    // The cell itself shows the markup letter by letter; the tool tip is the place where Qt may
    // switch to rich text by itself.
    QCOMPARE(sells->item(0, column)->text(), image);
    // The tool tip, read as a tool tip reads it, shows the text itself and
    // holds no image.
    const QString tip = sells->item(0, column)->toolTip();
    // Qt's tool tips choose between rich and plain text by mightBeRichText(), so the same choice
    // is made here. The check therefore accepts either an escaped text or one that Qt takes as
    // plain.
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    QCOMPARE(shown.toPlainText().trimmed(), image);
    // Escaped markup appears in toHtml() as "&lt;img", so a literal "<img" can come from a real
    // image element alone.
    QVERIFY(!shown.toHtml().contains(QLatin1String("<img")));
}

// Each row pairs a precision with a price that uses it in full, so the expected text has no
// rounding: 123456.789 with three decimals stays 123456.789.
void tst_ListingTables::pricesWholeInAWideColumn_data()
{
    QTest::addColumn<int>("precision");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("text");
    QTest::newRow("four digits, two decimals") << 2 << 6137.23 << "6137.23";
    QTest::newRow("seven digits, two decimals") << 2 << 60000.55 << "60000.55";
    QTest::newRow("three decimals") << 3 << 123456.789 << "123456.789";
    QTest::newRow("no decimals") << 0 << 1234567.0 << "1234567";
}

void tst_ListingTables::pricesWholeInAWideColumn()
{
    QFETCH(int, precision);
    QFETCH(double, price);
    QFETCH(QString, text);
    // Set before the code is given and the reply filled, since the price texts take their number
    // of decimals from this entry.
    merpMap["AG01"].mpprecision = precision;
    QPeltClient_TradeOrderSelectWidget table;
    QPeltClient_OrderSelectWidget classicTable;
    table.setMerpCode("AG01", 5, 0);
    classicTable.setMerpCode("AG01", 5);
    // The second price is shorter than most of the first ones, so a column sized by its last row
    // would be too narrow for 123456.789 above it.
    reply(false, QJsonArray{listing(1, "AG01", price, 3), listing(2, "AG01", 6137.62, 3)});
    const QList<QPair<QTableWidget*, int>> cells{{table.sellTable(), 5}, {classicTable.sellTable(), 3}};
    for (const auto& [shown, priceColumn] : cells) {
        QCOMPARE(shown->item(0, priceColumn)->text(), text);
        // Room for the text and the cell's margins: nothing is cut short.
        const int needed = shown->fontMetrics().horizontalAdvance(text) + 6;
        // The required width is measured with the table's own font, so the check holds on machines
        // with different fonts.
        QVERIFY2(shown->columnWidth(priceColumn) >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(shown->columnWidth(priceColumn)).arg(needed)));
    }
}

// The level is the listing's listKind. A null image name stands for a label that must hold no
// picture at all.
void tst_ListingTables::starsOfALevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("image");

    QTest::newRow("one") << 1 << ":/images/oneStart.png";
    QTest::newRow("four") << 4 << ":/images/fourStart.png";
    QTest::newRow("five") << 5 << ":/images/fiveStart.png";
    // Outside 1 .. 5 the reused row does not keep the last listing's stars.
    QTest::newRow("zero") << 0 << QString();
    QTest::newRow("six") << 6 << QString();
    QTest::newRow("negative") << -2 << QString();
}

void tst_ListingTables::starsOfALevel()
{
    QFETCH(int, level);
    QFETCH(QString, image);

    QPeltClient_TradeOrderSelectWidget table;
    table.setMerpCode("AG01", 5, 0);
    tOrderSelectInfo one;
    one.mmcode = "AG01";
    one.price = 100;
    one.oddnumber = 1;
    // The first fill gives three stars, a level that no data row uses, so the second fill has a
    // picture to replace or remove.
    one.listKind = 3;
    table.slot_OrderSelectInfoResponse(record({one}), true);
    auto* stars = qobject_cast<QLabel*>(table.buyTable()->cellWidget(0, 4));
    QVERIFY(!stars->pixmap(Qt::ReturnByValue).isNull());
    one.listKind = level;
    table.slot_OrderSelectInfoResponse(record({one}), true);
    // The label is the same object after the refill: a fill changes the existing cell widget's
    // picture and does not put a new widget in its place.
    QCOMPARE(qobject_cast<QLabel*>(table.buyTable()->cellWidget(0, 4)), stars);
    if (image.isEmpty())
        QVERIFY(stars->pixmap(Qt::ReturnByValue).isNull());
    else
        QCOMPARE(stars->pixmap(Qt::ReturnByValue).toImage(), QPixmap(image).toImage());
}

void tst_ListingTables::otherCodeCachedAndShownWithoutQuery_data()
{
    QTest::addColumn<bool>("classic");
    QTest::newRow("order dialog") << false;
    QTest::newRow("classic dialog") << true;
}

// A reply for a code that is not on display is stored without touching the rows, and choosing that
// code later shows it from the store. Just the side with nothing stored is asked from the server.
void tst_ListingTables::otherCodeCachedAndShownWithoutQuery()
{
    QFETCH(bool, classic);

    QPeltClient_TradeOrderSelectWidget table;
    QPeltClient_OrderSelectWidget classicTable;
    QTableWidget* buy = classic ? classicTable.buyTable() : table.buyTable();
    // Just the widget under test is given a code. Were both given one, the sell query count below
    // would rise by two.
    const auto setCode = [&](const QString& code) {
        if (classic)
            classicTable.setMerpCode(code, 9);
        else
            table.setMerpCode(code, 9, 0);
    };
    setCode("AG01");
    reply(true, QJsonArray{listing(1, "AG01", 100, 1)});
    // AG09 arrives while AG01 is shown, so the table must still have its single AG01 row
    // afterwards.
    reply(true, QJsonArray{listing(2, "AG09", 7.5, 1), listing(3, "AG09", 7.6, 1)});
    QCOMPARE(buy->rowCount(), 1);

    const int buys = m_f->settledOrders().size(); // a fence: every query so far is in
    Q_UNUSED(buys)
    const int buyQueries = m_f->f.server.count(0, "select_dorder_buy");
    const int sellQueries = m_f->f.server.count(0, "select_dorder_sell");
    setCode("AG09");
    // Read straight after the code changes, before any new reply could arrive, so these two rows
    // can come from the stored reply alone.
    QCOMPARE(buy->rowCount(), 2);
    // Waits until the queries caused by the change have reached the server; counting earlier could
    // miss one that was still on its way.
    m_f->settledOrders();
    QCOMPARE(m_f->f.server.count(0, "select_dorder_buy"), buyQueries);
    QCOMPARE(m_f->f.server.count(0, "select_dorder_sell"), sellQueries + 1);
    const QList<KelvoTest_TradeServer::Request> requests = m_f->f.server.requests(0);
    // Searched from the newest request backwards, since other requests may follow the sell query
    // and the earlier one for AG01 must not be picked.
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
        if (it->bc == QLatin1String("select_dorder_sell")) {
            QCOMPARE(it->para.value("mcode").toString(), QString("AG09"));
            break;
        }
    }
}

// An empty reply names no code. It must neither clear the rows of the current code nor replace
// what is stored for that code.
void tst_ListingTables::emptyReplyKeepsRows()
{
    QPeltClient_TradeOrderSelectWidget table;
    QPeltClient_OrderSelectWidget classicTable;
    table.setMerpCode("AG01", 5, 0);
    classicTable.setMerpCode("AG01", 5);
    reply(false, QJsonArray{listing(1, "AG01", 100, 1), listing(2, "AG01", 101, 1)});
    reply(false, QJsonArray());
    QCOMPARE(table.sellTable()->rowCount(), 2);
    QCOMPARE(classicTable.sellTable()->rowCount(), 2);
    // Asking with no code also finds a reply after the empty one came in, while the entry for AG01
    // keeps its two listings.
    QVERIFY(table.cachedReply(QString(), false));
    QVERIFY(table.cachedReply("AG01", false));
    QCOMPARE(table.cachedReply("AG01", false)->list.size(), 2);
}

// No reply for CU02 has been pushed, so neither widget has stored rows to show when it switches to
// that code.
void tst_ListingTables::classicClearsAndAsks()
{
    QPeltClient_TradeOrderSelectWidget table;
    QPeltClient_OrderSelectWidget classicTable;
    table.setMerpCode("AG01", 5, 0);
    classicTable.setMerpCode("AG01", 5);
    reply(true, QJsonArray{listing(1, "AG01", 100, 1)});
    table.setMerpCode("CU02", -1, 0);
    classicTable.setMerpCode("CU02", -1);
    // The order dialog keeps the previous rows until the answer; the
    // classic one empties its tables.
    QCOMPARE(table.buyTable()->rowCount(), 1);
    QCOMPARE(classicTable.buyTable()->rowCount(), 0);
}

// The timer needs two things, a visible table and a code. Showing the table without a code leaves
// it stopped, and setting the code then starts it.
void tst_ListingTables::refreshEveryTwoSeconds()
{
    QPeltClient_TradeOrderSelectWidget table;
    QVERIFY(!table.refresh()->isActive());
    table.show();
    QVERIFY(!table.refresh()->isActive());
    table.setMerpCode("AG01", 5, 0);
    QVERIFY(table.refresh()->isActive());
    QCOMPARE(table.refresh()->interval(), 2000);
    // Setting the code sends queries of its own. They must reach the server before the counts are
    // taken, or they would be mistaken for the timer's.
    m_f->settledOrders();
    const int buys = m_f->f.server.count(0, "select_dorder_buy");
    const int sells = m_f->f.server.count(0, "select_dorder_sell");
    // One interval of 2000 ms fits into 2300 ms and a second would end at 4000, so one more query
    // per side is expected with about 1700 ms to spare for a slow machine.
    QTest::qWait(2300);
    m_f->settledOrders();
    QCOMPARE(m_f->f.server.count(0, "select_dorder_buy"), buys + 1);
    QCOMPARE(m_f->f.server.count(0, "select_dorder_sell"), sells + 1);
}

void tst_ListingTables::refreshOnlyWhileShown_data()
{
    // Where the table is: alone or in an order dialog, and what happens to
    // it after it was shown with a code.
    QTest::addColumn<bool>("inDialog");
    // The steps are separated by spaces and run from left to right after the first showing; an
    // empty text means no step.
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("refreshing");
    QTest::newRow("table shown") << false << "" << true;
    QTest::newRow("table hidden") << false << "hide" << false;
    QTest::newRow("table hidden and shown again") << false << "hide show" << true;
    QTest::newRow("dialog shown expanded") << true << "" << true;
    QTest::newRow("dialog collapsed") << true << "collapse" << false;
    QTest::newRow("dialog collapsed and expanded again") << true << "collapse expand" << true;
    QTest::newRow("dialog hidden") << true << "hide" << false;
    QTest::newRow("dialog minimized") << true << "minimize" << false;
}

void tst_ListingTables::refreshOnlyWhileShown()
{
    QFETCH(bool, inDialog);
    QFETCH(QString, then);
    QFETCH(bool, refreshing);
    // Set before the dialog is built, so it starts expanded whatever an earlier row left in this
    // static. A collapsed start would turn the first click of the "collapse" rows into an expand.
    QPeltClient_TradeWindow::rememberedExpanded = true;
    std::unique_ptr<QWidget> window;
    QPeltClient_TradeOrderSelectWidget* table = nullptr;
    QPushButton* expand = nullptr;
    if (inDialog) {
        // The dialog owns the table and the button, so the plain pointers stay valid as long as
        // window does.
        auto* dialog = new QPeltClient_TradeWindow(1, 0, nullptr, QString());
        dialog->setMerpInfo("AG01", "白银", 3, QString());
        table = dialog->listings();
        expand = dialog->form().Btn_Expand;
        window.reset(dialog);
    } else {
        table = new QPeltClient_TradeOrderSelectWidget;
        table->setMerpCode("AG01", 5, 0);
        window.reset(table);
    }
    // Given its code before it is shown: nothing runs yet.
    QVERIFY(!table->refresh()->isActive());
    window->show();
    // Exposure is awaited before the timer is looked at, so the steps start from a window that is
    // really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), kKelvoTestPatienceMs));
    QVERIFY(table->refresh()->isActive());
    // Collapse and expand are clicks on the same toggle button, so their meaning depends on the
    // state left by the step before.
    for (const QString& step : then.split(' ', Qt::SkipEmptyParts)) {
        if (step == "hide")
            window->hide();
        else if (step == "show")
            window->show();
        else if (step == "collapse" || step == "expand")
            expand->click();
        else if (step == "minimize")
            window->showMinimized();
    }
    // Read without going back to the event loop, so the timer must already have followed the step
    // when the call returns.
    QCOMPARE(table->refresh()->isActive(), refreshing);
}

void tst_ListingTables::queriesNotSentAreTold_data()
{
    // What the user does that asks for listings with the link down.
    QTest::addColumn<QString>("action");
    QTest::newRow("刷新买 of the order dialog's table") << "buy button";
    QTest::newRow("刷新卖 of the order dialog's table") << "sell button";
    QTest::newRow("刷新买 of the classic dialog's table") << "classic buy button";
    QTest::newRow("刷新卖 of the classic dialog's table") << "classic sell button";
    QTest::newRow("order dialog opened") << "order dialog";
    QTest::newRow("classic dialog opened") << "classic dialog";
}

void tst_ListingTables::queriesNotSentAreTold()
{
    QFETCH(QString, action);
    // Both tables get their codes while the link is still up, so the queries that go with it are
    // not part of what is told later.
    QPeltClient_TradeOrderSelectWidget table;
    table.setMerpCode("AG01", 5, 0);
    QPeltClient_OrderSelectWidget classicTable;
    classicTable.setMerpCode("AG01", 5);
    QVERIFY(m_f->dropLink());
    // Cleared after the link is dropped, so that just the messages of the chosen action are
    // counted.
    m_f->messages.clear();
    // The log's length is remembered, and the part beyond it later holds just what the action
    // added.
    const QString log = TradeSessionFixture::tradeLog();
    std::unique_ptr<QDialog> dialog;
    if (action == "buy button") {
        table.buyRefresh()->click();
    } else if (action == "sell button") {
        table.sellRefresh()->click();
    } else if (action == "classic buy button") {
        classicTable.buyRefresh()->click();
    } else if (action == "classic sell button") {
        classicTable.sellRefresh()->click();
    } else if (action == "order dialog") {
        auto* order = new QPeltClient_TradeWindow(1, 0, nullptr, QString());
        // Giving the dialog its code is what asks for listings. Two sides are wanted, yet the user
        // must see a single message.
        order->setMerpInfo("AG09", "白银", 3, QString());
        dialog.reset(order);
    } else {
        auto* classic = new KelvoTradeWindow;
        classic->setMerpInfo("AG09", "白银", 3);
        dialog.reset(classic);
    }
    // Told once, and the log says nothing went out.
    QCOMPARE(m_f->messages.texts(), QStringList{"刷新请求没有发出,请检查交易连接后重新刷新."});
    const QString added = TradeSessionFixture::tradeLog().mid(log.size());
    QVERIFY2(added.contains("未发送"), qPrintable(added));
}

// Clicking a refresh button asks for its own side alone: Isbuy is 1 for the buy button and 0 for
// the sell button.
void tst_ListingTables::refreshButtons()
{
    QPeltClient_TradeOrderSelectWidget table;
    // Before a code the query asks for the empty code.
    table.buyRefresh()->click();
    QVERIFY(m_f->f.server.waitForCommand(0, "select_dorder_buy", 1));
    // The newest request is the button's own, because the table has no code and is not shown, so
    // no timer adds another behind it.
    const KelvoTest_TradeServer::Request first = m_f->f.server.requests(0).last();
    QCOMPARE(first.para.value("mcode").toString(), QString());
    QCOMPARE(first.para.value("Isbuy").toInt(), 1);
    QCOMPARE(first.para.value("length").toInt(), 8);
    QCOMPARE(table.buyRefresh()->toolTip(), QString("刷新买"));
    QCOMPARE(table.sellRefresh()->size(), QSize(28, 19));

    QPeltClient_OrderSelectWidget classicTable;
    classicTable.setMerpCode("AG01", 5);
    // The queries sent by setMerpCode() must be in before the count, otherwise the wait below
    // could end on one of them instead of on the click's.
    m_f->settledOrders();
    const int sells = m_f->f.server.count(0, "select_dorder_sell");
    classicTable.sellRefresh()->click();
    QVERIFY(m_f->f.server.waitForCommand(0, "select_dorder_sell", sells + 1));
    QCOMPARE(m_f->f.server.requests(0).last().para.value("Isbuy").toInt(), 0);
}

// The panel lists the buy levels from third to first and the sell levels from first to third, so
// the two best prices meet in the middle.
void tst_ListingTables::quotePanel()
{
    QPeltClient_TradeOrderSelectWidget table;
    QCOMPARE(column(table.buyQuotes(), 0), (QStringList{"买3", "买2", "买1"}));
    QCOMPARE(column(table.sellQuotes(), 0), (QStringList{"卖1", "卖2", "卖3"}));
    QCOMPARE(column(table.buyQuotes(), 1), (QStringList{"0.00", "0.00", "0.00"}));

    // The precision is read when the code is set, which turns the zeros of the empty panel from
    // 0.00 into 0.000.
    merpMap["CU02"].mpprecision = 3;
    table.setMerpCode("CU02", -1, 0);
    QCOMPARE(column(table.buyQuotes(), 1), (QStringList{"0.000", "0.000", "0.000"}));
    QCOMPARE(column(table.sellQuotes(), 2), (QStringList{"0", "0", "0"}));

    // The map holds shared pointers, so writing through this one changes the quote that the
    // widgets read; nothing has to be put back into the map.
    QSharedPointer<tPriceDataT> quote = priceMap.value("AG01");
    for (int level = 0; level < 3; ++level) {
        // Quantity comes first and price second. Level 0 of side A is 10 at 100.03 and lands in
        // the bottom buy row; level 2 is 12 at 98.03 and lands in the top one.
        quote->levelsA[level] = {10 + level, 100.03f - level};
        quote->levelsB[level] = {20 + level, 100.05f + level};
    }
    table.setMerpCode("AG01", 5, 0);
    QCOMPARE(column(table.buyQuotes(), 1), (QStringList{"98.03", "99.03", "100.03"}));
    QCOMPARE(column(table.buyQuotes(), 2), (QStringList{"12", "11", "10"}));
    QCOMPARE(column(table.sellQuotes(), 1), (QStringList{"100.05", "101.05", "102.05"}));
    QCOMPARE(table.sellQuotes()->item(0, 1)->toolTip(), QString("100.05"));

    // The host refreshes the panel on every price push.
    QPeltClient_TradeWindow dialog(1, 0, nullptr, QString());
    dialog.setMerpInfo("AG01", "白银", 3, QString());
    dialog.setOrderKind(0);
    // The dialog has already shown 100.03 and 10 for this level, so the new 99.50 and 7 can appear
    // only if the push repaints the panel.
    quote->levelsA[0] = {7, 99.5f};
    m_f->f.session()->emitListSignals();
    // Row 2 is the first buy level, because the buy rows are upside down.
    QCOMPARE(dialog.listings()->buyQuotes()->item(2, 1)->text(), QString("99.50"));
    QCOMPARE(dialog.listings()->buyQuotes()->item(2, 2)->text(), QString("7"));
}

// The limit applies to "vq" and begins at five orders: a count of 4 still opens the dialog and 5
// is refused. Another company passes with 9.
void tst_ListingTables::dayLimit_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("opens");

    QTest::newRow("vq, 4 passes") << "vq" << 4 << true;
    QTest::newRow("vq, 5 refused") << "vq" << 5 << false;
    QTest::newRow("other, 9 passes") << "qz" << 9 << true;
}

void tst_ListingTables::dayLimit()
{
    QFETCH(QString, company);
    QFETCH(int, count);
    QFETCH(bool, opens);

    CompanyName = company;
    QPeltClient_TradeOrderSelectWidget table;
    // The third argument is the number of orders already placed for this product today, the figure
    // that the limit is compared with.
    table.setMerpCode("AG01", 5, count);
    reply(false, QJsonArray{listing(1, "AG01", 100.07, 4)});
    bool opened = false;
    QObject watch; // the watch ends with the case
    // Set up before the click, because the dialog opens and has to be closed within it. The result
    // is compared right afterwards without a wait.
    KelvoTest_DialogWatch::whenOpens(&watch, [&opened](QDialog* dialog) {
        opened = qobject_cast<QPeltClient_OrderPutup*>(dialog) != nullptr;
        dialog->close();
    });
    qobject_cast<QPushButton*>(table.sellTable()->cellWidget(0, 7))->click();
    if (!opens)
        QCOMPARE(m_f->messages.texts(), QStringList{"你今天该品种的下单次数已满!"});
    else
        QVERIFY(m_f->messages.texts().isEmpty());
    QCOMPARE(opened, opens);
}

// A fill reuses the row's button and items. If each fill connected the button again, one click
// after the first reply and 50 refills would run the handler 51 times.
void tst_ListingTables::fillsReuseButtonsOneClickOneTake()
{
    QPeltClient_TradeOrderSelectWidget table;
    table.setMerpCode("AG01", 5, 0);
    reply(false, QJsonArray{listing(1, "AG01", 100.07, 4), listing(2, "AG01", 100.08, 4)});
    QPushButton* first = qobject_cast<QPushButton*>(table.sellTable()->cellWidget(0, 7));
    QTableWidgetItem* item = table.sellTable()->item(0, 5);
    const auto shared = table.cachedReply("AG01", false);
    // The stored reply itself is passed back in, so the content stays the same and any change of
    // objects is due to the fill alone.
    for (int i = 0; i < 50; ++i)
        table.slot_OrderSelectInfoResponse(shared, false);
    QCOMPARE(qobject_cast<QPushButton*>(table.sellTable()->cellWidget(0, 7)), first);
    QCOMPARE(table.sellTable()->item(0, 5), item);

    int opened = 0;
    QObject watch; // the watch ends with the case
    KelvoTest_DialogWatch::whenOpens(&watch, [&opened](QDialog* dialog) {
        ++opened;
        auto* putup = qobject_cast<QPeltClient_OrderPutup*>(dialog);
        // Two of the four open are taken, so the order's number shows that the quantity comes from
        // the box and not from the listing.
        putup->quantityBox()->setValue(2);
        putup->okButton()->click();
    });
    QSignalSpy sent(&table, &KelvoTrade_ListingWidget::takeSent);
    first->click();
    QCOMPARE(opened, 1);
    QCOMPARE(sent.count(), 1);
    const QList<QJsonObject> orders = m_f->settledOrders();
    QCOMPARE(orders.size(), 1);
    // Taking a sell listing sends a buy order, with the listing's id as matchid and its price
    // unchanged.
    QCOMPARE(orders.at(0).value("Isbuy").toInt(), 1);
    QCOMPARE(orders.at(0).value("number").toDouble(), 2.0);
    QCOMPARE(orders.at(0).value("matchid").toInt(), 1);
    QCOMPARE(orders.at(0).value("price").toDouble(), 100.07);
}

// The number at the end of the log text tells the reasons apart: 1 when no reply is stored for the
// current code, 2 when the row lies outside the reply or the price is unusable.
void tst_ListingTables::takeWithoutReplyOrOutside_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("logged");

    QTest::newRow("rows of another code") << "code"
                                          << "QPeltClient_TradeOrderSelectWidget slot_BtnClicked 1";
    QTest::newRow("a row past the reply") << "row"
                                          << "QPeltClient_TradeOrderSelectWidget slot_BtnClicked 2";
    QTest::newRow("a negative row") << "negative"
                                    << "QPeltClient_TradeOrderSelectWidget slot_BtnClicked 2";
    QTest::newRow("no price") << "price"
                              << "QPeltClient_TradeOrderSelectWidget slot_BtnClicked 2";
}

void tst_ListingTables::takeWithoutReplyOrOutside()
{
    QFETCH(QString, change);
    QFETCH(QString, logged);

    QPeltClient_TradeOrderSelectWidget table;
    table.setMerpCode("AG01", 5, 0);
    reply(true, QJsonArray{listing(1, "AG01", 100.07, 4)});
    QPushButton* take = qobject_cast<QPushButton*>(table.buyTable()->cellWidget(0, 7));
    // The order dialog's table keeps the old AG01 rows until an answer comes, so their button can
    // still be clicked although nothing is stored for CU02. The other changes work on the button's
    // own properties: row 1 is one past the single listing.
    if (change == "code")
        table.setMerpCode("CU02", -1, 0);
    else if (change == "row")
        take->setProperty("row", 1);
    else if (change == "negative")
        take->setProperty("row", -1);
    else
        take->setProperty("price", std::numeric_limits<double>::quiet_NaN());
    bool opened = false;
    QObject watch; // the watch ends with the case
    KelvoTest_DialogWatch::whenOpens(&watch, [&opened](QDialog* dialog) {
        opened = true;
        dialog->close();
    });
    take->click();
    // Leaves time for a dialog that would open from the event loop and not within the click.
    QTest::qWait(50);
    QVERIFY(!opened);
    QVERIFY(m_f->f.tradeLog().contains(logged));
    QVERIFY(m_f->settledOrders().isEmpty());
}

// The text shows the whole part of the quantity, while the box is held to the range of an int.
// With less than one whole unit open, its maximum is 1 and OK is disabled.
void tst_ListingTables::outlandishQuantities_data()
{
    QTest::addColumn<double>("open");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("canTake");

    // The text "1e300" is a mark for the test body and not the expected cell text: written out,
    // the number has 301 digits, of which the leading ones are compared.
    QTest::newRow("huge") << 1e300 << QString("1e300") << INT_MAX << true;
    // 3000000000 lies above INT_MAX, 2147483647, so the cell shows it in full while the box stops
    // at INT_MAX.
    QTest::newRow("above int") << 3e9 << "3000000000" << INT_MAX << true;
    // The fraction is cut towards zero, so -5.5 reads -5 and not -6.
    QTest::newRow("negative") << -5.5 << "-5" << 1 << false;
    QTest::newRow("below one") << 0.4 << "0" << 1 << false;
}

void tst_ListingTables::outlandishQuantities()
{
    QFETCH(double, open);
    QFETCH(QString, shown);
    QFETCH(int, maximum);
    QFETCH(bool, canTake);

    QPeltClient_TradeOrderSelectWidget table;
    table.setMerpCode("AG01", 5, 0);
    reply(false, QJsonArray{listing(1, "AG01", 100.07, open)});
    const QString text = table.sellTable()->item(0, 6)->text();
    // The whole part in digits, however long (a double's own digits).
    if (shown == "1e300")
        QVERIFY(text.size() == 301 && text.startsWith("10000000000000000"));
    else
        QCOMPARE(text, shown);
    // Starts at a value that no row expects, so the case fails if the dialog never opens.
    int boxMaximum = 0;
    bool okEnabled = true;
    QObject watch; // the watch ends with the case
    KelvoTest_DialogWatch::whenOpens(&watch, [&](QDialog* dialog) {
        auto* putup = qobject_cast<QPeltClient_OrderPutup*>(dialog);
        boxMaximum = putup->quantityBox()->maximum();
        okEnabled = putup->okButton()->isEnabled();
        dialog->close();
    });
    qobject_cast<QPushButton*>(table.sellTable()->cellWidget(0, 7))->click();
    QCOMPARE(boxMaximum, maximum);
    QCOMPARE(okEnabled, canTake);
    QVERIFY(m_f->settledOrders().isEmpty());
}

// The open dialog works on the listing it was opened with. Were it to read the row again on OK,
// the user would confirm one price and send another.
void tst_ListingTables::refillLeavesTheOpenDialogAlone()
{
    QPeltClient_TradeOrderSelectWidget table;
    table.setMerpCode("AG01", 5, 0);
    reply(true, QJsonArray{listing(1, "AG01", 100.07, 4)});
    QObject watch; // the watch ends with the case
    KelvoTest_DialogWatch::whenOpens(&watch, [&table](QDialog* dialog) {
        auto* putup = qobject_cast<QPeltClient_OrderPutup*>(dialog);
        // A new reply fills the same row with another listing meanwhile.
        tOrderSelectInfo other;
        other.id = 2;
        other.mmcode = "AG01";
        other.price = 90;
        other.oddnumber = 50;
        // Filled while the click that opened the dialog is still being handled, just as a timed
        // refresh could do it.
        table.slot_OrderSelectInfoResponse(record({other}), true);
        // The box is limited by the first listing's 4 open, so 9 becomes 4. With the new listing's
        // 50 the 9 would have been accepted.
        putup->quantityBox()->setValue(9);
        QCOMPARE(putup->quantityBox()->value(), 4);
        putup->okButton()->click();
    });
    qobject_cast<QPushButton*>(table.buyTable()->cellWidget(0, 7))->click();
    // The table shows the new price of 90, while the order below carries price, id and quantity of
    // the first listing.
    QCOMPARE(table.buyTable()->item(0, 5)->text(), QString("90.00"));
    const QList<QJsonObject> orders = m_f->settledOrders();
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.at(0).value("price").toDouble(), 100.07);
    QCOMPARE(orders.at(0).value("matchid").toInt(), 1);
    QCOMPARE(orders.at(0).value("number").toDouble(), 4.0);
    QCOMPARE(orders.at(0).value("Isbuy").toInt(), 0);
}

// The lister's cell opens a page with the user name and the variety's cell one with the commodity
// number. Other columns, and addresses that are not web ones, open nothing.
void tst_ListingTables::pagesOfARow_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("page");

    // The "&" in the name must become %26, otherwise the page would read "a" as the name and "b"
    // as a further parameter.
    QTest::newRow("lister, encoded") << "http://127.0.0.1:1/p?" << 3 << "http://127.0.0.1:1/p?logname=a%26b";
    QTest::newRow("variety") << "http://127.0.0.1:1/p?" << 2 << "http://127.0.0.1:1/p?productId=57";
    QTest::newRow("price: nothing") << "http://127.0.0.1:1/p?" << 5 << QString();
    QTest::newRow("no web address: nothing") << "javascript:alert(1)//" << 3 << QString();
    QTest::newRow("a file: nothing") << "file:///tmp/x?" << 2 << QString();
}

void tst_ListingTables::pagesOfARow()
{
    QFETCH(QString, base);
    QFETCH(int, column);
    QFETCH(QString, page);

    // Both page addresses get the same base, so the parameter in the result shows which kind of
    // page was asked for.
    MerpPropertyUserpUrl = base;
    MerpPropertyMerpUrl = base;
    QPeltClient_TradeOrderSelectWidget table;
    table.setMerpCode("AG01", 5, 0);
    QJsonObject one = listing(1, "AG01", 100.07, 4);
    one["username"] = "a&b";
    one["commodity"] = 57;
    reply(true, QJsonArray{one});
    // In place before the click, so that the address is recorded here.
    KelvoTest_LauncherRecorder launcher;
    QTableWidget* buy = table.buyTable();
    const QRect cell = buy->visualItemRect(buy->item(0, column));
    table.show();
    // Item views receive mouse events in their viewport, and the rectangle of the cell is in the
    // viewport's coordinates.
    QTest::mouseClick(buy->viewport(), Qt::LeftButton, {}, cell.center());
    // Emptied before the checks, because a failing one returns at once and would leave the
    // addresses to later cases.
    MerpPropertyUserpUrl.clear();
    MerpPropertyMerpUrl.clear();
    if (page.isEmpty())
        QVERIFY(launcher.urls.isEmpty());
    else
        QCOMPARE(launcher.urls, QList<QUrl>{QUrl(page)});
}

// The classic table takes a listing without asking first: one click sends an order for the whole
// open quantity and disables the button until the next fill.
void tst_ListingTables::immediateTakeSendsTheOpenQuantityOnce()
{
    QPeltClient_OrderSelectWidget table;
    table.setMerpCode("AG01", 5);
    QJsonObject sell = listing(77, "AG01", 101.5, 6);
    // The total of 10 differs from the 6 still open, so the order's number shows which of the two
    // was sent.
    sell["number"] = 10;
    reply(false, QJsonArray{listing(76, "AG01", 101.4, 3), sell});
    QSignalSpy sent(&table, &KelvoTrade_ListingWidget::takeSent);
    QPushButton* take = qobject_cast<QPushButton*>(table.sellTable()->cellWidget(1, 5));
    take->click();
    // A disabled button ignores click(), which is what keeps a double click from sending two
    // orders.
    take->click();
    QVERIFY(!take->isEnabled());
    QCOMPARE(sent.count(), 1);
    QVERIFY(m_f->messages.all().isEmpty());
    QList<QJsonObject> orders = m_f->settledOrders();
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.at(0).value("Isbuy").toInt(), 1);
    QCOMPARE(orders.at(0).value("number").toDouble(), 6.0);
    QCOMPARE(orders.at(0).value("price").toDouble(), 101.5);
    QCOMPARE(orders.at(0).value("modetype").toInt(), 2);
    QCOMPARE(orders.at(0).value("matchid").toInt(), 77);
    QCOMPARE(orders.at(0).value("commodity").toInt(), 5);
    QCOMPARE(orders.at(0).value("address").toInt(), 0);

    // The next fill gives a working button again.
    reply(false, QJsonArray{listing(76, "AG01", 101.4, 3), sell});
    // Looked up again, since the button in the cell after a fill need not be the one clicked
    // before.
    take = qobject_cast<QPushButton*>(table.sellTable()->cellWidget(1, 5));
    QVERIFY(take->isEnabled());
    take->click();
    // The count covers the whole case: one order from the first fill and one from the second.
    QCOMPARE(m_f->settledOrders().size(), 2);
}

void tst_ListingTables::immediateTakeWhileLinkDownSaysItWasNotSent()
{
    QPeltClient_OrderSelectWidget table;
    table.setMerpCode("AG01", 5);
    reply(false, QJsonArray{listing(77, "AG01", 101.5, 6)});
    // Dropped after the reply, which needs the link to arrive. The row and its button remain from
    // that fill.
    QVERIFY(m_f->dropLink());
    QSignalSpy sent(&table, &KelvoTrade_ListingWidget::takeSent);
    QPushButton* take = qobject_cast<QPushButton*>(table.sellTable()->cellWidget(0, 5));
    QVERIFY(take);
    // Since takeSent is what tells the host to await an answer, it must not be emitted for an
    // order that never left; the host would otherwise stay busy.
    take->click();
    // Nothing to await: the button stays for another try.
    QCOMPARE(sent.count(), 0);
    QVERIFY(take->isEnabled());
    QCOMPARE(m_f->messages.texts(), QStringList{"订单没有发出,请检查交易连接后重新下单."});
}

// Each row spoils a single value of an otherwise good listing, so a refusal can be traced to that
// value.
void tst_ListingTables::immediateTakeOfBadListings_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("open");
    QTest::addColumn<QString>("code");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("no price") << nan << 5.0 << "AG01";
    QTest::newRow("endless price") << inf << 5.0 << "AG01";
    QTest::newRow("negative price") << -1.0 << 5.0 << "AG01";
    QTest::newRow("nothing open") << 100.0 << 0.0 << "AG01";
    QTest::newRow("negative open") << 100.0 << -4.0 << "AG01";
    QTest::newRow("endless open") << 100.0 << inf << "AG01";
    QTest::newRow("another code in the reply") << 100.0 << 5.0 << "CU02";
}

void tst_ListingTables::immediateTakeOfBadListings()
{
    QFETCH(double, price);
    QFETCH(double, open);
    QFETCH(QString, code);

    QPeltClient_OrderSelectWidget table;
    table.setMerpCode("AG01", 5);
    tOrderSelectInfo good;
    good.mmcode = "AG01";
    good.price = 100;
    good.oddnumber = 1;
    tOrderSelectInfo bad = good;
    bad.mmcode = code;
    bad.price = price;
    bad.oddnumber = open;
    // The good listing comes first and gives the reply its code AG01, so the spoiled one stays in
    // that reply even when its own code is CU02.
    table.slot_OrderSelectInfoResponse(record({good, bad}), true);
    // A spoiled listing is still shown as a row; it is refused when it is clicked.
    QCOMPARE(table.buyTable()->rowCount(), 2);
    qobject_cast<QPushButton*>(table.buyTable()->cellWidget(1, 5))->click();
    QVERIFY(m_f->f.tradeLog().contains("QPeltClient_OrderSelectWidget slot_BtnClicked 2"));
    QVERIFY(m_f->settledOrders().isEmpty());

    // Rows of a code the widget no longer shows: nothing cached for it.
    table.setMerpCode("AG09", 9);
    // This reply is for AG01 while the widget shows AG09, so it is stored under its own code and
    // nothing is found for AG09.
    table.slot_OrderSelectInfoResponse(record({good}), true);
    // The classic table empties itself when the code changes and leaves no old button to click, so
    // one is made by hand with the properties that the slot reads from its sender.
    QPushButton* stale = new QPushButton(&table);
    stale->setProperty("isBuy", false);
    stale->setProperty("row", 0);
    connect(stale, &QPushButton::clicked, &table, &QPeltClient_OrderSelectWidget::slot_BtnClicked);
    stale->click();
    QVERIFY(m_f->f.tradeLog().contains("QPeltClient_OrderSelectWidget slot_BtnClicked 1"));
    QVERIFY(m_f->settledOrders().isEmpty());
}

void tst_ListingTables::hostShowsTheTakeAndCloses_data()
{
    QTest::addColumn<bool>("classic");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("shown");

    QTest::newRow("order dialog, done") << false << 1 << "下单成功";
    QTest::newRow("order dialog, refused") << false << 2 << "未找到对应用户";
    QTest::newRow("classic dialog, done") << true << 1 << "下单成功";
}

// From the take until the server's answer the host is busy. Result 1 shows the success text and
// closes the dialog; another result shows its reason and leaves the dialog open for a new try.
void tst_ListingTables::hostShowsTheTakeAndCloses()
{
    QFETCH(bool, classic);
    QFETCH(int, result);
    QFETCH(QString, shown);

    QObject watch; // the watch ends with the case
    std::unique_ptr<KelvoTrade_OrderDialog> dialog;
    QTableWidget* sell = nullptr;
    int takeColumn = 0;
    if (classic) {
        auto* window = new KelvoTradeWindow;
        // Handed to the owner at once, so the window is deleted even if a later check returns
        // early.
        dialog.reset(window);
        window->setMerpInfo("AG01", "白银", 3);
        window->setOrderKind(0);
        sell = window->listings()->sellTable();
        takeColumn = 5;
    } else {
        auto* window = new QPeltClient_TradeWindow(1, 0, nullptr, QString());
        dialog.reset(window);
        window->setMerpInfo("AG01", "白银", 3, QString());
        window->setOrderKind(0);
        sell = window->listings()->sellTable();
        takeColumn = 7;
        // In the order dialog a click opens a second dialog whose OK sends the take. The classic
        // window sends straight away and needs no watcher.
        KelvoTest_DialogWatch::whenOpens(
            &watch, [](QDialog* putup) { qobject_cast<QPeltClient_OrderPutup*>(putup)->okButton()->click(); });
    }
    dialog->show();
    reply(false, QJsonArray{listing(5, "AG01", 100.06, 3)});
    QCOMPARE(sell->rowCount(), 1);
    // No result is awaited before the take.
    m_f->answer(1);
    // Gives the unasked answer time to arrive; it must neither show a message nor close the
    // dialog.
    QTest::qWait(100);
    QVERIFY(m_f->messages.texts().isEmpty());
    QVERIFY(dialog->isVisible());

    qobject_cast<QPushButton*>(sell->cellWidget(0, takeColumn))->click();
    // Busy must hold before any answer is sent, which proves that the take itself started the
    // waiting.
    QVERIFY(dialog->busy());
    QCOMPARE(m_f->settledOrders().size(), 1);
    m_f->answer(result);
    // Waits for the state and not for a fixed time, because the answer travels through the
    // loopback connection.
    QVERIFY(kelvoTestWaitFor([&] { return !dialog->busy(); }, kKelvoTestPatienceMs));
    QVERIFY(m_f->messages.texts().join("|").contains(shown));
    QCOMPARE(dialog->isVisible(), result != 1);
}

// Supplies main() with the application object that widgets need. The moc output is included below
// it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(tst_ListingTables)
#include "tst_ListingTables.moc"
