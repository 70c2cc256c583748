#include "HoldWindowFixture.h"
#include "QTradeHoldWindow.h"

#include <QHeaderView>
#include <QPushButton>
#include <QtTest>

using Column = KelvoTrade_HoldTable::Column;

// The holdings table as wide as a 1600-pixel screen's trade panel: its
// headers, the opening time and the row buttons' captions read whole.
class tst_HoldTableRoom : public QObject
{
    Q_OBJECT

private slots:
    void textsReadWhole_data();
    void textsReadWhole();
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
        if (const QPushButton* button = qobject_cast<const QPushButton*>(table->cellWidget(0, c)))
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
    }
    const int time = hold->column(Column::TIME);
    QVERIFY(time >= 0);
    QVERIFY2(table->fontMetrics().horizontalAdvance(position.time) < table->columnWidth(time),
             qPrintable(QString::number(table->columnWidth(time))));
}

QTEST_MAIN(tst_HoldTableRoom)
#include "tst_HoldTableRoom.moc"
