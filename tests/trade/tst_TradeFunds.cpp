#include "KelvoTradeWindow.h"
#include "QPeltClient_BankrollWindow.h"
#include "QPeltClient_RiskLabel.h"
#include "TradeCalculations.h"
#include "TradeData.h"
#include "TradeSettings.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>
#include <cmath>
#include <limits>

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
    void figuresOfAnUnknownPrice_data();
    void figuresOfAnUnknownPrice();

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
        << std::numeric_limits<double>::quiet_NaN();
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

namespace {

// How far the held commodity's price has come.
enum HeldPrice { NoQuote, MarkZero, Priced };

} // namespace

void tst_TradeFunds::figuresOfAnUnknownPrice_data()
{
    // Balance 10000; PM bought at 1000 with margin 3000; one OM ordered
    // (margin 1000 a lot, OM quoted). Priced, PM's mark 800 makes the
    // floating value -200.
    QTest::addColumn<int>("held");
    QTest::addColumn<QString>("available");
    QTest::addColumn<QString>("risk");
    QTest::addColumn<QString>("riskLine");
    QTest::addColumn<QString>("maxBuy");
    QTest::addColumn<QString>("maxSell");

    const QString unknownLine = QStringLiteral("余额10000.00  净值--  已用保证金4000.00  可用保证金--  风险率--");
    QTest::newRow("no quote of the held commodity")
        << int(NoQuote) << "可取:--" << "风险率--" << unknownLine << "最大买单量--手" << "最大卖单量--手";
    QTest::newRow("a quote of the held commodity without its price")
        << int(MarkZero) << "可取:--" << "风险率--" << unknownLine << "最大买单量--手" << "最大卖单量--手";
    QTest::newRow("the held commodity priced")
        << int(Priced) << "可取:5800.00" << "风险率245.00"
        << "余额10000.00  净值9800.00  已用保证金4000.00  可用保证金5800.00  风险率245.00%"
        << "最大买单量5手" << "最大卖单量5手";
}

void tst_TradeFunds::figuresOfAnUnknownPrice()
{
    // Whatever is computed from a price not known shows a dash: the funds
    // panel, the risk line, the funds the order dialogs divide and the
    // classic dialog's maxima for another commodity.
    QFETCH(int, held);
    QFETCH(QString, available);
    QFETCH(QString, risk);
    QFETCH(QString, riskLine);
    QFETCH(QString, maxBuy);
    QFETCH(QString, maxSell);
    account(10000, -200, 3000, 1000, held != NoQuote);
    if (held == MarkZero)
        priceMap[QStringLiteral("PM")]->markPrice = 0;
    QSharedPointer<tPriceDataT> other(new tPriceDataT);
    other->markPrice = 100;
    priceMap.insert(QStringLiteral("OM"), other);

    QPeltClient_BankrollWindow panel;
    panel.slot_bankRollChange(bankRoll);
    const QStringList shown = cells(panel.table());
    QCOMPARE(shown.at(1), available);
    QCOMPARE(shown.at(7), risk);
    QCOMPARE(std::isfinite(availableFunds), held == Priced);
    if (held == Priced)
        QCOMPARE(availableFunds, 5800.0);
    QPeltClient_RiskLabel label;
    label.slot_ChangeRiskLabel();
    QCOMPARE(label.text(), riskLine);

    KelvoTradeWindow dialog;
    dialog.setMerpInfo(QStringLiteral("OM"), QStringLiteral("OM"), 1);
    dialog.setOrderKind(0);
    QCOMPARE(dialog.form().m_buyMAXLabel->text(), maxBuy);
    QCOMPARE(dialog.form().m_sellMAXLabel->text(), maxSell);

    // The held commodity's price comes: the funds and the maxima follow
    // the next quote.
    priceMap[QStringLiteral("PM")] = QSharedPointer<tPriceDataT>(new tPriceDataT);
    priceMap[QStringLiteral("PM")]->markPrice = 800;
    panel.slot_bankRollChange(bankRoll);
    QCOMPARE(cells(panel.table()).at(1), QStringLiteral("可取:5800.00"));
    dialog.slot_UpdataPrice();
    QCOMPARE(dialog.form().m_buyMAXLabel->text(), QStringLiteral("最大买单量5手"));
    QCOMPARE(dialog.form().m_sellMAXLabel->text(), QStringLiteral("最大卖单量5手"));
}

QTEST_MAIN(tst_TradeFunds)
#include "tst_TradeFunds.moc"
