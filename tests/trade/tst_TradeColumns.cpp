/*
 * Checks how the column tables in the configuration become table columns, and how the position
 * windows look columns up by key. A case loads a configuration with its own or the shipped tables,
 * then reads it through KelvoTrade_ColumnTable or builds a window on it. Reading works only while
 * the configuration's document is loaded, so the configuration is kept in a local for that time.
 * The window classes keep their first lookup for the whole process, which ties the results to the
 * table each class first saw.
 */
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_TradeConfig.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTrade_ColumnTable.h"
#include "QPeltClient_HoldWindow.h"
#include "QPeltClient_ValueInsuredPositionWindow.h"
#include "QTradeHoldWindow.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QtTest>
#include <memory>

// The column tables of trade0 and the windows' cached lookups. The caches
// live for the process: this executable builds each window class under the
// tables its cases name and no other.
class tst_TradeColumns : public QObject
{
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void tableSetUp();
    void missingTableGivesNoColumns();
    void shippedTables_data();
    void shippedTables();
    void classesKeepTheirFirstIndexes();
    void allHiddenDividesBySeventeen();

private:
    // A configuration whose holdtable is table, loaded.
    std::unique_ptr<KelvoTest_TradeConfig> configWith(const QString& holdTable,
                                                      const QString& valueInsureTable = QString())
    {
        // A table left as a null string means the shipped one is used, which shippedTables relies
        // on. Text given here takes its place.
        KelvoTest_TradeConfig::Options options;
        options.holdTable = holdTable;
        options.valueInsureTable = valueInsureTable;
        auto config = std::make_unique<KelvoTest_TradeConfig>(quint16(1), m_web, options);
        // Without this step the tables cannot be read; missingTableGivesNoColumns shows what is
        // left once the document is released.
        config->config().loadDocument();
        return config;
    }

    KelvoTest_HttpResponder m_web;
};

void tst_TradeColumns::reading_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");

    // Positions count the name elements alone. By plain child nodes C would be at 3, but the
    // comment is skipped and it gets 2.
    QTest::newRow("a comment as third child does not count")
        << "<holdtable><name key=\"A\"/><name key=\"B\"/><!-- note --><name key=\"C\"/></holdtable>" << "C" << 2 << 3;
    QTest::newRow("another element does not count")
        << "<holdtable><name key=\"A\"/><column key=\"X\"/><name key=\"C\"/></holdtable>" << "C" << 1 << 2;
    // Both columns stay in the table, hence the count of 3; only the lookup by key goes to the
    // later one.
    QTest::newRow("a key twice: the later column")
        << "<holdtable><name key=\"HW_TIME\"/><name key=\"B\"/><name key=\"HW_TIME\"/></holdtable>" << "HW_TIME" << 2
        << 3;
    QTest::newRow("an unconfigured key") << "<holdtable><name key=\"A\"/></holdtable>" << "HW_TIME" << -1 << 1;
    QTest::newRow("keys are not trimmed") << "<holdtable><name key=\" A\"/></holdtable>" << "A" << -1 << 1;
    QTest::newRow("columns without key share the empty key")
        << "<holdtable><name/><name key=\"A\"/><name ColumnName=\"x\"/></holdtable>" << "" << 2 << 3;
}

void tst_TradeColumns::reading()
{
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(int, index);
    QFETCH(int, count);
    const auto config = configWith(table);
    KelvoTrade_ColumnTable columns;
    columns.read(QStringLiteral("holdtable"));
    QCOMPARE(columns.columnIndex(key), index);
    QCOMPARE(columns.columns.size(), count);
    // The map is keyed by position without gaps, so its last key is one less than its size. A
    // skipped element that used up a number would break this.
    QCOMPARE(columns.columns.lastKey(), count - 1);
}

void tst_TradeColumns::tableSetUp()
{
    const auto config = configWith(QStringLiteral(
        "<holdtable>"
        "<name ColumnName=\"甲 \" key=\"A\" Columnwidth=\"120\" hide=\"2\" BtnName=\"按\"/>"
        "<name ColumnName=\"乙\" key=\"B\" Columnwidth=\"12px\" hide=\"\"/>"
        "<name ColumnName=\"丙\" key=\"C\" Columnwidth=\"-\" hide=\"x\"/>"
        "<name ColumnName=\"丁\" key=\"D\" Columnwidth=\"99999999999999\" hide=\"1\"/>"
        "</holdtable>"));
    KelvoTrade_ColumnTable columns;
    columns.read(QStringLiteral("holdtable"));
    const ColumnInfo first = columns.columns.value(0);
    QCOMPARE(first.ColumnName, QStringLiteral("甲 "));
    QCOMPARE(first.Columnwidth, 120);
    QCOMPARE(first.hide, 2);
    QCOMPARE(first.BtnName, QStringLiteral("按"));
    // Numbers that do not read as decimals are 0.
    QCOMPARE(columns.columns.value(1).Columnwidth, 0);
    QCOMPARE(columns.columns.value(2).hide, 0);
    // 99999999999999 is a decimal number but does not fit an int, so it reads as 0 as well.
    QCOMPARE(columns.columns.value(3).Columnwidth, 0);

    QTableWidget table;
    // Returns the number of visible columns, not of all. Hide values 2 and 1 hide the first and
    // last; the empty one and x read as 0 and leave two shown.
    QCOMPARE(columns.apply(&table), 2);
    QCOMPARE(table.columnCount(), 4);
    QCOMPARE(table.horizontalHeaderItem(0)->text(), QStringLiteral("甲 "));
    QVERIFY(table.isColumnHidden(0));
    QVERIFY(!table.isColumnHidden(1));
    QVERIFY(!table.isColumnHidden(2));
    QVERIFY(table.isColumnHidden(3));
    // A hidden column keeps its width for when it is shown.
    table.showColumn(0);
    QCOMPARE(table.columnWidth(0), 120);
}

void tst_TradeColumns::missingTableGivesNoColumns()
{
    // A blank, not a null string: null would bring in the shipped table, and this case needs none
    // at all.
    const auto config = configWith(QStringLiteral(" "));
    KelvoTrade_ColumnTable columns;
    columns.read(QStringLiteral("holdtable"));
    QVERIFY(columns.columns.isEmpty());
    QCOMPARE(columns.columnIndex(QStringLiteral("HW_ORDER_ID")), -1);
    // Outside the load of the configuration nothing is found either.
    config->config().releaseDocument();
    // This table was not replaced, so the shipped one would give 20 columns if the document were
    // still loaded.
    columns.read(QStringLiteral("valueInsuretable"));
    QVERIFY(columns.columns.isEmpty());
}

void tst_TradeColumns::shippedTables_data()
{
    // count takes in the hidden columns and shown leaves them out. For holdtable that is 21 and
    // 18, so three are hidden.
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("button");

    QTest::newRow("holdtable") << "holdtable" << 21 << 18 << "HW_TIME" << 6 << "成交时间 " << "";
    QTest::newRow("holdtable close button") << "holdtable" << 21 << 18 << "HW_CLOSE_POSITION" << 16 << "保价结算"
                                            << "保价结算";
    QTest::newRow("valueInsuretable build price")
        << "valueInsuretable" << 20 << 16 << "HW_BUILD_PRICE" << 10 << "建仓价" << "";
    // Header and button text are separate attributes and differ here, so a mix-up of the two would
    // show.
    QTest::newRow("valueInsuretable delivery")
        << "valueInsuretable" << 20 << 16 << "VW_APPLY_DELIVERY_EARLY" << 17 << "申请提前交割" << "申请交割";
    QTest::newRow("ordertable") << "ordertable" << 13 << 9 << "OW_CANCLE_ORDER" << 12 << "撤单" << "撤单";
    QTest::newRow("ordertable header") << "ordertable" << 13 << 9 << "OW_TRADE_INFO" << 9 << "(建/平)仓单" << "";
}

void tst_TradeColumns::shippedTables()
{
    QFETCH(QString, tag);
    QFETCH(int, count);
    QFETCH(int, shown);
    QFETCH(QString, key);
    QFETCH(int, index);
    QFETCH(QString, header);
    QFETCH(QString, button);
    const auto config = configWith(QString());
    KelvoTrade_ColumnTable columns;
    columns.read(tag);
    QTableWidget table;
    QCOMPARE(columns.apply(&table), shown);
    QCOMPARE(columns.columns.size(), count);
    QCOMPARE(columns.columnIndex(key), index);
    QCOMPARE(columns.columns.value(index).ColumnName, header);
    QCOMPARE(columns.columns.value(index).BtnName, button);
}

void tst_TradeColumns::classesKeepTheirFirstIndexes()
{
    // Declared outside the block so that the window outlives the configuration it was built under.
    // The lookup that follows has to answer without that configuration.
    std::unique_ptr<QTradeHoldWindow> first;
    {
        const auto config = configWith(QString());
        // The first QTradeHoldWindow of the process settles the class's lookup. A case building
        // one earlier under another table would change the 6 expected below.
        first.reset(new QTradeHoldWindow);
    }
    QCOMPARE(first->column(KelvoTrade_HoldTable::TIME), 6);
    const QString moved = QStringLiteral(
        "<holdtable><name key=\"HW_TIME\"/><name key=\"HW_ORDER_ID\"/><name key=\"HW_NOW_PRICE\"/></holdtable>");
    const auto config = configWith(moved);
    QTradeHoldWindow second;
    // Its own table has HW_TIME first, the class's lookup keeps column 6.
    QCOMPARE(second.columnIndex(QStringLiteral("HW_TIME")), 0);
    QCOMPARE(second.column(KelvoTrade_HoldTable::TIME), 6);
    QCOMPARE(second.column(KelvoTrade_HoldTable::NOW_PRICE), 9);
    // Another class resolves the same key on its own.
    QPeltClient_HoldWindow other;
    QCOMPARE(other.column(KelvoTrade_HoldTable::TIME), 0);
    QCOMPARE(other.column(KelvoTrade_HoldTable::NOW_PRICE), 2);
    // The moved table has no such key, so the lookup gives -1. The key's name, checked next, is
    // available even though that column is missing too.
    QCOMPARE(other.column(KelvoTrade_HoldTable::CLOSE_POSITION), -1);
    QCOMPARE(other.key(KelvoTrade_HoldTable::BUILD_PRICE), QStringLiteral("HW_BUILD_PRICE"));
}

void tst_TradeColumns::allHiddenDividesBySeventeen()
{
    QString table = QStringLiteral("<valueInsuretable>");
    // Eight columns give the indexes 0 to 7, so that both the wider column 6 and the ordinary
    // column 7 exist.
    for (int i = 0; i < 8; ++i)
        table += QStringLiteral("<name key=\"K%1\" Columnwidth=\"30\" hide=\"1\"/>").arg(i);
    table += QStringLiteral("</valueInsuretable>");
    const auto config = configWith(QString(), table);
    QPeltClient_ValueInsuredPositionWindow window;
    // Before the window is laid out the count is the true one, 0. Once shown, 17 takes its place,
    // which leaves the width something to be divided by.
    QCOMPARE(window.visibleColumnCount(), 0);
    QCOMPARE(window.key(KelvoTrade_HoldTable::BUILD_PRICE), QStringLiteral("HW_BUILD_PRICE"));
    QCOMPARE(window.key(KelvoTrade_HoldTable::NOW_PRICE), QStringLiteral("VW_NOW_PRICE"));
    window.resize(1700, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));
    // The widths come from the table's width, so they are checked only after the layout has given
    // it the full 1700.
    QTRY_COMPARE_WITH_TIMEOUT(window.table()->width(), 1700, kKelvoTestPatienceMs);
    QCOMPARE(window.visibleColumnCount(), 17);
    // 1700 / 17 = 100: 98 each, column 6 100 + 45.
    QCOMPARE(window.table()->horizontalHeader()->sectionSize(7), 0);
    // A hidden section reports a size of 0. Showing it brings out the width stored by the layout,
    // not the 30 from the configuration.
    window.table()->showColumn(7);
    window.table()->showColumn(6);
    QCOMPARE(window.table()->columnWidth(7), 98);
    QCOMPARE(window.table()->columnWidth(6), 145);
}

// Widgets are created here, so a full application object is needed.
QTEST_MAIN(tst_TradeColumns)
#include "tst_TradeColumns.moc"
