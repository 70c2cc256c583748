/*
 * Checks that the columns of the holdings tables stay wide enough for their headers, cell texts
 * and buttons. Each test builds a fixture, shows a table window at a fixed width, feeds it
 * positions and reads the widths back from the QTableWidget. Where prices matter, a quote is set
 * first and the list is shown after it, so the refresh writes the new price into the cells. A
 * delegate that counts size hints proves that refreshes which keep the text length measure
 * nothing, while the last test makes a text longer and expects room for it.
 */
#include "HoldWindowFixture.h"
#include "QPeltClient_HoldWindow.h"
#include "QPeltClient_ValueInsuredPositionWindow.h"
#include "QTradeHoldWindow.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QtTest>

using Column = KelvoTrade_HoldTable::Column;

namespace {

// The table's delegate, counting the cells measured through it.
class CountingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The view asks this for a cell's size whenever it works out a width from the contents, so a
    // count of 0 means no column was measured.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++measures;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    // Mutable because sizeHint() is const and still has to count.
    mutable int measures = 0;
};

// Twenty positions of AG01, held and value-insured alike.
QList<CPositionsDTO> positions()
{
    QList<CPositionsDTO> list;
    // Ids 100 to 119, each with number 3 and bjnumber 2, so a table that reads either quantity
    // gets twenty rows.
    for (int k = 0; k < 20; ++k)
        list << HoldWindowFixture::position(100 + k, 3, 2);
    return list;
}

// Every shown cell at least as wide as its item or button asks.
void verifyCellsWhole(const QTableWidget* table)
{
    for (int c = 0; c < table->columnCount(); ++c) {
        // A hidden column reports a width of 0, which any text would exceed.
        if (table->isColumnHidden(c))
            continue;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem* item = table->item(row, c);
            const int width = table->columnWidth(c);
            if (item) {
                // This hint comes from the item delegate and includes the cell's margins, so it
                // asks for more than the bare text width.
                const int asked = table->sizeHintForIndex(table->model()->index(row, c)).width();
                QVERIFY2(asked <= width, qPrintable(QStringLiteral("%1: %2 > %3").arg(item->text()).arg(asked).arg(width)));
            }
            if (const QWidget* button = table->cellWidget(row, c))
                QVERIFY2(button->sizeHint().width() <= width, qPrintable(QString::number(c)));
        }
    }
}

} // namespace

// The holdings table as wide as a 1600-pixel screen's trade panel: its
// headers, the opening time and the row buttons' captions read whole.
class tst_HoldTableRoom : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the _data slot first and then the test once for each row it added, here with a
    // new fixture each time.
    void textsReadWhole_data();
    void textsReadWhole();
    void priceTickMeasuresNoCell_data();
    void priceTickMeasuresNoCell();
    void textOutgrowingItsColumnWidensIt_data();
    void textOutgrowingItsColumnWidensIt();
};

void tst_HoldTableRoom::textsReadWhole_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("wide panel (proportional widths)") << 1520;
    QTest::newRow("panel of the configured widths") << 1000;
}

void tst_HoldTableRoom::textsReadWhole()
{
    QFETCH(int, width);
    HoldWindowFixture f;
    const auto hold = f.window<QTradeHoldWindow>();
    hold->resize(width, 300);
    hold->show();
    QVERIFY(QTest::qWaitForWindowExposed(hold.get()));
    CPositionsDTO position = HoldWindowFixture::position(7, 3);
    position.time = QStringLiteral("2026-12-02 10:00:00");
    f.show({position});
    const QTableWidget* table = hold->table();
    QCOMPARE(table->rowCount(), 1);
    const QHeaderView* header = table->horizontalHeader();
    for (int c = 0; c < table->columnCount(); ++c) {
        if (table->isColumnHidden(c))
            continue;
        const QString name = table->horizontalHeaderItem(c)->text();
        QVERIFY2(table->fontMetrics().horizontalAdvance(name) < header->sectionSize(c), qPrintable(name));
        // Text columns have no cell widget; the cast then gives null and the check is skipped.
        if (const QPushButton* button = qobject_cast<const QPushButton*>(table->cellWidget(0, c)))
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
    }
    const int time = hold->column(Column::TIME);
    QVERIFY(time >= 0);
    QVERIFY2(table->fontMetrics().horizontalAdvance(position.time) < table->columnWidth(time),
             qPrintable(QString::number(table->columnWidth(time))));
}

void tst_HoldTableRoom::priceTickMeasuresNoCell_data()
{
    QTest::addColumn<QString>("table");
    for (const QString& name : HoldWindowFixture::holdTables())
        QTest::newRow(qPrintable(name)) << name;
}

void tst_HoldTableRoom::priceTickMeasuresNoCell()
{
    // A quote rewrites prices and values of the same length: nothing the
    // columns show can have grown, so no cell is measured.
    QFETCH(QString, table);
    HoldWindowFixture f;
    const auto hold = f.holdTable(table);
    hold->resize(1000, 300);
    hold->show();
    QVERIFY(QTest::qWaitForWindowExposed(hold.get()));
    // At 10.01 three lots are worth 300.30, and at 10.09 they are worth 302.70, so the quotes
    // below keep every text at its length.
    HoldWindowFixture::quote(QStringLiteral("AG01"), 10.01f);
    const QList<CPositionsDTO> list = positions();
    f.show(list);
    QTableWidget* view = hold->table();
    QCOMPARE(view->rowCount(), list.size());
    const int value = hold->column(Column::MARKET_VALUE);
    QVERIFY(value >= 0);
    const QString before = view->item(0, value)->text();
    // Installed after the first fill, whose measuring must not count. The view is the parent and
    // deletes it, as setItemDelegate() takes no ownership.
    auto* delegate = new CountingDelegate(view);
    view->setItemDelegate(delegate);
    for (float price : {10.02f, 10.05f, 10.09f, 10.04f}) {
        HoldWindowFixture::quote(QStringLiteral("AG01"), price);
        f.show(list);
    }
    // Shows that the quotes reached the cells; without this a count of 0 would prove nothing.
    QVERIFY2(view->item(0, value)->text() != before, qPrintable(before));
    // Read before verifyCellsWhole(), whose sizeHintForIndex() calls go through the same delegate
    // and raise the count.
    QCOMPARE(delegate->measures, 0);
    verifyCellsWhole(view);
}

void tst_HoldTableRoom::textOutgrowingItsColumnWidensIt_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("change");
    for (const QString& name : HoldWindowFixture::holdTables()) {
        for (const char* change : {"price of nine digits", "quantity of six digits", "row with a long name"})
            QTest::addRow("%s, %s", qPrintable(name), change) << name << QString::fromLatin1(change);
    }
}

void tst_HoldTableRoom::textOutgrowingItsColumnWidensIt()
{
    QFETCH(QString, table);
    QFETCH(QString, change);
    HoldWindowFixture f;
    // The long name belongs to CU02 alone, and only the third change adds a CU02 row, so the other
    // two changes are not affected by it.
    CMerpDTO longName = merpMap.value(QStringLiteral("CU02"));
    longName.mpname = QStringLiteral("特别长的名称的一种商品用来试列宽");
    merpMap.insert(longName.mpcode, longName);
    const auto hold = f.holdTable(table);
    hold->resize(1000, 300);
    hold->show();
    QVERIFY(QTest::qWaitForWindowExposed(hold.get()));
    HoldWindowFixture::quote(QStringLiteral("AG01"), 10.01f);
    HoldWindowFixture::quote(QStringLiteral("CU02"), 10.01f);
    QList<CPositionsDTO> list = positions();
    f.show(list);
    const QTableWidget* view = hold->table();
    verifyCellsWhole(view);

    if (change == QLatin1String("price of nine digits")) {
        HoldWindowFixture::quote(QStringLiteral("AG01"), 987654.25f);
    } else if (change == QLatin1String("quantity of six digits")) {
        // Both quantities change, so the longer text appears whichever of them the table shows.
        list[3].number = 123456;
        list[3].bjnumber = 123456;
    } else {
        list << HoldWindowFixture::position(500, 3, 2, QStringLiteral("CU02"));
    }
    f.show(list);
    QCOMPARE(view->rowCount(), list.size());
    verifyCellsWhole(view);
}

QTEST_MAIN(tst_HoldTableRoom)
#include "tst_HoldTableRoom.moc"
