/*
 * Checks the shared trade globals and record types: what they hold at start, how a quote is shared
 * through its map, and when the held total counts as fallen. The globals last for the whole run,
 * so a test that writes one clears it afterwards or sets it before use. The held-total test is
 * table driven: each row is a series of account replies, and the total left by one reply is what
 * the next is compared with.
 */
#include "TradeData.h"
#include "TradeSettings.h"

#include <QtTest>
#include <limits>

class tst_TradeData : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order they are declared, so this one has to stay first.
    void globalsStartEmpty();
    void recordsStartAtTheirInitialValues();
    void quoteRecordIsSharedInPlace();
    void heldTotalDecreasedAfterReplies_data();
    void heldTotalDecreasedAfterReplies();
};

// Runs first, before any test has written the globals.
void tst_TradeData::globalsStartEmpty()
{
    QVERIFY(merpMap.isEmpty());
    QVERIFY(martMap.isEmpty());
    QVERIFY(merpDInfoMap.isEmpty());
    QVERIFY(priceMap.isEmpty());
    QVERIFY(hostMerpMap.isEmpty());
    QVERIFY(orderList.isEmpty());
    QVERIFY(positionList.isEmpty());
    QCOMPARE(bankRoll.user, 0);
    QCOMPARE(bankRoll.price, 0.0);
    QCOMPARE(bankRoll.status, 0);
    QCOMPARE(bankRoll.outfreezing, 0.0);
    QCOMPARE(bankRoll.orderfreezing, 0.0);
    QCOMPARE(bankRoll.positionsfreezing, 0.0);
    QCOMPARE(availableFunds, 0.0);
    QCOMPARE(heldTotal, qint64(0));
    for (const QString* text : {&cpUserName, &unitText, &modpwdUrl, &SimulateModpwdUrl, &registerUrl, &MerpPropertyUrl,
                                &CompanyName, &AgreementUrl, &MerpPropertyMerpUrl, &MerpPropertyUserpUrl,
                                &CPuserNameUrl, &DayTradeOrderTimeUrl, &QuickTrade, &OtherFun})
        QVERIFY(text->isEmpty());
}

void tst_TradeData::recordsStartAtTheirInitialValues()
{
    const COrderDTO order;
    QCOMPARE(order.isbuy, -1);
    QCOMPARE(order.adverse, -1);
    QCOMPARE(order.matchid, -1);
    QCOMPARE(order.commodity, -1);
    QCOMPARE(order.id, 0);
    QCOMPARE(order.number, 0);
    QCOMPARE(order.modetype, 0);
    for (const QString* text : {&order.ip, &order.mmcode, &order.time}) {
        QVERIFY(text->isEmpty());
        // A default QString is both empty and null, so this passes only if the record gives its
        // texts an empty, non-null value.
        QVERIFY(!text->isNull());
    }

    const CPositionsDTO position;
    QVERIFY(position.Isbuy);
    QCOMPARE(position.number, 0);
    QCOMPARE(position.bjnumber, 0.0);
    QCOMPARE(position.firstprice, 0.0);
    for (const QString* text : {&position.mmcode, &position.time, &position.musername}) {
        QVERIFY(text->isEmpty());
        QVERIFY(!text->isNull());
    }

    const CMerpDTO merp;
    QCOMPARE(merp.mpid, 0);
    QCOMPARE(merp.mpmaxpos, 0);
    QCOMPARE(merp.mpxchange, 0.0);
    QVERIFY(!merp.mpcode.isNull() && merp.mpcode.isEmpty());
    QVERIFY(!merp.mpname.isNull() && merp.mpname.isEmpty());

    const tPriceDataT quote;
    QCOMPARE(quote.flag, qint16(0));
    QCOMPARE(quote.markPrice, 0.0f);
    for (int level = 0; level < 3; ++level) {
        QCOMPARE(quote.levelsA[level].volume, 0);
        QCOMPARE(quote.levelsB[level].price, 0.0f);
    }
}

void tst_TradeData::quoteRecordIsSharedInPlace()
{
    QSharedPointer<tPriceDataT> quote(new tPriceDataT);
    quote->code = QStringLiteral("AG");
    priceMap.insert(quote->code, quote);
    const QSharedPointer<tPriceDataT> held = priceMap.value(QStringLiteral("AG"));
    // Writes through a second lookup; held sees 3.5 only if the map hands out pointers to one
    // record, not copies.
    priceMap.value(QStringLiteral("AG"))->markPrice = 3.5f;
    QCOMPARE(held->markPrice, 3.5f);
    priceMap.clear();
    // The map has dropped its pointer by now; held alone keeps the record alive.
    QCOMPARE(held->code, QStringLiteral("AG"));
}

void tst_TradeData::heldTotalDecreasedAfterReplies_data()
{
    // Each reply is the numbers of its positions.
    QTest::addColumn<QList<QList<int>>>("replies");
    QTest::addColumn<QList<bool>>("expected");

    // The sums are 4294967295, 4294967296 and 2147483648. Wrapped to 32 bits the first would be
    // -1, a false fall from 0.
    const int most = std::numeric_limits<int>::max();
    QTest::newRow("totals 5 5 3 4") << QList<QList<int>>{{5}, {2, 3}, {1, 1, 1}, {4}}
                                    << QList<bool>{false, false, true, false};
    QTest::newRow("the first reply never falls") << QList<QList<int>>{{3}} << QList<bool>{false};
    // From 3 to 0 is a fall; from 0 to 0 is not.
    QTest::newRow("down to no positions") << QList<QList<int>>{{3}, {}, {}} << QList<bool>{false, true, false};
    QTest::newRow("totals beyond int") << QList<QList<int>>{{most, most, 1}, {most, most, 2}, {most, 1}}
                                       << QList<bool>{false, false, true};
}

void tst_TradeData::heldTotalDecreasedAfterReplies()
{
    QFETCH(QList<QList<int>>, replies);
    QFETCH(QList<bool>, expected);

    // Without this the total of the previous row would carry over: the first row ends at 4, so the
    // next row's opening 3 would count as a fall.
    heldTotal = 0;
    for (int i = 0; i < replies.size(); ++i) {
        positionList.clear();
        for (int number : replies[i]) {
            CPositionsDTO position;
            position.number = number;
            positionList << position;
        }
        // Called once per reply, because the call also moves heldTotal on to the new sum.
        QCOMPARE(heldTotalDecreased(), expected[i]);
    }
    positionList.clear();
}

QTEST_GUILESS_MAIN(tst_TradeData)
#include "tst_TradeData.moc"
