/*
 * Drives price packets and downloaded bar series into a fixture market and checks the quote, the
 * bar histories and the request state of a commodity. Packets go through apply() to
 * applyPricePacket; series go to mergeGraphData, where a test first puts the item in state 3 and
 * stores the number the series will carry. Day bars fix where the backward walk over minute bars
 * starts, and days that could not be had are kept in minuteMissing for the retry rules. Time is
 * the counter m_now, which the retry clock reads, so waits of minutes pass without sleeping. The
 * market is shared by the tests and rebuilt before each one.
 */
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_HksMerge.h"
#include "KelvoAnalyst_HksQuotePacket.h"
#include "KelvoAnalyst_HksRetries.h"
#include "KelvoAnalyst_HksRetryClock.h"
#include "KelvoAnalyst_ServerTimeSyncPrice.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_TradeDouble.h"
#include "ShownVolumes.h"
#include "tGraphData.h"
#include "tLoginMarket.h"
#include "tMarket.h"
#include "tMerp.h"

#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

using Frames = KelvoTest_MarketFrames;
using Merge = KelvoAnalyst_HksMerge;
using Retries = KelvoAnalyst_HksRetries;

// In milliseconds, the unit of m_now and of the due times compared with it.
constexpr qint64 kMinute = 60 * 1000;

constexpr unsigned int kHk = F_USE_HKSTOCK_INTERFACE;

// 2024-03-01 (a Friday) 09:00 in the tests' zone.
const QDateTime kNine(QDate(2024, 3, 1), QTime(9, 0));

// Packets carry time as whole seconds in 32 bits, so test times must have no millisecond part to
// survive the round trip.
quint32 secs(const QDateTime& t)
{
    return quint32(t.toSecsSinceEpoch());
}

// The record count is passed separately from the bytes and must match the records joined in
// `records`. Kind 2 goes with snapshot(), 3 with Frames::hksDepth and 4 with trade(). `set` names
// the commodities a snapshot covers; null means the packet says nothing about those without a
// record.
QByteArray packet(int kind, int count, const QByteArray& records, const QSet<int>* set = nullptr)
{
    return KelvoAnalyst_HksQuotePacket::build(kind, 0, quint16(count), records.constData(), records.size(), set);
}

// One price fills five of the eight fields, so a test needs to follow a single number. The 100 is
// the volume that the week and month test expects back as today's.
QByteArray snapshot(const QDateTime& t, quint16 id, float price)
{
    return Frames::hksSnapshot(secs(t), id, {price, 0, price, price, price, price, 100, 2000}, {});
}

// The 7 ends up in the quote's volume word.
QByteArray trade(const QDateTime& t, quint16 id, float price)
{
    return Frames::hksTrade(secs(t), id, price, 0, 7, 0);
}

// A flat bar: the four prices and the amount are equal and the volume is 1, so a different value
// after a merge shows which source it came from. Each call makes a new object, which a test may
// change without touching other bars.
QSharedPointer<tBar> bar(const QDateTime& t, double price)
{
    auto b = QSharedPointer<tBar>::create(true);
    b->time = t;
    b->open = b->close = b->high = b->low = price;
    b->volume = 1;
    b->setAmount(price);
    return b;
}

// `session` is compared with the request number held by the item, so it decides whether the series
// is merged. `valid` false stands for a download that failed as a whole.
tGraphData series(int period, int session, const QVector<QSharedPointer<tBar>>& bars, bool valid = true)
{
    tGraphData data(10, period);
    data.sessionNum = session;
    data.bars = bars;
    data.valid = valid;
    return data;
}

// Reads through value(), which gives an empty list for a period without bars and adds no entry, so
// counting does not change the histories.
QList<int> sizes(const tMerp& merp)
{
    QList<int> out;
    for (int period = 0; period < 10; ++period)
        out << merp.histories.value(period).size();
    return out;
}

} // namespace

// Each slot sets up the item by hand (state, request number, histories), calls the merge once or
// more and compares the result. State 3 means a request is outstanding; a merge that answers it,
// even with a failure, leads to state 2.
class tst_HksMerge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void tradeChangesByWholeSteps();
    void depthTouchesOnlyTheLevels();
    void snapshotSetMarksCommoditiesWithoutRecord();
    void snapshotMovesSubscribedToIdle_data();
    void snapshotMovesSubscribedToIdle();
    void nextTradingDayDropsTheHistories();
    void timeSharingFillsEveryPeriod();
    void seriesOfNoOutstandingRequestIsNotMerged();
    void dayBarsJoinTodaysBar();
    void weekAndMonthBarsAddTheirDays_data();
    void weekAndMonthBarsAddTheirDays();
    void failedDayDatabaseWaitsLongerEachTime();
    void failedMinutesLeaveTheirDaysMissing_data();
    void failedMinutesLeaveTheirDaysMissing();
    void backoffDoublesUpToTenMinutes_data();
    void backoffDoublesUpToTenMinutes();
    void retryAsksTheLatestDueDaysAFew_data();
    void retryAsksTheLatestDueDaysAFew();
    void missingDaysFollowTheAnswers();
    void minuteBarsGoBeforeTheHeldOnes();
    void minuteBarsOutsideTheDaysAskedAreDropped();
    void retryTakesOnlyTheDaysItAsked_data();
    void retryTakesOnlyTheDaysItAsked();

private:
    tMerp* ag() const { return m_market->ag(); }
    // Both the pool and m_trade receive the packet, so a test can check the stored quote and the
    // commands sent on.
    void apply(const QByteArray& bytes) { Merge::applyPricePacket(*m_market->pool(), bytes, &m_trade); }

    // Built in initTestCase and not with the class, because main creates the test object before
    // execWithScriptFolder runs.
    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    KelvoTest_TradeDouble m_trade;
    // The current time in milliseconds for the retry clock. It moves only when a test changes it.
    qint64 m_now = 0;
};

void tst_HksMerge::initTestCase()
{
    // The expected bar dates and midnights are local times, so another zone would shift them.
    // Checked first: when initTestCase fails, Qt Test runs none of the test functions.
    QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai"));
    m_market.reset(new KelvoTest_MarketFixture);
    // The lambda reads m_now at each call, so changing the member is enough to move the clock.
    KelvoAnalyst_HksRetryClock::instance()->setSource([this] { return m_now; });
}

void tst_HksMerge::cleanupTestCase()
{
    m_market.reset();
    // The clock is a shared instance and its source captures this object, so the source is dropped
    // before the object goes away.
    KelvoAnalyst_HksRetryClock::instance()->setSource({});
}

void tst_HksMerge::init()
{
    // Qt Test calls init before each test function and each data row, so no row sees the histories
    // or flags of the one before.
    QVERIFY(m_market->rebuild(0, kHk));
    QVERIFY(ag()->hksItem);
    m_trade.commands.clear();
    // The timer is shared and static, not part of the rebuilt market. Left running, it would spoil
    // the isActive checks of a later test.
    KelvoAnalyst_DataPool::refreshTimer()->stop();
    // Well above zero, because a retryAt of 0 means that nothing waits, and because some due times
    // lie a minute before now.
    m_now = 1000000;
}

// The change is the difference to the previous price cut to whole steps: 10.25 to 12.5 is 2.25 and
// gives 2, then 12.5 to 12.75 is 0.25 and gives 0. It is measured from the last price, not from
// the snapshot, which would give 2 again.
void tst_HksMerge::tradeChangesByWholeSteps()
{
    apply(packet(2, 1, snapshot(kNine, 10, 10.25f)));
    QCOMPARE(ag()->quote->change, 0);
    apply(packet(4, 1, trade(kNine.addSecs(1), 10, 12.5f)));
    QCOMPARE(ag()->quote->change, 2);
    apply(packet(4, 1, trade(kNine.addSecs(2), 10, 12.75f)));
    QCOMPARE(ag()->quote->change, 0);
    // The trade's time drives the price clock and the quote time.
    QCOMPARE(tMerpQuote::timeStamp(ag()->quote->words), kNine.addSecs(2).toMSecsSinceEpoch());
    // The trade's figure replaces the volume: after two trades of 7 it is 7, not 14, and the
    // snapshot's 100 is gone.
    QCOMPARE(ag()->quote->words[tMerpQuote::VolumeWord], 7u);
    QVERIFY(qAbs(m_market->pool()->priceClock()->currentTime().secsTo(kNine.addSecs(2))) <= 1);
    // Trades add to both running series.
    QCOMPARE(ag()->ticks.items.size(), 2);
}

// The whole quote is copied word by word beforehand, so a depth packet that writes outside its
// twelve levels is noticed wherever it writes.
void tst_HksMerge::depthTouchesOnlyTheLevels()
{
    m_market->config().flags = kHk | F_HAS_TRADE0;
    apply(packet(2, 1, snapshot(kNine, 10, 10.25f)));
    apply(packet(4, 1, trade(kNine.addSecs(1), 10, 12.5f)));
    const QList<int> before = sizes(*ag());
    quint32 words[tMerpQuote::kWordCount];
    std::copy(ag()->quote->words, ag()->quote->words + tMerpQuote::kWordCount, words);
    const int ticks = ag()->ticks.items.size();
    // The snapshot and the trade may have sent commands too; only those of the depth packet are to
    // be counted.
    m_trade.commands.clear();

    // Twelve different values, 100 to 111, so that two levels swapped would not compare equal.
    QVector<float> levels;
    for (int i = 0; i < 12; ++i)
        levels << float(100 + i);
    KelvoTest_SignalWaiter repaint(m_market->pool(), &KelvoAnalyst_DataPool::signal_PriceDataChanged);
    apply(packet(3, 1, Frames::hksDepth(10, levels)));
    for (int word = 0; word < tMerpQuote::kWordCount; ++word) {
        // The position of the word in hksDepthWords is the number of its level, or -1 for a word
        // that depth must leave alone.
        const int level = QList<int>(std::begin(Frames::hksDepthWords), std::end(Frames::hksDepthWords)).indexOf(word);
        if (level < 0) {
            QCOMPARE(ag()->quote->words[word], words[word]);
        } else if (word % 2 == 0) {
            // Even level words hold an integer and odd ones the bits of a float, so the value 100
            // + level is read back in two ways.
            QCOMPARE(qint32(ag()->quote->words[word]), 100 + level);
        } else {
            QCOMPARE(ag()->quote->floatWord(word), float(100 + level));
        }
    }
    // Still the 2 from the trade (12.5 less 10.25), since depth brings no new last price.
    QCOMPARE(ag()->quote->change, 2);
    QCOMPARE(sizes(*ag()), before);
    QCOMPARE(ag()->ticks.items.size(), ticks);
    QCOMPARE(repaint.count(), 1);
    QCOMPARE(m_trade.commands.size(), 1);
    QCOMPARE(m_trade.commands.first().cmd, 3);
    // The command carries the last traded price 12.5, not one of the depth levels.
    QCOMPARE(m_trade.commands.first().paras.toList(), (QVariantList{"7", "AG", 12.5f, 0.0f}));
}

void tst_HksMerge::snapshotSetMarksCommoditiesWithoutRecord()
{
    QVector<tLoginMarket> markets(1);
    markets[0].id = QStringLiteral("3");
    for (int id : {5, 6, 7}) {
        tLoginMerp merp;
        merp.code = QString::number(id);
        merp.index = id;
        markets[0].merps << merp;
    }
    QVERIFY(m_market->rebuild(markets, kHk));
    KelvoAnalyst_DataPool& pool = *m_market->pool();
    // Marked beforehand, so the test shows that a record clears the mark and not just that none
    // was set.
    pool.merpById(5)->hksItem->set(tHKSMerpItem::NoQuote);
    // 7 is covered by the set but has no record, so it gets the mark. 99 is no commodity of this
    // market and must be passed over.
    const QSet<int> set{5, 6, 7, 99};
    apply(packet(2, 2, snapshot(kNine, 5, 1) + snapshot(kNine, 6, 2), &set));
    QVERIFY(!pool.merpById(5)->hksItem->test(tHKSMerpItem::NoQuote));
    QVERIFY(!pool.merpById(6)->hksItem->test(tHKSMerpItem::NoQuote));
    QVERIFY(pool.merpById(7)->hksItem->test(tHKSMerpItem::NoQuote));
}

void tst_HksMerge::snapshotMovesSubscribedToIdle_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("subscribed becomes idle") << 1 << 2;
    QTest::newRow("requesting stays") << 3 << 3;
    QTest::newRow("unsubscribed stays") << 0 << 0;
}

// Only state 1 moves to 2. State 3 has to stay, or the answer to the outstanding request would no
// longer be merged.
void tst_HksMerge::snapshotMovesSubscribedToIdle()
{
    QFETCH(int, before);
    QFETCH(int, after);
    ag()->hksItem->setState(before);
    apply(packet(2, 1, snapshot(kNine, 10, 10)));
    QCOMPARE(ag()->hksItem->state(), after);
    // A trade never moves the state.
    ag()->hksItem->setState(1);
    apply(packet(4, 1, trade(kNine, 10, 10)));
    QCOMPARE(ag()->hksItem->state(), 1);
}

// A trade an hour later on the same date keeps both day bars and the loaded marks. One dated a day
// later drops the histories and clears the marks, so that they are asked for again, while the item
// stays in state 2.
void tst_HksMerge::nextTradingDayDropsTheHistories()
{
    tHKSMerpItem& item = *ag()->hksItem;
    item.setState(1);
    apply(packet(2, 1, snapshot(kNine, 10, 10)));
    QCOMPARE(item.state(), 2);
    item.set(tHKSMerpItem::FsLoaded);
    item.set(tHKSMerpItem::DayLoaded);
    const QDateTime midnight(kNine.date(), QTime(0, 0));
    ag()->histories[6] = {bar(midnight.addDays(-1), 9), bar(midnight, 10)};
    apply(packet(4, 1, trade(kNine.addSecs(3600), 10, 11)));
    QCOMPARE(ag()->histories.value(6).size(), 2);
    QVERIFY(item.test(tHKSMerpItem::DayLoaded));

    apply(packet(4, 1, trade(kNine.addDays(1), 10, 12)));
    // Only the new day's bars, built from the quote.
    QCOMPARE(ag()->histories.value(6).size(), 1);
    QCOMPARE(ag()->histories.value(6).first()->close, 12.0);
    QVERIFY(!item.test(tHKSMerpItem::FsLoaded));
    QVERIFY(!item.test(tHKSMerpItem::DayLoaded));
    QCOMPARE(item.state(), 2);
}

// Thirty points from 10:00 to 10:29 are kept as they are in periods 0 and 9 and grouped for the
// others: five to a bar gives the 6 of period 1, fifteen to a bar the 2 of period 2, and the
// longer periods get one bar.
void tst_HksMerge::timeSharingFillsEveryPeriod()
{
    tHKSMerpItem& item = *ag()->hksItem;
    item.setState(3);
    item.fsRequest = 41;
    QVector<QSharedPointer<tBar>> points;
    const QDateTime ten(kNine.date(), QTime(10, 0));
    for (int i = 0; i < 30; ++i)
        points << bar(ten.addSecs(60 * i), 10 + i);
    tGraphData data = series(9, 41, points);
    KelvoTest_SignalWaiter repaint(m_market->pool(), &KelvoAnalyst_DataPool::signal_GraphDataChanged);
    Merge::mergeGraphData(*m_market->pool(), ag(), data);
    QCOMPARE(sizes(*ag()), (QList<int>{30, 6, 2, 1, 1, 1, 1, 1, 1, 30}));
    QCOMPARE(item.state(), 2);
    QVERIFY(item.test(tHKSMerpItem::FsLoaded));
    QCOMPARE(repaint.count(), 1);
    const tBar& day = *ag()->histories.value(6).first();
    QCOMPARE(day.open, 10.0);
    QCOMPARE(day.close, 39.0);
    QCOMPARE(day.high, 39.0);
    // Volumes of time-sharing points are running totals: thirty points of 1 make a day volume of
    // 1, not 30.
    QCOMPARE(day.volume, 1.0);
    // Periods 0 and 9 have the same number of bars but do not share them: the minute bar is not
    // extended.
    QVERIFY(ag()->histories.value(9).first()->isExtended());
    QVERIFY(!ag()->histories.value(0).first()->isExtended());
    // The average price is scaled like a price (market unit 100, divided).
    QCOMPARE(ag()->histories.value(9).first()->amount(), 0.1);
}

// Two ways to be refused: the right number while the item is in state 2, and the wrong number
// while it is in state 3. Charts are told to repaint both times.
void tst_HksMerge::seriesOfNoOutstandingRequestIsNotMerged()
{
    tHKSMerpItem& item = *ag()->hksItem;
    item.fsRequest = 41;
    item.setState(2);
    tGraphData idle = series(9, 41, {bar(kNine, 1)});
    KelvoTest_SignalWaiter repaint(m_market->pool(), &KelvoAnalyst_DataPool::signal_GraphDataChanged);
    Merge::mergeGraphData(*m_market->pool(), ag(), idle);
    item.setState(3);
    tGraphData other = series(9, 42, {bar(kNine, 1)});
    Merge::mergeGraphData(*m_market->pool(), ag(), other);
    QVERIFY(ag()->histories.isEmpty());
    // The item goes on waiting, so the answer to request 41 can still be merged.
    QCOMPARE(item.state(), 3);
    QCOMPARE(repaint.count(), 2);
}

// Today's bar exists on both sides and the two are joined: the open 3 comes from the download, the
// close 20 from the held bar, and the high is the larger of 3 and 25. Taking either bar whole
// would lose the open or the latest prices.
void tst_HksMerge::dayBarsJoinTodaysBar()
{
    tHKSMerpItem& item = *ag()->hksItem;
    apply(packet(2, 1, snapshot(kNine.addSecs(60), 10, 10)));
    // Today's bars as time-sharing points built them.
    ag()->histories[6] = {bar(kNine.addSecs(-9 * 3600), 20)};
    ag()->histories[6].first()->high = 25;
    item.setState(3);
    item.dayRequest = 7;
    const QDateTime midnight(kNine.date(), QTime(0, 0));
    tGraphData days = series(6, 7, {bar(midnight.addDays(-2), 1), bar(midnight.addDays(-1), 2), bar(midnight, 3)});
    Merge::mergeGraphData(*m_market->pool(), ag(), days);
    const auto& history = ag()->histories.value(6);
    QCOMPARE(history.size(), 3);
    QCOMPARE(history.last()->open, 3.0);
    QCOMPARE(history.last()->close, 20.0);
    QCOMPARE(history.last()->high, 25.0);
    // dayIndex is a position in the day history: of the three bars, 0 to 2, today's is 2, so the
    // minute walk starts with yesterday at 1.
    QVERIFY(item.test(tHKSMerpItem::DayLoaded));
    // The last day before today's.
    QCOMPARE(item.dayIndex, 1);
    QCOMPARE(item.state(), 2);
}

void tst_HksMerge::weekAndMonthBarsAddTheirDays_data()
{
    QTest::addColumn<bool>("todaysPoints");
    QTest::addColumn<bool>("todayInDays");
    QTest::newRow("today's points, then the days before") << true << false;
    QTest::newRow("the days before, on the quote's bars") << false << false;
    QTest::newRow("the days with today's") << true << true;
}

// Week and month bars hold the volume of their days, today's left to the
// quote, however today's bars were built.
void tst_HksMerge::weekAndMonthBarsAddTheirDays()
{
    QFETCH(bool, todaysPoints);
    QFETCH(bool, todayInDays);
    tHKSMerpItem& item = *ag()->hksItem;
    apply(packet(2, 1, snapshot(kNine.addSecs(30 * 60), 10, 10)));
    if (todaysPoints) {
        QVector<QSharedPointer<tBar>> points;
        for (int i = 0; i < 30; ++i) {
            points << bar(kNine.addSecs(60 * i), 10);
            // Running totals again: the last point holds 90, different from the quote's 100, so
            // the checks below show which of the two was used.
            points.last()->volume = 3 * (i + 1);
        }
        item.setState(3);
        item.fsRequest = 41;
        tGraphData timeSharing = series(9, 41, points);
        Merge::mergeGraphData(*m_market->pool(), ag(), timeSharing);
    }
    const QDate today = kNine.date();
    QVector<QSharedPointer<tBar>> days;
    // From 20 February (50) to 26, 27, 28 and 29 February (100, 200, 300, 400); 2024 is a leap
    // year. The last four fall in the week that also holds today, but in the month before.
    for (const auto& [daysAgo, volume] : QList<QPair<int, double>>{{10, 50}, {4, 100}, {3, 200}, {2, 300}, {1, 400}}) {
        days << bar(QDateTime(today.addDays(-daysAgo), QTime(0, 0)), 10);
        days.last()->volume = volume;
    }
    if (todayInDays) {
        days << bar(QDateTime(today, QTime(0, 0)), 10);
        // A figure that must not turn up in any result, since today's volume comes from the quote.
        days.last()->volume = 999;
    }
    item.setState(3);
    item.dayRequest = 7;
    tGraphData daySeries = series(6, 7, days);
    // Each expected entry is the bar's date, its stored volume and its shown volume. The week from
    // 25 February stores 100 + 200 + 300 + 400 = 1000 and shows 1100 with the quote's 100.
    // February has 50 + 1000 = 1050 in both, as today is in March.
    Merge::mergeGraphData(*m_market->pool(), ag(), daySeries);

    // Friday 1 March 2024 is today: its volume is the quote's (100).
    QCOMPARE(storedAndShownVolumes(ag(), 7), (QStringList{"02-18 50 50", "02-25 1000 1100"}));
    QCOMPARE(storedAndShownVolumes(ag(), 8), (QStringList{"02-01 1050 1050", "03-01 0 100"}));
    // Today's day bar has the quote's volume, the day's so far.
    QCOMPARE(storedAndShownVolumes(ag(), 6).last(), QStringLiteral("03-01 100 100"));
}

// A failed day download must leave the held bars and dayIndex as they are, start the refresh timer
// once and hold back requests until retryAt. Starting at 1000000, the first retryAt is 1060000
// and, asked again at that moment, the second is 1180000.
void tst_HksMerge::failedDayDatabaseWaitsLongerEachTime()
{
    tHKSMerpItem& item = *ag()->hksItem;
    item.dayIndex = 4;
    ag()->histories[6] = {bar(kNine, 1)};
    QTimer* timer = KelvoAnalyst_DataPool::refreshTimer();
    // Failed twice in a row: the charts ask again after one, then two
    // minutes.
    for (const qint64 wait : {kMinute, 2 * kMinute}) {
        item.setState(3);
        item.dayRequest = 7;
        tGraphData failed = series(6, 7, {}, false);
        Merge::mergeGraphData(*m_market->pool(), ag(), failed);
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), int(wait));
        QCOMPARE(item.retryAt, m_now + wait);
        QVERIFY(Merge::requestsPaused(item));
        QCOMPARE(item.state(), 2);
        QVERIFY(!item.test(tHKSMerpItem::DayLoaded));
        QCOMPARE(item.dayIndex, 4);
        QCOMPARE(ag()->histories.value(6).size(), 1);
        // Stopped by hand, so the isActive check of the next round proves that the merge started
        // it again.
        timer->stop();
        // Exactly at retryAt the item is no longer paused: the limit itself belongs to the time
        // when asking is allowed.
        m_now += wait;
        QVERIFY(!Merge::requestsPaused(item));
    }
    // Only the commodity whose download failed waits.
    const tMerp* au = m_market->pool()->merpById(11);
    QVERIFY(au && au->hksItem);
    QVERIFY(!Merge::requestsPaused(*au->hksItem));
    // Once the database comes, the next failure waits a minute again.
    item.setState(3);
    tGraphData good = series(6, 7, {bar(kNine.addDays(-1), 2)});
    Merge::mergeGraphData(*m_market->pool(), ag(), good);
    QVERIFY(item.test(tHKSMerpItem::DayLoaded));
    QCOMPARE(item.retryAt, qint64(0));
    QCOMPARE(item.dayFailures, 0);
}

void tst_HksMerge::failedMinutesLeaveTheirDaysMissing_data()
{
    // The walk asks for days 1 to `asked` before today; `failed` of them
    // (the latest first) cannot be had.
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("failed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("rests");
    QTest::newRow("one of three missing") << 3 << 1 << true << false;
    QTest::newRow("four days in a row missing") << 4 << 4 << true << false;
    QTest::newRow("five days in a row missing: the walk rests") << 5 << 5 << true << true;
    QTest::newRow("the whole request failed") << 5 << 5 << false << true;
}

// Builds the state of a walk step over `asked` days and answers it with the latest `failed` of
// them missing. Each missing day is recorded with one failure and is due in a minute, while the
// days that came are merged.
void tst_HksMerge::failedMinutesLeaveTheirDaysMissing()
{
    QFETCH(int, asked);
    QFETCH(int, failed);
    QFETCH(bool, valid);
    QFETCH(bool, rests);
    tHKSMerpItem& item = *ag()->hksItem;
    const QDateTime midnight(kNine.date(), QTime(0, 0));
    for (int i = asked; i >= 0; --i)
        ag()->histories[6].append(bar(midnight.addDays(-i), 1));
    item.setState(3);
    item.minuteRequest = 8;
    // The day history holds `asked` bars before today's, so the last of them, yesterday, is at
    // asked - 1.
    item.dayIndex = asked - 1;
    item.minuteFrom = midnight.addDays(-asked);
    QList<QDateTime> missing;
    QVector<QSharedPointer<tBar>> bars;
    for (int i = 1; i <= asked; ++i) {
        // The days asked run from the latest to the earliest, while the bars are prepended so that
        // they run forwards in time.
        item.minuteAsked.append(midnight.addDays(-i));
        if (i <= failed)
            missing.append(midnight.addDays(-i));
        else
            bars.prepend(bar(kNine.addDays(-i), 5));
    }
    // A request that failed as a whole names no missing days; the item is still expected to record
    // all the days asked.
    tGraphData minutes = series(0, 8, valid ? bars : QVector<QSharedPointer<tBar>>(), valid);
    minutes.missingDays = valid ? missing : QList<QDateTime>();
    Merge::mergeGraphData(*m_market->pool(), ag(), minutes);

    QCOMPARE(item.state(), 2);
    QCOMPARE(item.minuteMissing.size(), missing.size());
    for (int i = 0; i < missing.size(); ++i) {
        QCOMPARE(item.minuteMissing.at(i).day, missing.at(i));
        QCOMPARE(item.minuteMissing.at(i).failures, 1);
        QCOMPARE(item.minuteMissing.at(i).due, m_now + kMinute);
    }
    // Five failed days in a row are enough for the walk to rest, four are not, and it makes no
    // difference whether the days were named missing or the request failed.
    QCOMPARE(Retries::walkRests(item), rests);
    QCOMPARE(ag()->histories.value(0).size(), asked - failed);
    // The walk goes on below the days asked; the day requests do not wait
    // and the charts are not held.
    QCOMPARE(item.dayIndex, -1);
    // Reaching -1 is not enough to count as loaded while days are still missing.
    QVERIFY(!item.test(tHKSMerpItem::MinuteLoaded));
    QVERIFY(!Merge::requestsPaused(item));
    QVERIFY(!KelvoAnalyst_DataPool::refreshTimer()->isActive());
}

void tst_HksMerge::backoffDoublesUpToTenMinutes_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("minutes");
    QTest::newRow("first") << 1 << 1;
    QTest::newRow("second") << 2 << 2;
    QTest::newRow("third") << 3 << 4;
    QTest::newRow("fourth") << 4 << 8;
    QTest::newRow("fifth: at most ten") << 5 << 10;
    QTest::newRow("many") << 1000 << 10;
}

// The wait is 2^(failures - 1) minutes up to the limit: the fourth failure gives 8, and the fifth
// would give 16 but gets 10. The row with 1000 failures shows that the doubling must not overflow.
void tst_HksMerge::backoffDoublesUpToTenMinutes()
{
    QFETCH(int, failures);
    QFETCH(int, minutes);
    QCOMPARE(Retries::backoff(failures), minutes * kMinute);
}

void tst_HksMerge::retryAsksTheLatestDueDaysAFew_data()
{
    // Eight missing days, yesterday first; the first `due` of them due, and
    // those of `earlier` due a minute before the others.
    QTest::addColumn<int>("due");
    QTest::addColumn<QList<int>>("earlier");
    QTest::addColumn<int>("failedRun");
    // The days asked, as indices into the eight.
    QTest::addColumn<QList<int>>("asked");
    QTest::newRow("all due: the latest five") << 8 << QList<int>{} << 0 << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("three due: those") << 3 << QList<int>{} << 0 << QList<int>{0, 1, 2};
    QTest::newRow("none due: none") << 0 << QList<int>{} << 0 << QList<int>{};
    QTest::newRow("the walk rests: the latest one") << 8 << QList<int>{} << 5 << QList<int>{0};
    QTest::newRow("the walk rests, none due: none") << 0 << QList<int>{} << 12 << QList<int>{};
    // The latest days failed again since: the others have their turn.
    QTest::newRow("all due, the earliest three longer: those first")
        << 8 << QList<int>{5, 6, 7} << 0 << QList<int>{0, 1, 5, 6, 7};
    QTest::newRow("the walk rests, an earlier day due longer: that one")
        << 8 << QList<int>{6} << 5 << QList<int>{6};
}

// The choice has two steps: the days due longest are picked first, the later day winning a tie,
// and the picked days are then listed latest first. With days 5 to 7 due a minute longer, these
// three and then 0 and 1 are picked, giving 0, 1, 5, 6, 7.
void tst_HksMerge::retryAsksTheLatestDueDaysAFew()
{
    QFETCH(int, due);
    QFETCH(QList<int>, earlier);
    QFETCH(int, failedRun);
    QFETCH(QList<int>, asked);
    tHKSMerpItem item;
    // At 5 or more the walk rests and a retry shrinks from five days to one.
    item.minuteFailedRun = failedRun;
    const QDateTime midnight(kNine.date(), QTime(0, 0));
    for (int i = 0; i < 8; ++i) {
        // A day due exactly at m_now counts as due; one due a millisecond later does not.
        const qint64 at = (i < due ? m_now : m_now + 1) - (earlier.contains(i) ? kMinute : 0);
        item.minuteMissing.append({midnight.addDays(-1 - i), 1, at});
    }
    QList<QDateTime> expected;
    for (int i : qAsConst(asked))
        expected << midnight.addDays(-1 - i);
    QCOMPARE(Retries::dueDays(item, m_now), expected);
    // The next due time is the smallest of all the days, also when it has already passed.
    QCOMPARE(Retries::nextDue(item), earlier.isEmpty() ? (due > 0 ? m_now : m_now + 1) : m_now - kMinute);
    // While the item waits after an answer that brought nothing, none is
    // due.
    item.minuteWaitUntil = m_now + 1;
    QVERIFY(Retries::dueDays(item, m_now).isEmpty());
    // The wait of the whole item overrides the due times of its days, even those already reached.
    QCOMPARE(Retries::nextDue(item), m_now + 1);
}

// Follows the list through three answers, at 1000000, 1060000 and 1180000. The fourth argument
// tells a walk step (true) from a retry (false).
void tst_HksMerge::missingDaysFollowTheAnswers()
{
    tHKSMerpItem item;
    const QDateTime midnight(kNine.date(), QTime(0, 0));
    const QDateTime d1 = midnight.addDays(-1);
    const QDateTime d2 = midnight.addDays(-2);
    const QDateTime d3 = midnight.addDays(-3);
    // A walk step: d2 came, d1 and d3 did not.
    Retries::minutesAnswered(item, {d1, d2, d3}, {d1, d3}, true, m_now);
    QCOMPARE(item.minuteMissing.size(), 2);
    QCOMPARE(item.minuteMissing.at(0).day, d1);
    QCOMPARE(item.minuteMissing.at(1).day, d3);
    // The day that came in this step keeps the run at zero, although the earliest day of the step
    // failed.
    QCOMPARE(item.minuteFailedRun, 0);
    // A retry of d1 fails again: it waits two minutes, and d3, asked by no
    // one, waits as long.
    m_now += kMinute;
    Retries::minutesAnswered(item, {d1}, {d1}, false, m_now);
    QCOMPARE(item.minuteMissing.at(0).failures, 2);
    QCOMPARE(item.minuteMissing.at(0).due, m_now + 2 * kMinute);
    QCOMPARE(item.minuteMissing.at(1).failures, 1);
    // d3 itself was due at 1060000, but the retry brought nothing, so nothing is due before
    // 1180000.
    QVERIFY(Retries::dueDays(item, m_now + 2 * kMinute - 1).isEmpty());
    QCOMPARE(Retries::nextDue(item), m_now + 2 * kMinute);
    // A retry is no step of the walk: the walk does not rest.
    QCOMPARE(item.minuteFailedRun, 0);
    // Then d3, due longer, goes first: alone in a retry of one.
    item.minuteFailedRun = Retries::kRestAfterDays;
    QCOMPARE(Retries::dueDays(item, m_now + 2 * kMinute), QList<QDateTime>{d3});
    item.minuteFailedRun = 0;
    // d3 heals; d1 stays missing with its wait.
    m_now += 2 * kMinute;
    Retries::minutesAnswered(item, {d1, d3}, {d1}, false, m_now);
    QCOMPARE(item.minuteMissing.size(), 1);
    QCOMPARE(item.minuteMissing.at(0).day, d1);
    // The third failure of d1: due at 1180000 + 240000 = 1420000.
    QCOMPARE(item.minuteMissing.at(0).due, m_now + 4 * kMinute);
}

// The walk goes backwards in time, so the minutes of an earlier day belong in front of those held.
// Appended, they would leave the history out of time order.
void tst_HksMerge::minuteBarsGoBeforeTheHeldOnes()
{
    tHKSMerpItem& item = *ag()->hksItem;
    const QDateTime midnight(kNine.date(), QTime(0, 0));
    ag()->histories[6] = {bar(midnight.addDays(-2), 1), bar(midnight.addDays(-1), 2), bar(midnight, 3)};
    ag()->histories[0] = {bar(kNine, 50)};
    item.setState(3);
    item.minuteRequest = 8;
    // Position 1 in the day history is yesterday, the day whose minutes are answered here.
    item.dayIndex = 1;
    const QDateTime yesterday = kNine.addDays(-1);
    tGraphData minutes = series(0, 8, {bar(yesterday, 5), bar(yesterday.addSecs(60), 6)});
    Merge::mergeGraphData(*m_market->pool(), ag(), minutes);
    const auto& history = ag()->histories.value(0);
    QCOMPARE(history.size(), 3);
    QCOMPARE(history.first()->close, 5.0);
    QCOMPARE(history.last()->close, 50.0);
    // The next request is for the day before.
    QCOMPARE(item.dayIndex, 0);
    QVERIFY(!item.test(tHKSMerpItem::MinuteLoaded));
    QCOMPARE(item.state(), 2);
}

// Of four rows two are dropped, one dated 1970 and one three days ahead; the two of yesterday go
// before the held bar. The stray dates must neither enter the history nor stop the walk.
void tst_HksMerge::minuteBarsOutsideTheDaysAskedAreDropped()
{
    // Yesterday's minutes asked for; a row dated 1970 (a spring-forward
    // time the server got wrong) is no bar of that day.
    tHKSMerpItem& item = *ag()->hksItem;
    const QDateTime midnight(kNine.date(), QTime(0, 0));
    ag()->histories[6] = {bar(midnight.addDays(-2), 1), bar(midnight.addDays(-1), 2), bar(midnight, 3)};
    ag()->histories[0] = {bar(kNine, 50)};
    item.setState(3);
    item.minuteRequest = 8;
    item.dayIndex = 1;
    item.minuteFrom = midnight.addDays(-1);
    item.minuteAsked = {midnight.addDays(-1)};
    const QDateTime yesterday = kNine.addDays(-1);
    tGraphData minutes = series(0, 8,
                                {bar(QDateTime::fromSecsSinceEpoch(18000), 9), bar(yesterday, 5),
                                 bar(yesterday.addSecs(60), 6), bar(midnight.addDays(3), 7)});
    Merge::mergeGraphData(*m_market->pool(), ag(), minutes);
    const auto& history = ag()->histories.value(0);
    QCOMPARE(history.size(), 3);
    QCOMPARE(history.first()->time, yesterday);
    QCOMPARE(history.last()->close, 50.0);
    // The walk goes on with the day before.
    QCOMPARE(item.dayIndex, 0);
    QVERIFY(!item.test(tHKSMerpItem::MinuteLoaded));
}

void tst_HksMerge::retryTakesOnlyTheDaysItAsked_data()
{
    // Days before today with minute bars held; a retry asks again for
    // the missing days 1 and 3, and one of the databases holds a row of
    // `strayDay` too.
    QTest::addColumn<int>("strayDay");
    QTest::newRow("a row of the day held between them") << 2;
    QTest::newRow("a row of a day held before them") << 4;
    QTest::newRow("a row of today") << 0;
}

// A retry fills gaps inside the minute history, so its bars are inserted by time and not put in
// front. Bars of days not asked for are dropped, or a day already held would get a second set of
// minutes.
void tst_HksMerge::retryTakesOnlyTheDaysItAsked()
{
    QFETCH(int, strayDay);
    tHKSMerpItem& item = *ag()->hksItem;
    const QDateTime midnight(kNine.date(), QTime(0, 0));
    for (int i = 4; i >= 0; --i)
        ag()->histories[6].append(bar(midnight.addDays(-i), 1));
    ag()->histories[0] = {bar(kNine.addDays(-4), 40), bar(kNine.addDays(-2), 20), bar(kNine, 50)};
    item.setState(3);
    item.minuteRequest = 8;
    // The walk has already passed the earliest day, so only the missing days keep the minutes from
    // being loaded.
    item.dayIndex = -1;
    item.minuteAsked = {midnight.addDays(-1), midnight.addDays(-3)};
    item.minuteMissing = {{midnight.addDays(-1), 1, m_now}, {midnight.addDays(-3), 1, m_now}};
    // Closes tell the days apart: 3 and 1 are the days asked for, 99 is the stray that must not
    // appear.
    QVector<QSharedPointer<tBar>> bars{bar(kNine.addDays(-3), 3), bar(kNine.addDays(-1), 1)};
    const QSharedPointer<tBar> stray = bar(kNine.addDays(-strayDay), 99);
    // Puts the stray where its time belongs, so the answer stays in ascending order: day 4 goes to
    // the front, day 2 between the two, and today to the end.
    bars.insert(strayDay > 3 ? 0 : strayDay > 1 ? 1 : 2, stray);
    tGraphData minutes = series(0, 8, bars);
    Merge::mergeGraphData(*m_market->pool(), ag(), minutes);

    // The two days slotted in; the days held are as they were.
    QList<double> closes;
    for (const QSharedPointer<tBar>& minute : ag()->histories.value(0))
        closes << minute->close;
    QCOMPARE(closes, (QList<double>{40, 3, 20, 1, 50}));
    QVERIFY(item.minuteMissing.isEmpty());
    // With the walk at its end and the last missing day filled, the minutes now count as loaded.
    QVERIFY(item.test(tHKSMerpItem::MinuteLoaded));
}

int main(int argc, char* argv[])
{
    tst_HksMerge test;
    // The test object lives on the stack of main, so it outlasts the run and cleanupTestCase can
    // still use its members.
    return KelvoTest_Lua::execWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_HksMerge.moc"
