#include "HoldWindowFixture.h"
#include "QPeltClient_DeleteOrderWindow.h"
#include "QPeltClient_OrderWindow.h"

#include <QDomDocument>
#include <QtTest>

// The pending-order table on an ordertable whose first column is not the
// id (the class's column indexes are kept for the process, so this
// executable builds it on this table alone): a cancel takes the id kept
// with the row, not column 0's text.
class tst_OrderWindowVariant : public QObject
{
    Q_OBJECT

private slots:
    void cancelTakesTheKeptId();

private:
    // The shipped table with the id column moved last.
    static KelvoTest_TradeConfig::Options options()
    {
        QDomDocument document;
        document.setContent(KelvoTest_TradeConfig::shippedTable(QStringLiteral("ordertable")));
        QDomElement table = document.documentElement();
        table.appendChild(table.firstChildElement());
        KelvoTest_TradeConfig::Options options;
        options.orderTable = document.toString(-1);
        return options;
    }
};

void tst_OrderWindowVariant::cancelTakesTheKeptId()
{
    HoldWindowFixture f(options());
    const auto window = f.window<QPeltClient_OrderWindow>();
    QCOMPARE(window->columnIndex("OW_PRODUCT_NAME"), 0);
    QCOMPARE(window->columnIndex("OW_ORDER_ID"), 12);
    QVERIFY(f.loginAndLoad());
    QCOMPARE(window->table()->rowCount(), 1);
    QCOMPARE(window->table()->item(0, 0)->text(), QStringLiteral("白银"));
    auto* cancel = qobject_cast<QPushButton*>(window->table()->cellWidget(0, window->columnIndex("OW_CANCLE_ORDER")));
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QPeltClient_DeleteOrderWindow* asked = nullptr;
    for (QWidget* each : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QPeltClient_DeleteOrderWindow*>(each); found && found->isVisible())
            asked = found;
    }
    QVERIFY(asked);
    QCOMPARE(asked->orderID(), 11u);
    QTest::mouseClick(asked->findChild<QPushButton*>("m_okPushButton"), Qt::LeftButton);
    QVERIFY(f.server.waitForCommand(0, "del_order"));
    QCOMPARE(f.server.requests(0).last().para.value("orderid").toInt(), 11);
}

QTEST_MAIN(tst_OrderWindowVariant)
#include "tst_OrderWindowVariant.moc"
