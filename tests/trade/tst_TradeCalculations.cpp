/*
 * Checks the trade arithmetic row by row: fees, margins, floating profit, funds frozen by orders,
 * affordable lots and the limits on an order's quantity. The fee cases fill a CMerpDTO by hand.
 * The others build a TradeDataFixture and then assign the globals the functions read, such as
 * positionList, orderList, availableFunds and CompanyName. The fixture supplies the merchandise
 * and quotes behind codes like AG and CU, so a changed fixture value shifts expected results in
 * several tables at once.
 */
#include "TradeCalculations.h"
#include "TradeDataFixture.h"

#include <QtTest>
#include <cmath>
#include <limits>

using Positions = QList<CPositionsDTO>;
using Orders = QList<COrderDTO>;
// Makes the list types known to Qt's metatype system, which addColumn and QFETCH need to keep
// whole lists in a test row.
Q_DECLARE_METATYPE(Positions)
Q_DECLARE_METATYPE(Orders)

class tst_TradeCalculations : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs these slots in the order declared and calls the one ending in _data first to
    // fill the table for its partner. Renaming a test means renaming its _data slot too, or QFETCH
    // finds no columns.
    void dealCost_data();
    void dealCost();
    void positionSums_data();
    void positionSums();
    void orderMargin_data();
    void orderMargin();
    void sumsAddToTotalAndExtras();
    void maxLots_data();
    void maxLots();
    void orderQuantity_data();
    void orderQuantity();
};

void tst_TradeCalculations::dealCost_data()
{
    // Where one side is meant to count, the other gets a rate of 9 so that a mix-up shows. For buy
    // mode 0 at 0.5, taking the sell side would give 9 x 2 x 300 x 10 / 100 = 540 instead of 1.
    QTest::addColumn<int>("buyMode");
    QTest::addColumn<double>("buyRate");
    QTest::addColumn<int>("sellMode");
    QTest::addColumn<double>("sellRate");
    QTest::addColumn<double>("xchange");
    QTest::addColumn<int>("isBuy");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("expected");

    // Always 2 lots, amount 10; the merchandise's own mpamount is 99.
    QTest::newRow("mode 100 per hundred of the value") << 100 << 0.5 << 0 << 9.0 << 1.0 << 1 << 300.0 << 30.0;
    QTest::newRow("mode 1000 per thousand of the value") << 1000 << 0.5 << 0 << 9.0 << 1.0 << 1 << 300.0 << 3.0;
    // The exchange factor multiplies a fee taken from the value: 2 x 0.5 x 2 x 300 x 10 / 100 =
    // 60.
    QTest::newRow("mode 100 scaled by the exchange factor") << 100 << 0.5 << 0 << 9.0 << 2.0 << 1 << 300.0 << 60.0;
    // In mode 0 the rate is an amount per lot, 0.5 x 2 = 1. The next two rows change the price and
    // the exchange factor to show that neither enters.
    QTest::newRow("mode 0 per lot at 300") << 0 << 0.5 << 100 << 9.0 << 1.0 << 1 << 300.0 << 1.0;
    QTest::newRow("mode 0 per lot at any price") << 0 << 0.5 << 100 << 9.0 << 1.0 << 1 << 98765.0 << 1.0;
    QTest::newRow("mode 0 without exchange factor") << 0 << 0.5 << 100 << 9.0 << 3.0 << 1 << 300.0 << 1.0;
    QTest::newRow("sell takes the sell mode and rate") << 0 << 9.0 << 100 << 0.5 << 1.0 << 0 << 300.0 << 30.0;
    // Either side would cost 0.5 x 2 = 1 here, so the 0 shows that no side was taken for a
    // direction other than 0 or 1.
    QTest::newRow("isBuy 2 costs nothing") << 0 << 0.5 << 0 << 0.5 << 1.0 << 2 << 300.0 << 0.0;
    QTest::newRow("isBuy -1 costs nothing") << 0 << 0.5 << 0 << 0.5 << 1.0 << -1 << 300.0 << 0.0;
    QTest::newRow("mode 7 costs nothing") << 7 << 0.5 << 0 << 9.0 << 1.0 << 1 << 300.0 << 0.0;
}

void tst_TradeCalculations::dealCost()
{
    QFETCH(int, buyMode);
    QFETCH(double, buyRate);
    QFETCH(int, sellMode);
    QFETCH(double, sellRate);
    QFETCH(double, xchange);
    QFETCH(int, isBuy);
    QFETCH(double, price);
    QFETCH(double, expected);

    CMerpDTO merp;
    // Differs from the amount of 10 passed in, so that using this field would show: the first row
    // would give 297 instead of 30.
    merp.mpamount = 99;
    merp.mpxchange = xchange;
    merp.ucgldccalebuy = buyMode;
    merp.ucgldealcostbuy = buyRate;
    merp.ucgldccalesell = sellMode;
    merp.ucgldealcostsell = sellRate;
    // QCOMPARE allows doubles a tiny relative error, which suits the divisions. Against an
    // expected 0 that tolerance shrinks to nothing, so those rows need an exact 0.
    QCOMPARE(calcDealCost(2, price, 10, isBuy, merp), expected);
}

void tst_TradeCalculations::positionSums_data()
{
    QTest::addColumn<Positions>("positions");
    QTest::addColumn<double>("margin");
    QTest::addColumn<double>("profit");

    using F = TradeDataFixture;
    QTest::newRow("no positions") << Positions{} << 0.0 << 0.0;
    // Margin 1 x 10 x 300 x 2 x 10 / 100 at the position's own price;
    // profit (310 - 300) x 2 x 10 at the quote's.
    QTest::newRow("buy, mark above the price") << Positions{F::position("AG", true, 2, 300)} << 600.0 << 200.0;
    QTest::newRow("sell, mark above the price") << Positions{F::position("AG", false, 2, 300)} << 600.0 << -200.0;
    // Margin 2 x 45 x 3; the profit takes no exchange factor.
    QTest::newRow("mode 0 margin") << Positions{F::position("CU", true, 3, 480)} << 270.0 << 60.0;
    // The margin uses the position's own price and needs no quote; the profit has nothing to
    // compare with and stays 0.
    QTest::newRow("mode 1000 margin, no quote") << Positions{F::position("SN", true, 2, 400)} << 80.0 << 0.0;
    QTest::newRow("mode 7 adds no margin") << Positions{F::position("XT", true, 2, 90)} << 0.0 << 20.0;
    QTest::newRow("market of mttype 1 adds nothing") << Positions{F::position("NI", true, 5, 50)} << 0.0 << 0.0;
    QTest::newRow("unknown market adds nothing") << Positions{F::position("ZN", true, 5, 50)} << 0.0 << 0.0;
    QTest::newRow("unknown merchandise adds nothing") << Positions{F::position("XX", true, 5, 50)} << 0.0 << 0.0;
    // A mark price of 0 is no price yet: no loss of the whole value.
    QTest::newRow("quote without its price adds no profit")
        << Positions{F::position("ZERO", true, 2, 50)} << 20.0 << 0.0;
    // The lots sit in bjnumber while the ordinary quantity is 0. Counting them would give a margin
    // of 2 x 45 x 4 = 360.
    QTest::newRow("value-insured quantity adds nothing") << Positions{[] {
        CPositionsDTO p = F::position("CU", true, 0, 480);
        p.bjnumber = 4;
        return p;
    }()} << 0.0 << 0.0;
    // Margins 600 + 0 + 270 = 870. The CU sell loses (500 - 480) x 3 = 60, so the profit is 200 +
    // 0 - 60 = 140.
    QTest::newRow("positions add up") << Positions{F::position("AG", true, 2, 300), F::position("NI", true, 5, 50),
                                                   F::position("CU", false, 3, 480)}
                                      << 870.0 << 140.0;
}

void tst_TradeCalculations::positionSums()
{
    QFETCH(Positions, positions);
    QFETCH(double, margin);
    QFETCH(double, profit);

    TradeDataFixture fixture;
    positionList = positions;
    double total = 0;
    // Each sum reports twice, by its return value and by adding to total. With total and both
    // extras at 0 the two must agree.
    QCOMPARE(calcPositionMargin(total, 0, 0), margin);
    QCOMPARE(total, margin);
    // The sums add to total instead of setting it, so the margin is cleared before the profit is
    // taken.
    total = 0;
    QCOMPARE(calcFloatingProfit(total, 0, 0), profit);
    QCOMPARE(total, profit);
}

void tst_TradeCalculations::orderMargin_data()
{
    QTest::addColumn<Orders>("orders");
    QTest::addColumn<double>("expected");

    using F = TradeDataFixture;
    QTest::newRow("no orders") << Orders{} << 0.0;
    // Margin 600 and buy fee 1 x 0.5 x 2 x 300 x 10 / 100 = 30.
    QTest::newRow("opening buy: margin and fee") << Orders{F::order("AG", 1, 2, 300)} << 630.0;
    // The margin of 600 is the same in both directions. The sell fee is mode 0 at 2 per lot, which
    // adds 2 x 2 = 4.
    QTest::newRow("opening sell: sell fee") << Orders{F::order("AG", 0, 2, 300)} << 604.0;
    // The fifth argument tells opening from closing. Of the values tried here only 0 freezes
    // funds; 1 and the -1 of the next row do not.
    QTest::newRow("closing order freezes nothing") << Orders{F::order("AG", 1, 2, 300, 1)} << 0.0;
    QTest::newRow("unread adverse freezes nothing") << Orders{F::order("AG", 1, 2, 300, -1)} << 0.0;
    QTest::newRow("modetype 1 freezes nothing") << Orders{F::order("AG", 1, 2, 300, 0, 1)} << 0.0;
    QTest::newRow("no market test for orders") << Orders{F::order("NI", 0, 2, 100)} << 102.0;
    QTest::newRow("margin mode 7 skips the fee too") << Orders{F::order("XT", 1, 2, 100)} << 0.0;
    // The margin 2 x 45 x 1 = 90 needs no direction, while the fee needs a buy or a sell side and
    // so falls away.
    QTest::newRow("unknown direction: margin only") << Orders{F::order("CU", -1, 1, 500)} << 90.0;
    QTest::newRow("unknown merchandise") << Orders{F::order("XX", 1, 2, 100)} << 0.0;
    QTest::newRow("orders add up") << Orders{F::order("AG", 1, 2, 300), F::order("CU", 1, 1, 500)} << 730.0;
}

void tst_TradeCalculations::orderMargin()
{
    QFETCH(Orders, orders);
    QFETCH(double, expected);

    TradeDataFixture fixture;
    orderList = orders;
    double total = 0;
    QCOMPARE(calcOrderMargin(total, 0, 0), expected);
    QCOMPARE(total, expected);
}

void tst_TradeCalculations::sumsAddToTotalAndExtras()
{
    TradeDataFixture fixture;
    positionList = {TradeDataFixture::position("AG", true, 2, 300)};
    orderList = {TradeDataFixture::order("AG", 1, 2, 300)};

    // Starting at 5 with extras 1 and 2 makes each part visible. The margin of 600 raises total to
    // 605, and the return value adds the extras on top, 608. The extras stay out of total, so a
    // further sum run on the same total does not carry them along.
    double total = 5;
    QCOMPARE(calcPositionMargin(total, 1, 2), 608.0);
    QCOMPARE(total, 605.0);
    total = 5;
    QCOMPARE(calcOrderMargin(total, 1, 2), 638.0);
    QCOMPARE(total, 635.0);
    total = 5;
    QCOMPARE(calcFloatingProfit(total, 1, 2), 208.0);
    QCOMPARE(total, 205.0);
}

void tst_TradeCalculations::maxLots_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("funds");
    QTest::addColumn<bool>("isBuy");
    QTest::addColumn<int>("expected");
    // Whether the maxima mean something: the code's current price and the
    // funds are known.
    QTest::addColumn<bool>("known");

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Never below 0: without a current price nothing is known to be
    // affordable.
    QTest::newRow("no quote") << "SN" << 1000.0 << true << 0 << false;
    QTest::newRow("no quote, selling") << "SN" << 1000.0 << false << 0 << false;
    QTest::newRow("unknown code") << "XX" << 1000.0 << true << 0 << false;
    QTest::newRow("a quote without its price yet") << "PRICELESS" << 1000.0 << true << 0 << false;
    // Price and funds are both there, so this 0 is a real answer and known is true, unlike the 0
    // of the rows above.
    QTest::newRow("no funds") << "CU" << 0.0 << true << 0 << true;
    QTest::newRow("negative funds") << "CU" << -500.0 << true << 0 << true;
    // One CU lot takes a margin of 2 x 45 = 90 and a buy fee of 10. 1050 / 100 = 10.5 is cut down
    // to 10.
    QTest::newRow("1050 over 100 per lot") << "CU" << 1050.0 << true << 10 << true;
    QTest::newRow("exactly ten lots") << "CU" << 1000.0 << true << 10 << true;
    QTest::newRow("just short of ten lots") << "CU" << 999.99 << true << 9 << true;
    // Margin 90 and sell fee 2 x 20 x 500 x 1 / 1000 = 20.
    QTest::newRow("sell takes the sell fee") << "CU" << 1050.0 << false << 9 << true;
    // Margin 1 x 10 x 310 x 10 / 100 = 310, fee 15.5 at the mark price.
    QTest::newRow("value modes at the mark price") << "AG" << 1050.0 << true << 3 << true;
    // Mode 0 sell fee 2 is the rate itself.
    QTest::newRow("mode 0 fee is the rate") << "AG" << 1248.0 << false << 4 << true;
    // Without a cost per lot the division has no usable result. The count is 0, not unlimited, and
    // known stays true because price and funds are there.
    QTest::newRow("zero per-lot cost") << "FREE" << 1050.0 << true << 0 << true;
    // 1e300 / 100 does not fit an int, and the count falls to 0 instead of being capped. The next
    // row is the highest that still fits, 214748364700 / 100 = 2147483647.
    QTest::newRow("count beyond int") << "CU" << 1e300 << true << 0 << true;
    QTest::newRow("largest int count") << "CU" << 214748364700.0 << true << 2147483647 << true;
    QTest::newRow("infinite funds") << "CU" << inf << true << 0 << false;
    QTest::newRow("funds not a number") << "CU" << nan << true << 0 << false;
}

void tst_TradeCalculations::maxLots()
{
    QFETCH(QString, code);
    QFETCH(double, funds);
    QFETCH(bool, isBuy);
    QFETCH(int, expected);
    QFETCH(bool, known);

    TradeDataFixture fixture;
    if (code == QLatin1String("PRICELESS")) {
        // CU's merchandise with a quote record whose price has not come.
        code = QStringLiteral("CU");
        // Changes the fixture's quote in place, so code has to name an existing entry before the
        // pointer is followed.
        priceMap[code]->markPrice = 0;
    }
    availableFunds = funds;
    QCOMPARE(isBuy ? maxBuyLots(code) : maxSellLots(code), expected);
    QCOMPARE(maxLotsKnown(code), known);
}

void tst_TradeCalculations::orderQuantity_data()
{
    // The result is 0 for allowed, 1 for over mpmaxorder and 2 for over mpmaxpos. The company
    // decides which lots count: under jx those in the order's own direction, under wd and qz those
    // of both.
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<bool>("isBuy");
    QTest::addColumn<Positions>("positions");
    QTest::addColumn<Orders>("orders");
    QTest::addColumn<int>("expected");

    using F = TradeDataFixture;
    // AU: mpmaxorder 10, mpmaxpos 20.
    QTest::newRow("unknown code passes") << "wd"
                                         << "XX" << 1e9 << true << Positions{} << Orders{} << 0;
    QTest::newRow("equal to mpmaxorder") << "wd"
                                         << "AU" << 10.0 << true << Positions{} << Orders{} << 0;
    // The quantity is compared with its fraction; cutting 10.5 down to 10 would let it pass.
    QTest::newRow("over mpmaxorder") << "wd"
                                     << "AU" << 10.5 << true << Positions{} << Orders{} << 1;
    QTest::newRow("held + pending + quantity = mpmaxpos")
        << "wd"
        << "AU" << 10.0 << true << Positions{F::position("AU", true, 6)} << Orders{F::order("AU", 1, 4)} << 0;
    QTest::newRow("one over mpmaxpos") << "wd"
                                       << "AU" << 10.0 << true << Positions{F::position("AU", true, 7)}
                                       << Orders{F::order("AU", 1, 4)} << 2;
    QTest::newRow("closing orders count too")
        << "wd"
        << "AU" << 10.0 << true << Positions{} << Orders{F::order("AU", 1, 11, 0, 1)} << 2;
    QTest::newRow("other codes do not count")
        << "wd"
        << "AU" << 10.0 << true << Positions{F::position("CU", true, 100)} << Orders{F::order("CU", 1, 50)} << 0;
    QTest::newRow("jx: a held sell does not count against a buy")
        << "jx"
        << "AU" << 10.0 << true << Positions{F::position("AU", false, 5), F::position("AU", true, 10)} << Orders{} << 0;
    QTest::newRow("jx: a pending sell does not count against a buy")
        << "jx"
        << "AU" << 10.0 << true << Positions{F::position("AU", true, 10)} << Orders{F::order("AU", 0, 5)} << 0;
    QTest::newRow("jx: a held sell counts against a sell")
        << "jx"
        << "AU" << 10.0 << false << Positions{F::position("AU", false, 11), F::position("AU", true, 10)} << Orders{}
        << 2;
    // 5 held + 6 pending + 10 ordered = 21, over 20. With only one of the lists it would be 15 or
    // 16 and pass, so both must be added.
    QTest::newRow("jx: held and pending sells against a sell")
        << "jx"
        << "AU" << 10.0 << false << Positions{F::position("AU", false, 5), F::position("AU", true, 10)}
        << Orders{F::order("AU", 0, 6)} << 2;
    QTest::newRow("wd: a held sell counts against a buy")
        << "wd"
        << "AU" << 10.0 << true << Positions{F::position("AU", false, 5), F::position("AU", true, 10)} << Orders{} << 2;
    QTest::newRow("qz: a held sell counts against a buy")
        << "qz"
        << "AU" << 10.0 << true << Positions{F::position("AU", false, 5), F::position("AU", true, 10)} << Orders{} << 2;
    QTest::newRow("market of mttype 1 still counts")
        << "wd"
        << "NI" << 6.0 << true << Positions{F::position("NI", true, 15)} << Orders{} << 2;
    // A limit of 0 means no limit, here for the position. The next row shows that mpmaxorder still
    // applies on its own.
    QTest::newRow("mpmaxpos 0 with mpmaxorder 10 allows 5")
        << "wd"
        << "PT" << 5.0 << true << Positions{F::position("PT", true, 1000)} << Orders{} << 0;
    QTest::newRow("mpmaxpos 0 with mpmaxorder 10 refuses 11") << "wd"
                                                              << "PT" << 11.0 << true << Positions{} << Orders{} << 1;
    QTest::newRow("no limits") << "wd"
                               << "FREE" << 1e9 << true << Positions{F::position("FREE", true, 1000)} << Orders{} << 0;
    // 2147483647 + 1 does not fit an int, and a total wrapped to a negative number would pass the
    // limit, so the sum needs a wider type.
    QTest::newRow("held quantities beyond int")
        << "wd"
        << "NI" << 1.0 << true
        << Positions{F::position("NI", true, std::numeric_limits<int>::max()), F::position("NI", true, 1)} << Orders{}
        << 2;
}

void tst_TradeCalculations::orderQuantity()
{
    QFETCH(QString, company);
    QFETCH(QString, code);
    QFETCH(double, quantity);
    QFETCH(bool, isBuy);
    QFETCH(Positions, positions);
    QFETCH(Orders, orders);
    QFETCH(int, expected);

    TradeDataFixture fixture;
    CompanyName = company;
    positionList = positions;
    orderList = orders;
    QCOMPARE(checkOrderQuantity(code, quantity, isBuy), expected);
}

// No widgets are used, so an application object without GUI is enough. The .moc include is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_TradeCalculations)
#include "tst_TradeCalculations.moc"
