/*
 * Drives a KelvoDemo_Ledger through a known quote and compares the JSON it reports with expected
 * values. Each case starts on a new ledger from init(): the merchandise goes in first, then the
 * account, then a first walk() sets the quote that orders and listings are judged against. The
 * cases place orders, move the quote with later walk() calls, and read the outcome back through
 * userInfo() and listings(). The fee and margin case also fills the client's global maps and
 * lists, which cleanup() empties so that nothing carries over.
 */
#include "KelvoDemo_Ledger.h"
#include "TradeCalculations.h"
#include "TradeData.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <algorithm>
#include <limits>

// The demonstration centre's ledger placing opening orders and takes:
// what fills at once and at which price, what waits for the walk, the fees
// and margins the client reckons over the same records, the listings, and
// each refusal leaving the ledger as it was.
class tst_DemoLedger : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each test function, and for a function with a
    // _data partner round each of its rows, so no row sees the orders of another.
    void init();
    void cleanup();
    void openings_data();
    void openings();
    void feesAndMarginsAsTheClientReckons();
    void refusals_data();
    void refusals();
    void takes();
    void listingsLeftFarBehindAreWithdrawn();
    void listingsTheQuoteCrossedAreGone();
    void waitingOrderCancels();

private:
    // The account that init() creates; the row "unknown account" uses 99 because only this id
    // exists.
    static constexpr qint32 kUid = 7;
    // A fixed time handed to the ledger in place of the clock's; later walks add to it, so time
    // only moves forward within a case.
    static constexpr qint64 kNow = 1765600000;

    static QJsonObject merchandise()
    {
        // mpid 3 is the number that order() sends as "commodity" and that takes() expects back in
        // the listings. The deal costs differ by side, 0.5 for a buy and 0.6 for a sell, so a fee
        // reckoned for the wrong side changes the balance and shows.
        return QJsonObject{{"mpid", 3},          {"mpcode", "AG"},           {"mpname", "白银"},
                           {"mpmart", 1},        {"mpamount", 1},            {"mpprecision", 2},
                           {"ucglmcale", 100},   {"ucglmargin", 10},         {"ucgldccalebuy", 1000},
                           {"ucgldealcostbuy", 0.5}, {"ucgldccalesell", 1000}, {"ucgldealcostsell", 0.6},
                           {"mpxchange", 1}};
    }
    // With the defaults the order is judged against the quote by its own price. Passing modetype 2
    // and a listing's id as matchid turns it into a take of that listing.
    static QJsonObject order(int isBuy, double number, double price, int modetype = 1, int matchid = -1)
    {
        return QJsonObject{{"user", kUid},         {"mmcode", "AG"},  {"Isbuy", isBuy},
                           {"number", number},     {"price", price},  {"doadverse", 0},
                           {"modetype", modetype}, {"matchid", matchid}, {"commodity", 3}};
    }
    // The client's record of the merchandise above.
    static CMerpDTO clientMerp()
    {
        // Must agree value for value with merchandise(): the ledger reckons from that one and the
        // client's functions from this one, so a change to only one makes the fee and margin
        // comparisons fail.
        CMerpDTO merp;
        merp.mpcode = "AG";
        merp.mpmart = 1;
        merp.mpamount = 1;
        merp.ucglmcale = 100;
        merp.ucglmargin = 10;
        merp.ucgldccalebuy = 1000;
        merp.ucgldealcostbuy = 0.5;
        merp.ucgldccalesell = 1000;
        merp.ucgldealcostsell = 0.6;
        merp.mpxchange = 1;
        return merp;
    }

    // Owned by the test object but replaced for each row by init().
    std::unique_ptr<KelvoDemo_Ledger> m_ledger;
};

void tst_DemoLedger::init()
{
    m_ledger.reset(new KelvoDemo_Ledger(QJsonArray{merchandise()}));
    KelvoDemo_Ledger::Account account;
    account.balance = 100000;
    // The account has to exist before a case can place orders for it; 100000 covers the small
    // orders used here, and one refusal row goes beyond it on purpose.
    m_ledger->setAccount(kUid, account);
    // Bid 100.00, offer 100.02.
    m_ledger->walk("AG", 100.00, 100.02, kNow);
}

void tst_DemoLedger::cleanup()
{
    m_ledger.reset();
    // These containers are globals of the client code, so they outlive the test object's ledger.
    // Emptying them here rather than at the end of the test that fills them matters because a
    // failed QCOMPARE leaves that test at once, while cleanup() still runs.
    merpMap.clear();
    martMap.clear();
    positionList.clear();
    orderList.clear();
}

void tst_DemoLedger::openings_data()
{
    // filledAt decides which half of openings() runs. Rows that fill at once leave the last two
    // columns at 0, since the test returns before reading them.
    QTest::addColumn<int>("isBuy");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("filledAt");   // 0: waits
    QTest::addColumn<double>("walkBid");    // the walk that follows
    QTest::addColumn<double>("laterFill");  // 0: still waits after it

    QTest::newRow("buy at the offer") << 1 << 100.02 << 100.02 << 0.0 << 0.0;
    // A limit better than the quote gains nothing for the ledger: 101.0 is offered, but the fill
    // and so the position's price is 100.02.
    QTest::newRow("buy above the offer fills at the offer") << 1 << 101.0 << 100.02 << 0.0 << 0.0;
    QTest::newRow("sell at the bid") << 0 << 100.00 << 100.00 << 0.0 << 0.0;
    QTest::newRow("sell below the bid fills at the bid") << 0 << 99.0 << 100.00 << 0.0 << 0.0;
    // The walk's offer is walkBid + 0.02, here 99.98 + 0.02 = 100.00, which just reaches the
    // order's price; touching it is enough to fill.
    QTest::newRow("buy at the bid waits, the offer comes down") << 1 << 100.00 << 0.0 << 99.98 << 100.00;
    // The bid comes down to the order's 99.50 but the offer is 99.52, and a buy is filled by the
    // offer, so it goes on waiting.
    QTest::newRow("buy below waits, the offer stays above") << 1 << 99.50 << 0.0 << 99.50 << 0.0;
    // The mirror case for a sell: the bid rises to exactly 100.50 and fills it.
    QTest::newRow("sell above waits, the bid comes up") << 0 << 100.50 << 0.0 << 100.50 << 100.50;
}

void tst_DemoLedger::openings()
{
    QFETCH(int, isBuy);
    QFETCH(double, price);
    QFETCH(double, filledAt);
    QFETCH(double, walkBid);
    QFETCH(double, laterFill);

    QCOMPARE(m_ledger->openOrder(kUid, order(isBuy, 2, price), kNow), KelvoDemo_Ledger::Placed);
    QJsonObject info = m_ledger->userInfo(kUid);
    // Together with the next check this says the order is in exactly one of the two lists, and it
    // makes the at(0) calls below valid, because a failed comparison ends the function here.
    QCOMPARE(info.value("positionlist").toArray().size(), filledAt > 0 ? 1 : 0);
    QCOMPARE(info.value("orderlist").toArray().size(), filledAt > 0 ? 0 : 1);
    if (filledAt > 0) {
        const QJsonObject position = info.value("positionlist").toArray().at(0).toObject();
        QCOMPARE(position.value("price").toDouble(), filledAt);
        QCOMPARE(position.value("number").toInt(), 2);
        QCOMPARE(position.value("Isbuy").toBool(), isBuy == 1);
        return;
    }
    const QJsonObject waiting = info.value("orderlist").toArray().at(0).toObject();
    QCOMPARE(waiting.value("price").toDouble(), price);
    // oddnumber is the part still unfilled; nothing has been filled yet, so it equals the 2 lots
    // ordered.
    QCOMPARE(waiting.value("oddnumber").toInt(), 2);
    QCOMPARE(waiting.value("adverse").toInt(), 0);

    // walk() returns the ids of the accounts it changed, so a walk that fills nothing must give an
    // empty list, not the id of an account that merely has a waiting order.
    const QList<qint32> changed = m_ledger->walk("AG", walkBid, walkBid + 0.02, kNow + 60);
    info = m_ledger->userInfo(kUid);
    QCOMPARE(changed, laterFill > 0 ? QList<qint32>{kUid} : QList<qint32>());
    QCOMPARE(info.value("orderlist").toArray().size(), laterFill > 0 ? 0 : 1);
    if (laterFill > 0) {
        // An order filled by the walk fills at its own price.
        const QJsonObject position = info.value("positionlist").toArray().at(0).toObject();
        QCOMPARE(position.value("price").toDouble(), laterFill);
    }
}

void tst_DemoLedger::feesAndMarginsAsTheClientReckons()
{
    // Two orders fill at once, a buy of 3 and a sell of 2, and the buy of 4 at 99.00 waits below
    // the offer. The different sizes and sides keep a mix-up between the sums from cancelling out.
    QCOMPARE(m_ledger->openOrder(kUid, order(1, 3, 100.02), kNow), KelvoDemo_Ledger::Placed);
    QCOMPARE(m_ledger->openOrder(kUid, order(0, 2, 100.00), kNow), KelvoDemo_Ledger::Placed);
    QCOMPARE(m_ledger->openOrder(kUid, order(1, 4, 99.00), kNow), KelvoDemo_Ledger::Placed);
    const QJsonObject info = m_ledger->userInfo(kUid);

    // The client's calculations over the records the ledger reports.
    const CMerpDTO merp = clientMerp();
    merpMap.insert("AG", merp);
    // The key and mtid are 1 to match mpmart in clientMerp(), the link from the merchandise to its
    // market.
    CMartDTO market;
    market.mtid = 1;
    market.mttype = 0;
    martMap.insert(1, market);
    for (const QJsonValue& value : info.value("positionlist").toArray()) {
        const QJsonObject p = value.toObject();
        CPositionsDTO position;
        position.mmcode = p.value("mmcode").toString();
        // Position records spell this key "Isbuy" and order records "isbuy". QJsonObject lookups
        // are case-sensitive and a missing key reads as false or 0, so the wrong spelling would
        // quietly turn a buy into a sell.
        position.Isbuy = p.value("Isbuy").toBool();
        position.number = p.value("number").toInt();
        position.price = p.value("price").toDouble();
        positionList.append(position);
    }
    for (const QJsonValue& value : info.value("orderlist").toArray()) {
        const QJsonObject o = value.toObject();
        COrderDTO pending;
        pending.mmcode = o.value("mmcode").toString();
        pending.isbuy = o.value("isbuy").toInt();
        pending.number = o.value("number").toInt();
        pending.price = o.value("price").toDouble();
        pending.adverse = o.value("adverse").toInt();
        orderList.append(pending);
    }
    // Only the two filled orders are in this sum. The ledger must not have charged the waiting
    // one, or the balance, reported as "price", would be lower.
    const double fees = calcDealCost(3, 100.02, 1, 1, merp) + calcDealCost(2, 100.00, 1, 0, merp);
    QCOMPARE(info.value("price").toDouble(), 100000 - fees);
    double positionMargin = 0;
    double orderMargin = 0;
    const double zero = 0;
    // The margins come back through the first argument and are reckoned over the global lists
    // filled above, so this has to follow both loops.
    calcPositionMargin(positionMargin, zero, zero);
    calcOrderMargin(orderMargin, zero, zero);
    QCOMPARE(info.value("positionsfreezing").toDouble(), positionMargin);
    QCOMPARE(info.value("orderfreezing").toDouble(), orderMargin);

    // The waiting order fills at its price and pays its own fee then.
    m_ledger->walk("AG", 98.98, 99.00, kNow + 60);
    // The offer has come down to 99.00, the price of the waiting buy, so the balance now drops by
    // a third fee, for 4 lots at 99.00.
    QCOMPARE(m_ledger->userInfo(kUid).value("price").toDouble(),
             100000 - fees - calcDealCost(4, 99.00, 1, 1, merp));
}

void tst_DemoLedger::refusals_data()
{
    QTest::addColumn<qint32>("uid");
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<int>("result");

    // Takes the order by value, so each row alters its own copy and buy stays as it is for the
    // next one.
    const auto with = [](QJsonObject o, const char* key, const QJsonValue& value) {
        o.insert(QLatin1String(key), value);
        return o;
    };
    // Unaltered, this order would fill at the offer, so each row built from it is refused for the
    // one field it changes.
    const QJsonObject buy = order(1, 2, 100.02);
    // The expected results are the ledger's numeric codes: 27 for a quantity, 20 for a price, 21
    // for a merchandise code, 3 for funds, 2 for an account and 56 for a listing.
    QTest::newRow("quantity not whole") << kUid << with(buy, "number", 1.5) << 27;
    QTest::newRow("quantity 0") << kUid << with(buy, "number", 0) << 27;
    QTest::newRow("quantity below 0") << kUid << with(buy, "number", -3) << 27;
    QTest::newRow("price 0") << kUid << with(buy, "price", 0) << 20;
    QTest::newRow("price below 0") << kUid << with(buy, "price", -1) << 20;
    QTest::newRow("price not finite") << kUid << with(buy, "price", std::numeric_limits<double>::infinity()) << 20;
    QTest::newRow("unknown code") << kUid << with(buy, "mmcode", "XX") << 21;
    // 100000 lots at 100.02 are worth 10002000, and even a tenth of that as margin, about 1000200,
    // is ten times the balance.
    QTest::newRow("beyond the available funds") << kUid << with(buy, "number", 100000) << 3;
    QTest::newRow("unknown account") << qint32(99) << buy << 2;
    QTest::newRow("vanished listing") << kUid << order(1, 1, 100.02, 2, 424242) << 56;
}

void tst_DemoLedger::refusals()
{
    QFETCH(qint32, uid);
    QFETCH(QJsonObject, order);
    QFETCH(int, result);

    // Taken for kUid even in the row that orders as 99, to show that the existing account is left
    // alone. Whole objects are compared, so a change in any reported field fails.
    const QJsonObject before = m_ledger->userInfo(kUid);
    const QJsonObject buys = m_ledger->listings("AG", true);
    const QJsonObject sells = m_ledger->listings("AG", false);
    QCOMPARE(int(m_ledger->openOrder(uid, order, kNow)), result);
    QCOMPARE(m_ledger->userInfo(kUid), before);
    QCOMPARE(m_ledger->listings("AG", true), buys);
    QCOMPARE(m_ledger->listings("AG", false), sells);
}

void tst_DemoLedger::takes()
{
    // Filled by the walk in init(). The second argument picks the side: true gives buy listings,
    // priced under the bid, and false sell listings, priced over the offer.
    const QJsonArray sells = m_ledger->listings("AG", false).value("orderlist").toArray();
    const QJsonArray buys = m_ledger->listings("AG", true).value("orderlist").toArray();
    QCOMPARE(sells.size(), 3);
    QCOMPARE(buys.size(), 3);
    for (const QJsonValue& value : sells) {
        const QJsonObject listing = value.toObject();
        QCOMPARE(listing.value("ip").toString(), QString("SystemAuto"));
        QCOMPARE(listing.value("mmcode").toString(), QString("AG"));
        QCOMPARE(listing.value("commodity").toInt(), 3);
        QVERIFY(listing.value("price").toDouble() > 100.02);
    }
    for (const QJsonValue& value : buys)
        QVERIFY(value.toObject().value("price").toDouble() < 100.00);

    // A purchase takes a sell listing at its price, far from the order's.
    const QJsonObject listing = sells.at(1).toObject();
    // The id is what ties the takes below to one listing; its price and remaining quantity are
    // looked up by it.
    const int id = listing.value("id").toInt();
    // As an ordinary buy, a price of 1.0 would only wait. In a take the listing's price counts, so
    // the order fills at once.
    QCOMPARE(m_ledger->openOrder(kUid, order(1, 4, 1.0, 2, id), kNow), KelvoDemo_Ledger::Placed);
    const QJsonObject position = m_ledger->userInfo(kUid).value("positionlist").toArray().at(0).toObject();
    QCOMPARE(position.value("price").toDouble(), listing.value("price").toDouble());
    QCOMPARE(position.value("number").toInt(), 4);
    // Stays empty if the listing is no longer there; oddnumber would then read 0 and fail the
    // comparison with 6.
    QJsonObject after;
    for (const QJsonValue& value : m_ledger->listings("AG", false).value("orderlist").toArray()) {
        if (value.toObject().value("id").toInt() == id)
            after = value.toObject();
    }
    // The listing started with 10 lots, and 10 - 4 leaves 6.
    QCOMPARE(after.value("oddnumber").toInt(), 6);

    // More than is left, and a listing of the wrong side.
    QCOMPARE(m_ledger->openOrder(kUid, order(1, 7, 1.0, 2, id), kNow), KelvoDemo_Ledger::ShortListing);
    // A sell cannot take a sell listing, and the answer is the same as for an id that does not
    // exist.
    QCOMPARE(m_ledger->openOrder(kUid, order(0, 1, 1.0, 2, id), kNow), KelvoDemo_Ledger::ListingGone);
    // Taken whole, the listing is gone.
    QCOMPARE(m_ledger->openOrder(kUid, order(1, 6, 1.0, 2, id), kNow), KelvoDemo_Ledger::Placed);
    // The take of 6 before this succeeded, so the two refusals above it used up none of the
    // listing.
    QCOMPARE(m_ledger->openOrder(kUid, order(1, 1, 1.0, 2, id), kNow), KelvoDemo_Ledger::ListingGone);
}

void tst_DemoLedger::listingsLeftFarBehindAreWithdrawn()
{
    QList<int> before;
    for (const QJsonValue& value : m_ledger->listings("AG", true).value("orderlist").toArray())
        before.append(value.toObject().value("id").toInt());
    // A small move keeps them; a far one withdraws them for new ones.
    m_ledger->walk("AG", 100.01, 100.03, kNow + 1);
    QList<int> kept;
    for (const QJsonValue& value : m_ledger->listings("AG", true).value("orderlist").toArray())
        kept.append(value.toObject().value("id").toInt());
    // Same ids in the same order: a step of 0.01 neither replaces nor reshuffles them.
    QCOMPARE(kept, before);
    m_ledger->walk("AG", 110.00, 110.02, kNow + 2);
    const QJsonArray moved = m_ledger->listings("AG", true).value("orderlist").toArray();
    // The quote rose by about 10, which leaves the buy listings behind. Three new ones stand in
    // their place, with ids not used before and prices within 2 of the new bid.
    QCOMPARE(moved.size(), 3);
    for (const QJsonValue& value : moved) {
        QVERIFY(!before.contains(value.toObject().value("id").toInt()));
        QVERIFY(value.toObject().value("price").toDouble() < 110.00);
        QVERIFY(value.toObject().value("price").toDouble() > 108.0);
    }
}

void tst_DemoLedger::listingsTheQuoteCrossedAreGone()
{
    QMap<int, double> sells;
    for (const QJsonValue& value : m_ledger->listings("AG", false).value("orderlist").toArray())
        sells.insert(value.toObject().value("id").toInt(), value.toObject().value("price").toDouble());
    QCOMPARE(sells.size(), 3);
    // Iterating a QMap yields its values, so this finds the lowest price, not the lowest id.
    const double cheapest = *std::min_element(sells.cbegin(), sells.cend());
    // The bid passes the cheapest sell listing: it is gone, the dearer ones stay.
    m_ledger->walk("AG", cheapest + 0.01, cheapest + 0.03, kNow + 1);
    QList<int> kept;
    for (const QJsonValue& value : m_ledger->listings("AG", false).value("orderlist").toArray()) {
        QVERIFY(value.toObject().value("price").toDouble() > cheapest + 0.01);
        kept.append(value.toObject().value("id").toInt());
    }
    // Still three although one went, so a new listing has filled the gap.
    QCOMPARE(kept.size(), 3);
    // key() looks the id up by price; this works with a double because cheapest is an exact copy
    // of a value in the map.
    QCOMPARE(kept.count(sells.key(cheapest)), 0);
    for (auto it = sells.cbegin(); it != sells.cend(); ++it) {
        // Leaves out the crossed listing; the others must survive under their old ids, not be
        // replaced by similar ones.
        if (it.value() > cheapest)
            QVERIFY(kept.contains(it.key()));
    }
    // No buy listing lies at or above the offer.
    for (const QJsonValue& value : m_ledger->listings("AG", true).value("orderlist").toArray())
        QVERIFY(value.toObject().value("price").toDouble() < cheapest + 0.03);
}

void tst_DemoLedger::waitingOrderCancels()
{
    // Read before the order is placed, to be compared after the cancel: neither placing nor
    // cancelling may cost anything, since a fee falls due only on a fill.
    const double balance = m_ledger->userInfo(kUid).value("price").toDouble();
    QCOMPARE(m_ledger->openOrder(kUid, order(1, 2, 99.00), kNow), KelvoDemo_Ledger::Placed);
    const QJsonObject waiting = m_ledger->userInfo(kUid).value("orderlist").toArray().at(0).toObject();
    // The waiting order holds margin, so the 0.0 after the cancel is a real release and not a
    // value that was 0 all along.
    QVERIFY(m_ledger->userInfo(kUid).value("orderfreezing").toDouble() > 0);
    QCOMPARE(m_ledger->cancelOrder(kUid, quint32(waiting.value("id").toInt())), 1);
    const QJsonObject after = m_ledger->userInfo(kUid);
    QVERIFY(after.value("orderlist").toArray().isEmpty());
    QCOMPARE(after.value("orderfreezing").toDouble(), 0.0);
    QCOMPARE(after.value("price").toDouble(), balance);
    // Cancelled, it never fills.
    QVERIFY(m_ledger->walk("AG", 98.00, 98.02, kNow + 60).isEmpty());
    // The offer of 98.02 was below the order's 99.00, so an order still held anywhere in the
    // ledger would have become a position here.
    QVERIFY(m_ledger->userInfo(kUid).value("positionlist").toArray().isEmpty());
}

// Supplies main(), which makes this file a test program of its own. The moc file is included
// because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(tst_DemoLedger)
#include "tst_DemoLedger.moc"
