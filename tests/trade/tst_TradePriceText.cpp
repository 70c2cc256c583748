/*
 * Checks, row by row, the text priceText() makes of a price. Each row puts one commodity, AG01,
 * with the row's decimals into the shared merpMap, asks for the text under the row's own code and
 * compares it; the map is emptied between rows.
 */
#include "TradeData.h"
#include "TradePriceText.h"

#include <QtTest>
#include <limits>

// Prices as every trade window writes them: whole, at their commodity's
// decimals.
class tst_TradePriceText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each row, so no decimals carry over into the next one.
    void cleanup() { merpMap.clear(); }
    void text_data();
    void text();
};

void tst_TradePriceText::text_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("precision");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("shown");
    // Six significant digits would read 60000.6, 15964.6 and 6137.2.
    QTest::newRow("seven digits") << "AG01" << 2 << 60000.55 << "60000.55";
    QTest::newRow("five digits") << "AG01" << 2 << 15964.61 << "15964.61";
    QTest::newRow("a whole price keeps its decimals") << "AG01" << 2 << 3650.0 << "3650.00";
    // The nearest float differs from 6137.23 by less than 0.00025, and widening keeps that
    // difference; two decimals round it away.
    QTest::newRow("a float quote") << "AG01" << 2 << double(6137.23f) << "6137.23";
    QTest::newRow("no exponent") << "AG01" << 2 << 2000000.0 << "2000000.00";
    QTest::newRow("three decimals") << "AG01" << 3 << 0.25 << "0.250";
    QTest::newRow("no decimals") << "AG01" << 0 << 1234567.4 << "1234567";
    QTest::newRow("decimals held to 8") << "AG01" << 12 << 1.5 << "1.50000000";
    QTest::newRow("negative decimals read as none") << "AG01" << -3 << 12.4 << "12";
    // Only AG01 is in the map, so the row's 3 is not used: with it the text would be 7.126.
    QTest::newRow("a code not traded: two decimals") << "ZZ99" << 3 << 7.126 << "7.13";
    QTest::newRow("not a number: nothing") << "AG01" << 2 << std::numeric_limits<double>::quiet_NaN() << "";
    QTest::newRow("endless: nothing") << "AG01" << 2 << std::numeric_limits<double>::infinity() << "";
}

void tst_TradePriceText::text()
{
    QFETCH(QString, code);
    QFETCH(int, precision);
    QFETCH(double, price);
    QFETCH(QString, shown);
    CMerpDTO merp;
    merp.mpcode = QStringLiteral("AG01");
    merp.mpprecision = precision;
    merpMap.insert(merp.mpcode, merp);
    QCOMPARE(priceText(code, price), shown);
}

QTEST_MAIN(tst_TradePriceText)
#include "tst_TradePriceText.moc"
