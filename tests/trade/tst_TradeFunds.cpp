#include "QPeltClient_BankrollWindow.h"
#include "QPeltClient_RiskLabel.h"
#include "TradeData.h"
#include "TradeSettings.h"

#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

// The funds panel and the risk line over trade data set up by each case:
// market 1 is summed; one lot of "PM" is held and one of "OM" is ordered,
// their margins set per case; the quote of "PM" makes the floating value.
class tst_TradeFunds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void panel_data();
    void panel();
    void riskLine_data();
    void riskLine();
    void riskLineAsksForTheAccountOnce();

private:
    // Balance b, floating f, position margin pm, order margin om.
    // quoted false: the held commodity's first quote has not come.
    static void account(double b, double f, double pm, double om, bool quoted = true);
    static QStringList cells(const QTableWidget* table);
};

void tst_TradeFunds::init()
{
    CMartDTO mart;
    mart.mtid = 1;
    mart.mttype = 0;
    martMap.insert(1, mart);
    for (const char* code : {"PM", "OM"}) {
        CMerpDTO merp;
        merp.mpcode = QString::fromLatin1(code);
        merp.mpmart = 1;
        merp.mpamount = 1;
        merp.mpxchange = 1;
        merp.ucglmcale = 0;
        merpMap.insert(merp.mpcode, merp);
    }
}

void tst_TradeFunds::cleanup()
{
    merpMap.clear();
    martMap.clear();
    priceMap.clear();
    positionList.clear();
    orderList.clear();
    bankRoll = BankRoll();
    availableFunds = 0;
}

void tst_TradeFunds::account(double b, double f, double pm, double om, bool quoted)
{
    bankRoll.price = b;
    positionList.clear();
    orderList.clear();
    merpMap[QStringLiteral("PM")].ucglmargin = pm;
    merpMap[QStringLiteral("OM")].ucglmargin = om;
    if (pm != 0) {
        // Bought at 1000; the quote makes the floating value f.
        CPositionsDTO position;
        position.id = 1;
        position.mmcode = QStringLiteral("PM");
        position.Isbuy = true;
        position.number = 1;
        position.price = 1000;
        positionList.append(position);
        QSharedPointer<tPriceDataT> quote(new tPriceDataT);
        quote->markPrice = float(1000 + f);
        if (quoted)
            priceMap.insert(position.mmcode, quote);
        else
            priceMap.remove(position.mmcode);
    }
    if (om != 0) {
        COrderDTO order;
        order.mmcode = QStringLiteral("OM");
        order.isbuy = 1;
        order.number = 1;
        order.adverse = 0;
        order.modetype = 0;
        orderList.append(order);
    }
}

QStringList tst_TradeFunds::cells(const QTableWidget* table)
{
    QStringList texts;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column)
            texts.append(table->item(row, column) ? table->item(row, column)->text() : QString());
    }
    return texts;
}

void tst_TradeFunds::panel_data()
{
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("f");
    QTest::addColumn<double>("pm");
    QTest::addColumn<double>("om");
    QTest::addColumn<bool>("quoted");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<double>("available");

    QTest::newRow("nothing held or pending: risk 0")
        << 0.0 << 0.0 << 0.0 << 0.0 << true
        << QStringList{"余额:0.00",   "可取:0.00",     "真实姓名:",     "银行卡号:",
                       "总冻结:0.00", "委托冻结:0.00", "订单冻结:0.00", "风险率0.00"}
        << 0.0;
    QTest::newRow("balance 10000, floating -200, margins 3000 and 1000")
        << 10000.0 << -200.0 << 3000.0 << 1000.0 << true
        << QStringList{"余额:10000.00",  "可取:5800.00",     "真实姓名:",        "银行卡号:",
                       "总冻结:4000.00", "委托冻结:1000.00", "订单冻结:3000.00", "风险率245.00"}
        << 5800.0;
    // What the floating value takes part in waits for the held commodity's
    // first price.
    QTest::newRow("the held commodity not quoted yet")
        << 10000.0 << -200.0 << 3000.0 << 1000.0 << false
        << QStringList{"余额:10000.00",  "可取:--",          "真实姓名:",        "银行卡号:",
                       "总冻结:4000.00", "委托冻结:1000.00", "订单冻结:3000.00", "风险率--"}
        << 6000.0;
}

void tst_TradeFunds::panel()
{
    QFETCH(double, b);
    QFETCH(double, f);
    QFETCH(double, pm);
    QFETCH(double, om);
    QFETCH(bool, quoted);
    QFETCH(QStringList, texts);
    QFETCH(double, available);
    account(b, f, pm, om, quoted);
    QPeltClient_BankrollWindow window;
    QTableWidget* table = window.findChild<QTableWidget*>(QStringLiteral("BWTable"));
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->columnCount(), 4);
    availableFunds = -1;
    window.slot_bankRollChange(bankRoll);
    QCOMPARE(cells(table), texts);
    QCOMPARE(availableFunds, available);
    // Twice gives the same cells, no more.
    window.slot_bankRollChange(bankRoll);
    QCOMPARE(cells(table), texts);
}

void tst_TradeFunds::riskLine_data()
{
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("f");
    QTest::addColumn<double>("pm");
    QTest::addColumn<bool>("quoted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("orange");

    QTest::newRow("no margin used") << 0.0 << 0.0 << 0.0 << true
                                    << "余额0.00  净值0.00  已用保证金0.00  可用保证金0.00  风险率0" << false;
    QTest::newRow("R 245") << 10000.0 << -200.0 << 4000.0 << true
                           << "余额10000.00  净值9800.00  已用保证金4000.00  可用保证金5800.00  风险率245.00%" << false;
    QTest::newRow("R 40 is orange") << 1000.0 << -600.0 << 1000.0 << true
                                    << "余额1000.00  净值400.00  已用保证金1000.00  可用保证金-600.00  风险率40.00%"
                                    << true;
    QTest::newRow("R exactly 50 is plain")
        << 1100.0 << -600.0 << 1000.0 << true
        << "余额1100.00  净值500.00  已用保证金1000.00  可用保证金-500.00  风险率50.00%" << false;
    QTest::newRow("M 0, N above 0: plain")
        << 100.0 << 0.0 << 0.0 << true << "余额100.00  净值100.00  已用保证金0.00  可用保证金100.00  风险率0" << false;
    QTest::newRow("M 0, N below 0: orange")
        << -100.0 << 0.0 << 0.0 << true << "余额-100.00  净值-100.00  已用保证金0.00  可用保证金-100.00  风险率0"
        << true;
    // R 40 with the quote, but its commodity has no price yet: no figure,
    // no colour, no reload.
    QTest::newRow("the held commodity not quoted yet")
        << 1000.0 << -600.0 << 1000.0 << false << "余额1000.00  净值--  已用保证金1000.00  可用保证金--  风险率--"
        << false;
}

void tst_TradeFunds::riskLine()
{
    QFETCH(double, b);
    QFETCH(double, f);
    QFETCH(double, pm);
    QFETCH(bool, quoted);
    QFETCH(QString, text);
    QFETCH(bool, orange);
    account(b, f, pm, 0, quoted);
    QPeltClient_RiskLabel label;
    QSignalSpy asks(&label, &QPeltClient_RiskLabel::signal_loadUserInfo);
    label.slot_ChangeRiskLabel();
    // Only a whole rate may ask for the account again.
    if (!quoted)
        QCOMPARE(asks.count(), 0);
    const QString expected = orange ? QStringLiteral("<span style=\"color:#ff5500;\">%1<span>").arg(text) : text;
    QCOMPARE(label.text(), expected);
}

void tst_TradeFunds::riskLineAsksForTheAccountOnce()
{
    QPeltClient_RiskLabel label;
    QSignalSpy asks(&label, &QPeltClient_RiskLabel::signal_loadUserInfo);
    account(1000, -600, 1000, 0);
    label.slot_ChangeRiskLabel();
    label.slot_ChangeRiskLabel();
    QCOMPARE(asks.count(), 1);
    QVERIFY(label.reloadAsked);

    // 0 and rates of 100 or more never ask.
    QPeltClient_RiskLabel calm;
    QSignalSpy calmAsks(&calm, &QPeltClient_RiskLabel::signal_loadUserInfo);
    account(0, 0, 0, 0);
    calm.slot_ChangeRiskLabel();
    account(2000, 0, 1000, 0);
    calm.slot_ChangeRiskLabel();
    QCOMPARE(calmAsks.count(), 0);
}

QTEST_MAIN(tst_TradeFunds)
#include "tst_TradeFunds.moc"
