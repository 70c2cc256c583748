/*
 * Feeds hand-made quotes into the data pool and compares the commodity's state afterwards, mostly
 * as one line of text per bar, so that a wrong price, volume or start time shows up as a string
 * difference. A shared market fixture is rebuilt before each data row, and quotes then go through
 * the pool's own entry point, so the path from quote words to record, series, bars and signal is
 * tested as a whole. The week and month tests add two more inputs, the centre's clock and the
 * history it sends, because the right volume depends on which of quote and history came first.
 */
#include "BarText.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_QuoteApplier.h"
#include "KelvoAnalyst_ServerTimeSyncLogin.h"
#include "KelvoTest_DebugCapture.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_SignalWaiter.h"
#include "ShownVolumes.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace {

using Frames = KelvoTest_MarketFrames;
using Applier = KelvoAnalyst_QuoteApplier;

// Friday 2024-03-01.
const QDate kFriday(2024, 3, 1);

// Builds local time, so what a quote's time means depends on the process time zone that
// initTestCase() insists on.
QDateTime at(const QDate& day, int hour, int minute, int second = 0)
{
    return QDateTime(day, QTime(hour, minute, second));
}

// Goes through the singleton, while the tests watch signals on the fixture's pool. The two must be
// the same object, or the signal counts would stay at zero.
void apply(tMerp* merp, const Frames::QuoteWords& words)
{
    KelvoAnalyst_DataPool::instance()->applyQuote(merp, words.constData());
}

// A period without bars gives an empty list here, so a missing history fails as a text difference
// and not as a crash.
QStringList history(const tMerp* merp, int period)
{
    return describeBars(merp->histories.value(period));
}

// Bars of a history as the chart-data server sends them ("yyyy-MM-dd
// volume" each), prices that make no flat bar.
QVector<QSharedPointer<tBar>> sentBars(const QStringList& bars)
{
    // "2024-02-25 5000" becomes a bar at midnight of 25 February with volume 5000. High 12 and low
    // 9 differ, so the bar is not dropped as a flat one when a later bar opens.
    QVector<QSharedPointer<tBar>> made;
    for (const QString& text : bars) {
        auto bar = QSharedPointer<tBar>::create(false);
        bar->time = QDateTime(QDate::fromString(text.section(' ', 0, 0), Qt::ISODate), QTime(0, 0));
        bar->open = 10;
        bar->close = 11;
        bar->high = 12;
        bar->low = 9;
        bar->volume = text.section(' ', 1).toDouble();
        made << bar;
    }
    return made;
}

} // namespace

// Quotes applied to a commodity of the data pool: quote record, running
// series, the bars of the ten periods and the repaint signal.
class tst_QuoteApplier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void firstQuoteFillsEveryPeriod();
    void change_data();
    void change();
    void secondPrice_data();
    void secondPrice();
    void twoQuotesInOneMinuteMakeOneBar();
    void flatBarMakesWayForTheNext_data();
    void flatBarMakesWayForTheNext();
    void quoteBeforeTheLastBarChangesNoBar();
    void newTradingDayDropsTimeSharing_data();
    void newTradingDayDropsTimeSharing();
    void weekAndMonthBarsShowTheirOwnVolume_data();
    void weekAndMonthBarsShowTheirOwnVolume();
    void runningBarsCountEachDayOnce_data();
    void runningBarsCountEachDayOnce();
    void unknownMarketMakesNoBars();
    void quoteBeyondAnyDateIsDropped_data();
    void quoteBeyondAnyDateIsDropped();
    void debugBuildReportsBarsOutOfOrder_data();
    void debugBuildReportsBarsOutOfOrder();

private:
    // Sole owner of the market. The pool and commodity pointers that tests take from it are
    // borrowed and must be fetched again after a rebuild().
    std::unique_ptr<KelvoTest_MarketFixture> m_market;
};

// A failure here keeps Qt Test from running the test functions, which is wanted: in another zone
// the expected bar times would not hold. The variable is only read, so it has to be set before the
// program starts. Shanghai has no daylight saving time, so no hour used here is skipped or
// doubled.
void tst_QuoteApplier::initTestCase()
{
    QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai"));
    m_market.reset(new KelvoTest_MarketFixture);
}

// Without this the fixture would live on until the test object dies at the end of main(), after
// the test run has returned.
void tst_QuoteApplier::cleanupTestCase()
{
    m_market.reset();
}

// Qt Test calls this before each test function and again before each data row, so quotes of one
// row can't leak into the next. If the rebuild fails, that row's test is not run.
void tst_QuoteApplier::init()
{
    QVERIFY(m_market->rebuild());
}

void tst_QuoteApplier::firstQuoteFillsEveryPeriod()
{
    tMerp* merp = m_market->ag();
    QVERIFY(merp);
    KelvoTest_SignalWaiter repaints(m_market->pool(), &KelvoAnalyst_DataPool::signal_PriceDataChanged);
    KelvoTest_SignalWaiter graphs(m_market->pool(), &KelvoAnalyst_DataPool::signal_GraphDataChanged);
    // The amount of 700000 is needed for the average price checked in the last expected row. Words
    // 1 and 8 get values of their own so that the comparison of the whole record would notice if
    // either were lost or overwritten.
    Frames::QuoteWords words = KelvoTest_MarketFixture::quote(3500.75f, 100, at(kFriday, 10, 37, 25), 700000);
    Frames::setFloat(words, 1, 3499.0f);
    words[8] = 77;

    // The receive time comes from the real clock and can't be predicted, so it is bracketed by two
    // readings.
    const QDateTime before = QDateTime::currentDateTime();
    apply(merp, words);
    const QDateTime after = QDateTime::currentDateTime();

    // The commodity is fresh, so the change counts from 0: 3500.75 cut toward zero is 3500.
    QCOMPARE(merp->quote->change, 3500);
    QCOMPARE(Frames::QuoteWords(merp->quote->words, merp->quote->words + 22), words);
    QVERIFY(before <= merp->quote->receiveTime && merp->quote->receiveTime <= after);
    QCOMPARE(merp->ticks.items.size(), 1);
    QCOMPARE(merp->priceSteps.items.size(), 1);

    // Indexed by period, so the order of rows matters. Each text reads start time, open, high,
    // low, close, volume. The start is the quote's time rounded down to the period: 10:37:25 gives
    // 10:37, 10:35 and 10:30 in the first three rows.
    const QStringList expected[] = {
        {"03-01 10:37:00 3500.75 3500.75 3500.75 3500.75 100"},
        {"03-01 10:35:00 3500.75 3500.75 3500.75 3500.75 100"},
        {"03-01 10:30:00 3500.75 3500.75 3500.75 3500.75 100"},
        {"03-01 10:30:00 3500.75 3500.75 3500.75 3500.75 100"},
        {"03-01 10:00:00 3500.75 3500.75 3500.75 3500.75 100"},
        {"03-01 08:00:00 3500.75 3500.75 3500.75 3500.75 100"},
        {"03-01 00:00:00 3500.75 3500.75 3500.75 3500.75 100"},
        // Weeks start on Sunday. The running week and month bars hold the
        // volume of their days before the quote's, which the quote brings.
        {"02-25 00:00:00 3500.75 3500.75 3500.75 3500.75 0"},
        {"03-01 00:00:00 3500.75 3500.75 3500.75 3500.75 0"},
        // The time-sharing point's open is the average price, in the
        // market's scale: 700000 / 100 / 100.
        {"03-01 10:37:00 70 3500.75 3500.75 3500.75 100"},
    };
    // Checked before the loop, since first() needs a bar in the list it is called on.
    QCOMPARE(merp->histories.size(), 10);
    for (int period = 0; period < 10; ++period) {
        QVERIFY(!merp->histories.value(period).first()->isExtended());
        QCOMPARE(history(merp, period), expected[period]);
    }

    // Ten histories changed, yet one repaint is expected for the whole quote. Its argument is the
    // commodity's index, as the stray commodity with index 42 shows further down. The graph signal
    // stays silent for a quote.
    QCOMPARE(repaints.count(), 1);
    QCOMPARE(repaints.at(0), QVariantList{10});
    QCOMPARE(graphs.count(), 0);
}

// The change is a whole number cut toward zero: 3499.5 - 3500.75 = -1.25 gives -1, and 12.9 - 10
// gives 2. Converting a float that an int can't hold is undefined in C++, so the last four rows
// pin down fixed results: 0 for not-a-number and the nearest int limit for the rest.
void tst_QuoteApplier::change_data()
{
    QTest::addColumn<float>("previous");
    QTest::addColumn<float>("price");
    QTest::addColumn<int>("change");

    QTest::newRow("down, toward zero") << 3500.75f << 3499.5f << -1;
    QTest::newRow("up, toward zero") << 10.0f << 12.9f << 2;
    QTest::newRow("not a number") << 10.0f << std::numeric_limits<float>::quiet_NaN() << 0;
    QTest::newRow("beyond an int") << 0.0f << 1e30f << std::numeric_limits<int>::max();
    QTest::newRow("below an int") << 0.0f << -1e30f << std::numeric_limits<int>::min();
    QTest::newRow("infinite") << 0.0f << std::numeric_limits<float>::infinity() << std::numeric_limits<int>::max();
}

// The first quote only sets the price that the second is measured against.
void tst_QuoteApplier::change()
{
    QFETCH(float, previous);
    QFETCH(float, price);
    QFETCH(int, change);
    tMerp* merp = m_market->ag();
    apply(merp, KelvoTest_MarketFixture::quote(previous, 1, at(kFriday, 10, 0)));
    apply(merp, KelvoTest_MarketFixture::quote(price, 2, at(kFriday, 10, 0, 30)));
    QCOMPARE(merp->quote->change, change);
}

// In a market of type 2 a word 1 of zero or below is replaced by word 0 plus the diff, 3500 + 2 =
// 3502, while a positive one is kept. In type 1 an empty word stays 0.
void tst_QuoteApplier::secondPrice_data()
{
    QTest::addColumn<int>("marketType");
    QTest::addColumn<float>("second");
    QTest::addColumn<float>("stored");

    // Word 0 is 3500 and the commodity's diff 2.
    QTest::newRow("type 2, empty") << 2 << 0.0f << 3502.0f;
    QTest::newRow("type 2, negative") << 2 << -1.0f << 3502.0f;
    QTest::newRow("type 2, given") << 2 << 3501.5f << 3501.5f;
    QTest::newRow("type 1, empty") << 1 << 0.0f << 0.0f;
}

void tst_QuoteApplier::secondPrice()
{
    QFETCH(int, marketType);
    QFETCH(float, second);
    QFETCH(float, stored);
    // Replaces the market that init() has just built, so the commodity is fetched only after this
    // call.
    QVERIFY(m_market->rebuild(marketType));
    Frames::QuoteWords words = KelvoTest_MarketFixture::quote(3500.0f, 1, at(kFriday, 10, 0));
    Frames::setFloat(words, 1, second);
    apply(m_market->ag(), words);
    QCOMPARE(m_market->ag()->quote->floatWord(1), stored);
    // The filled-in second price must not disturb the price it is derived from.
    QCOMPARE(m_market->ag()->quote->floatWord(0), 3500.0f);
}

// Open stays at the first price, high and low widen, close follows the latest. The volume is
// replaced and not summed: quotes of 5, 9 and 11 leave 11, because a quote carries a running
// total.
void tst_QuoteApplier::twoQuotesInOneMinuteMakeOneBar()
{
    tMerp* merp = m_market->ag();
    apply(merp, KelvoTest_MarketFixture::quote(10.25f, 5, at(kFriday, 10, 0, 5)));
    apply(merp, KelvoTest_MarketFixture::quote(12.5f, 9, at(kFriday, 10, 0, 40)));
    QCOMPARE(history(merp, 0), QStringList{"03-01 10:00:00 10.25 12.5 10.25 12.5 9"});
    apply(merp, KelvoTest_MarketFixture::quote(9.75f, 11, at(kFriday, 10, 0, 59)));
    QCOMPARE(history(merp, 0), QStringList{"03-01 10:00:00 10.25 12.5 9.75 9.75 11"});
    // The same for every period that holds the minute.
    QCOMPARE(history(merp, 6), QStringList{"03-01 00:00:00 10.25 12.5 9.75 9.75 11"});
}

// Both rows end with a quote of 11 at 10:01:05. Two quotes at 10 leave a 10:00 bar whose high
// equals its low, and it is removed when the 10:01 bar opens. With 10 and 10.5 the bar has a range
// and stays.
void tst_QuoteApplier::flatBarMakesWayForTheNext_data()
{
    QTest::addColumn<QList<float>>("firstMinute");
    QTest::addColumn<QStringList>("minuteBars");

    QTest::newRow("one price: dropped") << QList<float>{10.0f, 10.0f} << QStringList{"03-01 10:01:00 11 11 11 11 3"};
    QTest::newRow("two prices: kept") << QList<float>{
        10.0f, 10.5f} << QStringList{"03-01 10:00:00 10 10.5 10 10.5 2", "03-01 10:01:00 11 11 11 11 3"};
}

void tst_QuoteApplier::flatBarMakesWayForTheNext()
{
    QFETCH(QList<float>, firstMinute);
    QFETCH(QStringList, minuteBars);
    tMerp* merp = m_market->ag();
    int volume = 0;
    // The counter serves as volume and as time: quotes fall at 10:00:10, 10:00:20 and so on. A row
    // may hold at most five prices, since a sixth would ask for second 60, which is no valid time.
    for (float price : firstMinute) {
        ++volume;
        apply(merp, KelvoTest_MarketFixture::quote(price, volume, at(kFriday, 10, 0, 10 * volume)));
    }
    apply(merp, KelvoTest_MarketFixture::quote(11.0f, ++volume, at(kFriday, 10, 1, 5)));

    QCOMPARE(history(merp, 0), minuteBars);
    // A time-sharing point stays, flat or not.
    QCOMPARE(merp->histories.value(9).size(), 2);
    // The five-minute bar goes on.
    QCOMPARE(merp->histories.value(1).size(), 1);
    // 10:00 and 10:01 share this bar, so the flat-bar rule does not touch it although it was flat
    // until now; the rule applies when a next bar opens.
    QCOMPARE(merp->histories.value(1).first()->high, 11.0);
}

// A quote for 10:03 after one for 10:05 must not reopen or insert an earlier minute, so the bar
// keeps price 10 and volume 1. The record has no such order and takes the late quote.
void tst_QuoteApplier::quoteBeforeTheLastBarChangesNoBar()
{
    tMerp* merp = m_market->ag();
    apply(merp, KelvoTest_MarketFixture::quote(10.0f, 1, at(kFriday, 10, 5)));
    apply(merp, KelvoTest_MarketFixture::quote(20.0f, 2, at(kFriday, 10, 3)));
    QCOMPARE(history(merp, 0), QStringList{"03-01 10:05:00 10 10 10 10 1"});
    // The quote itself is taken.
    QCOMPARE(merp->quote->floatWord(0), 20.0f);
}

void tst_QuoteApplier::newTradingDayDropsTimeSharing_data()
{
    QTest::addColumn<bool>("nightSessions");
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<QDateTime>("second");
    QTest::addColumn<bool>("newDay");

    // kFriday plus three days is this same Monday, so the "next day" row crosses a weekend.
    const QDate monday(2024, 3, 4);
    QTest::newRow("same day") << false << at(kFriday, 10, 0) << at(kFriday, 14, 30) << false;
    QTest::newRow("next day") << false << at(kFriday, 14, 30) << at(kFriday.addDays(3), 9, 0) << true;
    // Trading from 21:00 to 07:00 the next morning: 21:00 opens a new day.
    QTest::newRow("night session opens") << true << at(monday, 20, 0) << at(monday, 21, 30) << true;
    QTest::newRow("past midnight, same trading day")
        << true << at(monday, 21, 30) << at(monday.addDays(1), 1, 30) << false;
}

// Sends two quotes in one minute and a third at the time under test, then looks at whether the
// time-sharing points were started afresh along with their load state.
void tst_QuoteApplier::newTradingDayDropsTimeSharing()
{
    QFETCH(bool, nightSessions);
    QFETCH(QDateTime, first);
    QFETCH(QDateTime, second);
    QFETCH(bool, newDay);
    tMerp* merp = m_market->ag();
    if (nightSessions) {
        // Start minute and length: 1260 is 21:00, and 600 minutes more reach 1860, which is 07:00
        // the next day. It has to be set before the first quote, whose trading day depends on it.
        for (int weekday = 1; weekday <= 5; ++weekday)
            merp->sessions[weekday] = {1260, 600};
    }
    // Two prices, so the first minute's bar is no flat one.
    apply(merp, KelvoTest_MarketFixture::quote(10.0f, 1, first));
    apply(merp, KelvoTest_MarketFixture::quote(10.5f, 2, first.addSecs(10)));
    // Set after the first two quotes, so a state that is 0 at the end can only have been cleared
    // by the third. Period 0 is marked as well, to show that the reset is limited to period 9.
    merp->dataStates[9] = 2;
    merp->dataStates[0] = 2;

    apply(merp, KelvoTest_MarketFixture::quote(11.0f, 3, second));
    // The digits in the format are copied as they are, so 21:30 on 4 March gives "03-04 21:30:00 0
    // 11 11 11 3". The open is 0 because this quote is made without the amount the average price
    // comes from.
    const QString secondBar = second.toString(QStringLiteral("MM-dd hh:mm:00 0 11 11 11 3"));
    if (newDay) {
        QCOMPARE(history(merp, 9), QStringList{secondBar});
        QCOMPARE(merp->dataStates[9], 0);
    } else {
        // The first two quotes share one point, as they fall in one minute, so the third makes the
        // second point.
        QCOMPARE(history(merp, 9).size(), 2);
        QCOMPARE(history(merp, 9).last(), secondBar);
        QCOMPARE(merp->dataStates[9], 2);
    }
    // Other periods keep their history.
    QCOMPARE(merp->dataStates[0], 2);
    QCOMPARE(merp->histories.value(0).size(), 2);
}

// Stored is the volume of the days before the latest quote's day; shown adds that quote's volume
// once. A quote on a later day first moves the finished day's last volume into the stored part of
// the bar that holds that day.
void tst_QuoteApplier::weekAndMonthBarsShowTheirOwnVolume_data()
{
    QTest::addColumn<int>("period");
    // The history as the server sends it: a running week or month bar holds
    // the volume of its days before today, the day of the centre's clock
    // when it was sent.
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QDateTime>("sentAt");
    // A quote before the last one (none when invalid), and its volume.
    QTest::addColumn<QDateTime>("earlier");
    QTest::addColumn<int>("earlierVolume");
    // A relogin after the earlier quote: the model is built afresh and
    // the history comes again.
    QTest::addColumn<bool>("relogin");
    // The history comes only after the last quote.
    QTest::addColumn<bool>("sentLate");
    QTest::addColumn<QDateTime>("last");
    QTest::addColumn<int>("lastVolume");
    // "MM-dd stored shown" per bar.
    QTest::addColumn<QStringList>("bars");

    // Friday 1 March 2024; weeks start on Sunday (25 February, 3 March).
    const QDate saturday = kFriday.addDays(1);
    const QDate sunday = kFriday.addDays(2);
    // 29 February in this leap year, so the step to kFriday also crosses the end of a month.
    const QDate thursday = kFriday.addDays(-1);
    // Both quotes are Friday's and carry totals, so 100 is superseded by 150: stored stays 5000
    // and shown is 5000 + 150 = 5150.
    QTest::newRow("week, a quote within its day") << 7 << QStringList{"2024-02-25 5000"} << at(kFriday, 9, 0)
                                                << at(kFriday, 10, 0) << 100
                                                << false << false << at(kFriday, 10, 5) << 150
                                                << QStringList{"02-25 5000 5150"};
    // Saturday's quote ends Friday at 800, so stored becomes 5000 + 800 = 5800 and shown 5800 + 30
    // = 5830.
    QTest::newRow("week, the first quote of its next day")
        << 7 << QStringList{"2024-02-25 5000"} << at(kFriday, 9, 0) << at(kFriday, 14, 0) << 800 << false << false
        << at(saturday, 9, 0) << 30 << QStringList{"02-25 5800 5830"};
    // Saturday's 900 belongs to the old week, 5000 + 900 = 5900, even though the quote that
    // settles it falls in the new one. The new bar starts with 0 stored and shows 40.
    QTest::newRow("week, a quote that opens the next week")
        << 7 << QStringList{"2024-02-18 7000", "2024-02-25 5000"} << at(saturday, 9, 0) << at(saturday, 14, 0) << 900
        << false << false
        << at(sunday, 9, 0) << 40 << QStringList{"02-18 7000 7000", "02-25 5900 5900", "03-03 0 40"};
    QTest::newRow("month, the first quote of its next day")
        << 8 << QStringList{"2024-02-01 40000", "2024-03-01 0"} << at(kFriday, 9, 0) << at(kFriday, 14, 0) << 800
        << false << false << at(saturday, 9, 0) << 30 << QStringList{"02-01 40000 40000", "03-01 800 830"};
    // Thursday's 900 goes to February, giving 40900, and must not land in the March bar that the
    // same quote opens.
    QTest::newRow("month, a quote that opens the next month")
        << 8 << QStringList{"2024-02-01 40000"} << at(thursday, 9, 0) << at(thursday, 14, 0) << 900 << false << false
        << at(kFriday, 9, 0) << 40 << QStringList{"02-01 40900 40900", "03-01 0 40"};
    // The history sent on Saturday already contains Friday's 800. The rebuilt model has seen no
    // Friday quote, so nothing may be added on top: 5800 stays stored and 5830 is shown.
    QTest::newRow("week, the first quote after a relogin")
        << 7 << QStringList{"2024-02-25 5800"} << at(saturday, 8, 0) << at(kFriday, 14, 0) << 800 << true << false
        << at(saturday, 9, 0) << 30 << QStringList{"02-25 5800 5830"};
    // Here the quote opens a bar before the history is there. The history then replaces it, and
    // the quote's 30 must still count on top of the 800 sent.
    QTest::newRow("month, a relogin's first quote before its history")
        << 8 << QStringList{"2024-02-01 40000", "2024-03-01 800"} << at(saturday, 9, 1) << at(kFriday, 14, 0) << 800
        << true << true << at(saturday, 9, 0) << 30 << QStringList{"02-01 40000 40000", "03-01 800 830"};
}

// The running week or month bar keeps the volume of its days before the
// last quote's, which a script reads with the quote's volume added once;
// a day that ends joins the bar that holds it.
void tst_QuoteApplier::weekAndMonthBarsShowTheirOwnVolume()
{
    QFETCH(int, period);
    QFETCH(QStringList, sent);
    QFETCH(QDateTime, sentAt);
    QFETCH(QDateTime, earlier);
    QFETCH(int, earlierVolume);
    QFETCH(bool, relogin);
    QFETCH(bool, sentLate);
    QFETCH(QDateTime, last);
    QFETCH(int, lastVolume);
    QFETCH(QStringList, bars);
    KelvoAnalyst_DataPool* pool = m_market->pool();
    // The bars don't say when they were sent, so the clock has to stand at that moment before they
    // are applied; it decides which days their volumes already include.
    pool->loginClock()->setServerTime(sentAt);
    pool->applyGraphData(m_market->ag(), period, sentBars(sent));
    if (earlier.isValid())
        apply(m_market->ag(), KelvoTest_MarketFixture::quote(10.5f, earlierVolume, earlier));
    if (relogin) {
        // The rebuild throws away the earlier quote, so pool, clock and commodity are all taken up
        // anew below.
        QVERIFY(m_market->rebuild());
        pool = m_market->pool();
        pool->loginClock()->setServerTime(sentAt);
        if (!sentLate)
            pool->applyGraphData(m_market->ag(), period, sentBars(sent));
    }
    apply(m_market->ag(), KelvoTest_MarketFixture::quote(11.5f, lastVolume, last));
    if (sentLate)
        pool->applyGraphData(m_market->ag(), period, sentBars(sent));
    QCOMPARE(storedAndShownVolumes(m_market->ag(), period), bars);
    // The day bar keeps the quote's volume, the day's so far.
    QCOMPARE(m_market->ag()->histories.value(6).last()->volume, double(lastVolume));
}

void tst_QuoteApplier::runningBarsCountEachDayOnce_data()
{
    QTest::addColumn<int>("period");
    // In order: "quote <yyyy-MM-dd hh:mm:ss> <volume>", the day's so far,
    // or "history <yyyy-MM-dd hh:mm:ss> <yyyy-MM-dd:volume>...", the bars
    // the centre sends at that time of its clock: its running week or month
    // bar holds the volume of its days before that day.
    QTest::addColumn<QStringList>("events");
    // "MM-dd shown" of the newest bar after each event, the centre's own
    // sum of the days so far.
    QTest::addColumn<QStringList>("newest");
    // "MM-dd stored shown" per bar at the end.
    QTest::addColumn<QStringList>("bars");

    // Week 13 to 19 December 2026: 5,117,590 lots from Sunday to Tuesday,
    // 2,570,618 on Wednesday 16th; December 21,674,993 before the 16th.
    const QString quotes16 = QStringLiteral("quote 2026-12-16 23:58:52 2000000|quote 2026-12-16 23:59:52 2570618");
    const QString quote17 = QStringLiteral("quote 2026-12-17 00:00:52 1000");
    // Events are split at '|' because the fields within an event are already separated by spaces.
    const auto events = [](const QString& joined) { return joined.split('|'); };
    // The history of the 16th leaves that day out, so the last quote goes on top: 5117590 +
    // 2570618 = 7688208. The quote of the 17th then moves the 16th into the stored part and adds
    // its own 1000.
    QTest::newRow("周线, history before midnight")
        << 7 << events(quotes16 + "|history 2026-12-16 23:59:55 2026-12-06:9000000 2026-12-13:5117590|" + quote17)
        << QStringList{"12-13 2000000", "12-13 2570618", "12-13 7688208", "12-13 7689208"}
        << QStringList{"12-06 9000000 9000000", "12-13 7688208 7689208"};
    // Five seconds after midnight the centre has already counted the 16th. The last quote is still
    // that day's, so adding it again would show 10258826; the expected value stays at 7688208.
    QTest::newRow("周线, history after midnight before the day's first quote")
        << 7 << events(quotes16 + "|history 2026-12-17 00:00:05 2026-12-06:9000000 2026-12-13:7688208|" + quote17)
        << QStringList{"12-13 2000000", "12-13 2570618", "12-13 7688208", "12-13 7689208"}
        << QStringList{"12-06 9000000 9000000", "12-13 7688208 7689208"};
    // Without a history the bar knows only the quotes: 2570618 + 1000 = 2571618. The history then
    // replaces the stored part, and the quote of the 17th is counted on top: 7688208 + 1000 =
    // 7689208.
    QTest::newRow("周线, history after the day's first quote")
        << 7
        << events(quotes16 + "|" + quote17
                  + "|history 2026-12-17 00:01:05 2026-12-06:9000000 2026-12-13:7688208|quote 2026-12-17 00:01:52 2000")
        << QStringList{"12-13 2000000", "12-13 2570618", "12-13 2571618", "12-13 7689208", "12-13 7690208"}
        << QStringList{"12-06 9000000 9000000", "12-13 7688208 7690208"};
    // The same order of events for the month: 21674993 + 2570618 = 24245611 before midnight, and
    // 24246611 with the first quote after it.
    QTest::newRow("月线, history before midnight")
        << 8 << events(quotes16 + "|history 2026-12-16 23:59:55 2026-11-01:30000000 2026-12-01:21674993|" + quote17)
        << QStringList{"12-01 2000000", "12-01 2570618", "12-01 24245611", "12-01 24246611"}
        << QStringList{"11-01 30000000 30000000", "12-01 24245611 24246611"};
    QTest::newRow("月线, history after midnight before the day's first quote")
        << 8 << events(quotes16 + "|history 2026-12-17 00:00:05 2026-11-01:30000000 2026-12-01:24245611|" + quote17)
        << QStringList{"12-01 2000000", "12-01 2570618", "12-01 24245611", "12-01 24246611"}
        << QStringList{"11-01 30000000 30000000", "12-01 24245611 24246611"};
    QTest::newRow("月线, history after the day's first quote")
        << 8
        << events(quotes16 + "|" + quote17
                  + "|history 2026-12-17 00:01:05 2026-11-01:30000000 2026-12-01:24245611|quote 2026-12-17 00:01:52 2000")
        << QStringList{"12-01 2000000", "12-01 2570618", "12-01 2571618", "12-01 24246611", "12-01 24247611"}
        << QStringList{"11-01 30000000 30000000", "12-01 24245611 24247611"};

    // Saturday 19 December ends the week: 3,000,000 lots that day, the week
    // 11,000,000 with it.
    const QString quotes19 = QStringLiteral("quote 2026-12-19 23:58:52 2900000|quote 2026-12-19 23:59:52 3000000");
    const QString quote20 = QStringLiteral("quote 2026-12-20 00:00:52 1000");
    // 8000000 sent plus Saturday's 3000000 closes the week at 11000000. Sunday's quote opens a bar
    // of its own with nothing stored.
    QTest::newRow("周线, history before the week's last midnight")
        << 7 << events(quotes19 + "|history 2026-12-19 23:59:55 2026-12-06:9000000 2026-12-13:8000000|" + quote20)
        << QStringList{"12-13 2900000", "12-13 3000000", "12-13 11000000", "12-20 1000"}
        << QStringList{"12-06 9000000 9000000", "12-13 11000000 11000000", "12-20 0 1000"};
    // The newest bar sent belongs to the week that has ended and holds Saturday already, so it
    // must show 11000000 and not 14000000 until Sunday's first quote opens the next bar.
    QTest::newRow("周线, history in a new week before its first quote")
        << 7 << events(quotes19 + "|history 2026-12-20 00:00:05 2026-12-06:9000000 2026-12-13:11000000|" + quote20)
        << QStringList{"12-13 2900000", "12-13 3000000", "12-13 11000000", "12-20 1000"}
        << QStringList{"12-06 9000000 9000000", "12-13 11000000 11000000", "12-20 0 1000"};
    // Monday 30 November ends the month: 3,000,000 lots that day, the month
    // 40,000,000 with it.
    const QString quotes30 = QStringLiteral("quote 2026-11-30 23:58:52 2900000|quote 2026-11-30 23:59:52 3000000");
    const QString quote1 = QStringLiteral("quote 2026-12-01 00:00:52 1000");
    // 37000000 plus the 3000000 of 30 November gives 40000000, settled in the November bar before
    // December starts from 0.
    QTest::newRow("月线, history before the month's last midnight")
        << 8 << events(quotes30 + "|history 2026-11-30 23:59:55 2026-10-01:35000000 2026-11-01:37000000|" + quote1)
        << QStringList{"11-01 2900000", "11-01 3000000", "11-01 40000000", "12-01 1000"}
        << QStringList{"10-01 35000000 35000000", "11-01 40000000 40000000", "12-01 0 1000"};
    QTest::newRow("月线, history in a new month before its first quote")
        << 8 << events(quotes30 + "|history 2026-12-01 00:00:05 2026-10-01:35000000 2026-11-01:40000000|" + quote1)
        << QStringList{"11-01 2900000", "11-01 3000000", "11-01 40000000", "12-01 1000"}
        << QStringList{"10-01 35000000 35000000", "11-01 40000000 40000000", "12-01 0 1000"};
}

// Whenever the history comes, before the centre's midnight, after it but
// before the new day's first quote, or after that quote, the running week
// or month bar shows the centre's own sum: each day's volume once, from the
// history or from the quotes.
void tst_QuoteApplier::runningBarsCountEachDayOnce()
{
    QFETCH(int, period);
    QFETCH(QStringList, events);
    QFETCH(QStringList, newest);
    QFETCH(QStringList, bars);
    KelvoAnalyst_DataPool* pool = m_market->pool();
    tMerp* ag = m_market->ag();
    QStringList shown;
    for (const QString& event : events) {
        // Field 0 is the kind, 1 and 2 are date and time, and from 3 on come the quote's volume or
        // the bars.
        const QStringList fields = event.split(' ');
        const QDateTime time = QDateTime::fromString(fields.at(1) + ' ' + fields.at(2), "yyyy-MM-dd hh:mm:ss");
        QVERIFY2(time.isValid(), qPrintable(event));
        if (fields.at(0) == QLatin1String("quote")) {
            apply(ag, KelvoTest_MarketFixture::quote(10.5f, fields.at(3).toInt(), time));
        } else {
            pool->loginClock()->setServerTime(time);
            QStringList sent;
            // Turns "2026-12-13:5117590" into the "2026-12-13 5117590" that sentBars() reads.
            for (const QString& bar : fields.mid(3))
                sent << bar.section(':', 0, 0) + ' ' + bar.section(':', 1);
            pool->applyGraphData(ag, period, sentBars(sent));
        }
        // Drops the stored volume in the middle: "12-13 5117590 7688208" is kept as "12-13
        // 7688208". It is taken after each event, so a volume counted twice for a moment is caught
        // even if a later event would correct it.
        shown << storedAndShownVolumes(ag, period).last().section(' ', 0, 0) + ' '
                + storedAndShownVolumes(ag, period).last().section(' ', 2);
    }
    QCOMPARE(shown, newest);
    QCOMPARE(storedAndShownVolumes(ag, period), bars);
}

void tst_QuoteApplier::quoteBeyondAnyDateIsDropped_data()
{
    QTest::addColumn<qint64>("serverSecs");

    QTest::newRow("largest") << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min();
    // In UTC this is the first second of the year 10000.
    QTest::newRow("past year 9999") << qint64(253402300800);
    QTest::newRow("before year -9999") << qint64(-253402300800);
    // It fits as seconds, but times 1000 it is 9223372036854776000, just above the largest qint64
    // of 9223372036854775807. A range check made after the multiplication could therefore see a
    // wrapped value.
    QTest::newRow("seconds that wrap as milliseconds") << qint64(9223372036854776);
}

// A good quote first gives the commodity a state worth keeping; the dropped one must then leave
// record, series and bars untouched and send no repaint.
void tst_QuoteApplier::quoteBeyondAnyDateIsDropped()
{
    QFETCH(qint64, serverSecs);
    tMerp* merp = m_market->ag();
    apply(merp, KelvoTest_MarketFixture::quote(3500.0f, 10, at(kFriday, 10, 0, 5)));
    // A copy of the 22 words, since a pointer into the record would follow any change and the
    // comparison below would prove nothing.
    const Frames::QuoteWords record(merp->quote->words, merp->quote->words + 22);
    const QDateTime received = merp->quote->receiveTime;
    QStringList bars[10];
    for (int period = 0; period < 10; ++period)
        bars[period] = history(merp, period);
    // Created after the good quote, so that quote's repaint is not counted.
    KelvoTest_SignalWaiter repaints(m_market->pool(), &KelvoAnalyst_DataPool::signal_PriceDataChanged);
    KelvoTest_DebugCapture debug;

    // Passes the seconds directly, because the fixture's quote() takes a QDateTime and that could
    // not carry these values.
    apply(merp, Frames::quoteWords(3600.0f, 20, serverSecs));

    QCOMPARE(Frames::QuoteWords(merp->quote->words, merp->quote->words + 22), record);
    QCOMPARE(merp->quote->receiveTime, received);
    QCOMPARE(merp->quote->change, 3500);
    QCOMPARE(merp->ticks.items.size(), 1);
    QCOMPARE(merp->priceSteps.items.size(), 1);
    for (int period = 0; period < 10; ++period)
        QCOMPARE(history(merp, period), bars[period]);
    QCOMPARE(repaints.count(), 0);
    QVERIFY(debug.lines().join('\n').contains("quote dropped"));
}

// Market 99 is not one the pool knows. Record, series and repaint work without the market, but no
// bars can be made, so the histories must stay empty and not gain blank entries.
void tst_QuoteApplier::unknownMarketMakesNoBars()
{
    tMerp stray(m_market->pool());
    stray.marketId = 99;
    stray.merpIndex = 42;
    KelvoTest_SignalWaiter repaints(m_market->pool(), &KelvoAnalyst_DataPool::signal_PriceDataChanged);
    apply(&stray, KelvoTest_MarketFixture::quote(5.0f, 1, at(kFriday, 10, 0)));

    QCOMPARE(stray.quote->floatWord(0), 5.0f);
    QCOMPARE(stray.ticks.items.size(), 1);
    QCOMPARE(stray.priceSteps.items.size(), 1);
    QVERIFY(stray.histories.isEmpty());
    QCOMPARE(repaints.count(), 1);
    QCOMPARE(repaints.at(0), QVariantList{42});

    // Calls the bar step by itself, so it has to cope with an unknown market without relying on
    // applyQuote() to hold it back.
    Applier::updateBarsWithQuote(&stray, KelvoTest_MarketFixture::quote(6.0f, 1, at(kFriday, 10, 1)).constData());
    QVERIFY(stray.histories.isEmpty());
}

void tst_QuoteApplier::debugBuildReportsBarsOutOfOrder_data()
{
    QTest::addColumn<bool>("debug");
    QTest::newRow("debug") << true;
    QTest::newRow("release") << false;
}

void tst_QuoteApplier::debugBuildReportsBarsOutOfOrder()
{
    QFETCH(bool, debug);
    tMerp* merp = m_market->ag();
    // Appended in the wrong order on purpose. High and low differ so that the 10:01 bar is not
    // removed as flat when the quote opens the 10:06 bar, which gives the three bars expected at
    // the end.
    for (const QDateTime& time : {at(kFriday, 10, 5), at(kFriday, 10, 1)}) {
        auto bar = QSharedPointer<tBar>::create(false);
        bar->time = time;
        bar->high = 2;
        bar->low = 1;
        merp->histories[0].append(bar);
    }
    m_market->config().setFlag(F_DEBUG, debug);

    KelvoTest_DebugCapture lines;
    apply(merp, KelvoTest_MarketFixture::quote(10.0f, 1, at(kFriday, 10, 6)));
    const QStringList reports = lines.lines().filter(QStringLiteral("数据有问题"));
    // Once before and once after the update of that period.
    QCOMPARE(reports.size(), debug ? 2 : 0);
    // In the release row the list is empty, so its first entry may be read only with the flag on.
    if (debug)
        QVERIFY(reports[0].contains(QStringLiteral("10:05")) && reports[0].contains(QStringLiteral("10:01")));
    // The bars stay as they are.
    QCOMPARE(merp->histories.value(0).size(), 3);
}

// The test object is created before the run and outlives it; the result of the run is the exit
// code that tells a caller whether tests failed.
int main(int argc, char* argv[])
{
    tst_QuoteApplier test;
    return KelvoTest_Lua::execWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_QuoteApplier.moc"
