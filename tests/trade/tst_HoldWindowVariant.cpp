/*
 * Runs QTradeHoldWindow on a column table with two columns cut out and checks that rows, buttons,
 * the delivery request and the widths still work with shifted column numbers. options() edits the
 * shipped table's text, and each test passes the result to its fixture before making a window.
 * Position lists then go in through the fixture; results come back as cells, recorded dialogs or
 * the command sent to the test server.
 */
#include "KelvoTest_WaitFor.h"
#include "PositionActionsFixture.h"
#include "QPeltClient_MerpDeliverWindow.h"
#include "QTradeHoldWindow.h"

#include <QPointer>
#include <QHeaderView>
#include <QtTest>

using Column = KelvoTrade_HoldTable::Column;

// QTradeHoldWindow on a holdtable of its own (the class's column indexes are
// kept for the process, so this executable builds it on this table alone):
// the shipped one without the id and early-delivery columns, 17 shown.
class tst_HoldWindowVariant : public QObject
{
    Q_OBJECT

private slots:
    void rowsWithoutAnIdColumn();
    void deliveryTakesTheKeptId();
    void widths_data();
    void widths();

private:
    static KelvoTest_TradeConfig::Options options()
    {
        // Each key's whole element is cut, from the '<' before the key to the "/>" after it. With
        // '<' at 100 and "/>" at 140, 42 characters go, the + 2 taking in the "/>" itself.
        QString table = KelvoTest_TradeConfig::shippedTable(QStringLiteral("holdtable"));
        for (const char* key : {"HW_ORDER_ID", "HW_APPLY_DELIVERY_EARLY"}) {
            const int at = table.indexOf(QLatin1String(key));
            const int start = table.lastIndexOf(QLatin1Char('<'), at);
            table.remove(start, table.indexOf(QLatin1String("/>"), at) + 2 - start);
        }
        KelvoTest_TradeConfig::Options options;
        options.holdTable = table;
        return options;
    }
};

void tst_HoldWindowVariant::deliveryTakesTheKeptId()
{
    PositionActionsFixture f(options());
    QVERIFY(f.start());
    const auto hold = f.window<QTradeHoldWindow>();
    f.show({HoldWindowFixture::position(7, 3)});
    // The slot is called without a position, so the current row has to be set first.
    hold->table()->setCurrentCell(0, 1);
    QVERIFY(QMetaObject::invokeMethod(hold.get(), "slot_showDeliverWindow"));
    QPointer<QPeltClient_MerpDeliverWindow> window = PositionActionsFixture::shown<QPeltClient_MerpDeliverWindow>();
    QVERIFY(window);
    QTest::mouseClick(window->findChild<QPushButton*>("m_deliverPushButton"), Qt::LeftButton);
    QVERIFY(f.server.waitForCommand(0, "delivery"));
    // No cell shows the id 7 here, so the request must get it from what the window keeps for the
    // row.
    QCOMPARE(f.sent("delivery").at(0).para.value("posid").toInt(), 7);
    window->close();
}

void tst_HoldWindowVariant::rowsWithoutAnIdColumn()
{
    HoldWindowFixture f(options());
    const auto hold = f.window<QTradeHoldWindow>();
    QCOMPARE(hold->table()->columnCount(), 19);
    QCOMPARE(hold->column(Column::ORDER_ID), -1);
    QCOMPARE(hold->column(Column::APPLY_DELIVERY_EARLY), -1);
    // TIME comes six places after ORDER_ID in the enum; with the id column gone it moves up to 5.
    QCOMPARE(hold->column(Column::TIME), 5);

    f.show({HoldWindowFixture::position(1, 2), HoldWindowFixture::position(2, 5, 0, "CU02")});
    QCOMPARE(hold->table()->rowCount(), 2);
    QPointer<QPushButton> close = HoldWindowFixture::button(*hold, 1, Column::CLOSE_POSITION);
    QTableWidgetItem* name = hold->table()->item(1, hold->column(Column::PRODUCT_NAME));
    // No early-delivery button anywhere in the row.
    int buttons = 0;
    for (int c = 0; c < hold->table()->columnCount(); ++c)
        buttons += hold->table()->cellWidget(1, c) ? 1 : 0;
    // A full row has five buttons, and one column of them was cut.
    QCOMPARE(buttons, 4);

    // Quotes refresh the rows in place: the same items and buttons.
    for (float price : {11.0f, 12.0f, 13.0f}) {
        HoldWindowFixture::quote("CU02", price);
        f.show(positionList);
    }
    QCOMPARE(hold->table()->rowCount(), 2);
    // The same pointers after three refreshes mean that nothing was rebuilt, so a press in
    // progress would not lose its button.
    QCOMPARE(HoldWindowFixture::button(*hold, 1, Column::CLOSE_POSITION), close.data());
    QCOMPARE(hold->table()->item(1, hold->column(Column::PRODUCT_NAME)), name);
    QCOMPARE(HoldWindowFixture::cell(*hold, 1, Column::NOW_PRICE), QStringLiteral("13.00"));

    // The button finds its row by the position's id.
    close->click();
    QCOMPARE(f.ui.dialogs.size(), 1);
    QCOMPARE(f.ui.dialogs.at(0).positionId, 2);
    QCOMPARE(f.ui.dialogs.at(0).code, QStringLiteral("CU02"));
    QCOMPARE(f.ui.dialogs.at(0).maxNumber, 5);
}

void tst_HoldWindowVariant::widths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("each");
    QTest::addColumn<int>("time");
    // The quotient is the window's width divided by the 17 shown columns, rounded down: 1600 / 17
    // gives 94 and 1400 / 17 gives 82.
    QTest::newRow("1600: quotient 94") << 1600 << 93 << 138;
    QTest::newRow("1400: quotient 82") << 1400 << 92 << 137;
    QTest::newRow("1200: as configured") << 1200 << 100 << 100;
}

void tst_HoldWindowVariant::widths()
{
    QFETCH(int, width);
    QFETCH(int, each);
    QFETCH(int, time);
    HoldWindowFixture f(options());
    const auto hold = f.window<QTradeHoldWindow>();
    QCOMPARE(hold->visibleColumnCount(), 17);
    hold->resize(width, 300);
    hold->show();
    QVERIFY(QTest::qWaitForWindowExposed(hold.get(), kKelvoTestPatienceMs));
    // The table gets its new width through the layout, which may need further events after the
    // window is exposed.
    QTRY_COMPARE_WITH_TIMEOUT(hold->table()->width(), width, kKelvoTestPatienceMs);
    // The proportional width, or the room a longer header needs.
    const auto room = [&](int c, int width) {
        // The header's own need depends on the font in use, so the expected width takes it in
        // rather than assuming one font.
        return qMax(width, hold->table()->horizontalHeader()->sectionSizeHint(c));
    };
    QCOMPARE(hold->table()->columnWidth(0), room(0, each));
    QCOMPARE(hold->table()->columnWidth(6), room(6, time));
    QCOMPARE(hold->table()->columnWidth(18), room(18, each));
}

QTEST_MAIN(tst_HoldWindowVariant)
#include "tst_HoldWindowVariant.moc"
