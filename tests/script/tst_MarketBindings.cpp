/*
 * Drives the commodity, market and iterator functions as a script would and compares what they
 * give, turned into text by a Lua helper named show. The interpreter belongs to the script host
 * and lives through the whole run, so globals such as ag, gold and it outlast a test. For that
 * reason init() rebuilds the market data before each test and row and fetches the tables anew.
 * Tests then change the C++ model directly, through the fixture, and read the effect through Lua.
 * Much of the checking concerns how an absent result, a nil and a 0 differ, as scripts can tell
 * them apart.
 */
#include "BarPeriods.h"
#include "GbkCodec.h"
#include "ITradeInf.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_ServerTimeSyncLogin.h"
#include "KelvoAnalyst_ServerTimeSyncPrice.h"
#include "KelvoTest_DispatcherDouble.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_TradeDouble.h"
#include "tMarket.h"
#include "tMerp.h"

#include <QtTest>
#include <memory>

namespace {

// Monday 7 to Sunday 13 December 2026.
const QDate kWednesday(2026, 12, 9);
const QDate kThursday(2026, 12, 10);
const QDate kFriday(2026, 12, 11);
const QDate kSaturday(2026, 12, 12);
const QDate kSunday(2026, 12, 13);

// Local time, so the expected seconds depend on the time zone that initTestCase() insists on.
QDateTime at(const QDate& day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute), Qt::LocalTime);
}

// What a script sees of a text: GBK bytes.
QByteArray gbk(const char* text)
{
    return GbkCodec::fromUnicode(QString::fromUtf8(text));
}

// High and low lie one beyond the larger and the smaller of the two prices: open 11 and close 13
// give 14 and 10. The flag false makes a bar without an amount of its own;
// dataFirstValueIsAmountOfExtendedBar() builds the other kind.
QSharedPointer<tBar> bar(const QDateTime& time, double open, double close, double volume)
{
    auto made = QSharedPointer<tBar>::create(false);
    made->time = time;
    made->open = open;
    made->close = close;
    made->high = qMax(open, close) + 1;
    made->low = qMin(open, close) - 1;
    made->volume = volume;
    return made;
}

// What a script sees of a call's results: each result (tables as {a,b}),
// space separated; "-" for none.
const char kShow[] = R"(
function show(...)
    local n = select('#', ...)
    if n == 0 then return '-' end
    local parts = {}
    for i = 1, n do
        local v = select(i, ...)
        if type(v) == 'table' then
            local items = {}
            for j = 1, #v do items[#items + 1] = tostring(v[j]) end
            parts[#parts + 1] = '{' .. table.concat(items, ',') .. '}'
        else
            parts[#parts + 1] = tostring(v)
        end
    end
    return table.concat(parts, ' ')
end
M = debug.getregistry()['merp.meta']
K = debug.getregistry()['market.meta']
I = debug.getregistry()['merpiter.meta']
)";

} // namespace

// The commodity, market and history tables as scripts use them, on market 7
// of the fixture: "AG" has three bars in each period it uses and trades
// Monday to Friday from 21:00 for ten hours, so Saturday and Sunday have no
// sessions.
class tst_MarketBindings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void iteratorWithoutTimeStandsOnTheNewestBar();
    void iteratorWalksForwardAndStops();
    void iteratorBeforeTheFirstBar();
    void iteratorAtEnd();
    void iteratorOfAnEmptyPeriod();
    void iteratorAfterRebuild();
    void iteratorOverAShortenedHistory();
    void iteratorOverAMergedHistory();
    void iteratorSearch_data();
    void iteratorSearch();
    void dataVolumesOfMinuteBars_data();
    void dataVolumesOfMinuteBars();
    void dataVolumeAfterTradingDayChange();
    void dataOfWeekBars_data();
    void dataOfWeekBars();
    void dataFirstValueIsAmountOfExtendedBar();
    void dateCloseAndDirection();
    void openCloseTime_data();
    void openCloseTime();
    void openCloseTimeNowOnSunday();
    void openCloseTimeNeedsItsArgument();
    void expired_data();
    void expired();
    void average_data();
    void average();
    void deadTable();
    void badCommodityArguments_data();
    void badCommodityArguments();
    void nonIteratorRaises_data();
    void nonIteratorRaises();
    void missingArgumentsRaise_data();
    void missingArgumentsRaise();
    void canTrade_data();
    void canTrade();
    void startTrade_data();
    void startTrade();
    void commodityFields();
    void marketFields();
    void selfSelect();
    void dataState();

private:
    // One interpreter for all tests: a global set in one test is still there in the next, until it
    // is overwritten.
    lua_State* L() const { return KelvoAnalystLua_ScriptHost::instance()->interpreter(); }
    KelvoAnalyst_DataPool* pool() const { return m_market->pool(); }
    QByteArray show(const QString& call) { return KelvoTest_Lua::valueText(L(), "show(" + call + ")"); }
    // Gives the error text of the chunk, or an empty array when it ran without error.
    QByteArray run(const QString& code) { return KelvoTest_Lua::run(L(), code); }
    void rebuild();
    // The bar volumes of AG's period, from the first bar on, as __data gives them.
    QByteArray volumesOf(int period);

    // Created in initTestCase() and released in cleanupTestCase(), so that it exists just while
    // the tests run.
    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    // Its address is handed out once in initTestCase(). Tests change its contents, but the object
    // must stay where it is.
    KelvoTest_DispatcherDouble m_ui;
    KelvoTest_TradeDouble m_trade;
};

void tst_MarketBindings::initTestCase()
{
    // Bars, sessions and trading days are all reckoned in local time here. In another zone the run
    // stops at this line, before any test can fail for a less clear reason.
    QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai"));
    m_market.reset(new KelvoTest_MarketFixture);
    KelvoAnalyst_DispatcherUi::setCurrent(&m_ui);
    QCOMPARE(KelvoTest_Lua::run(L(), QString::fromLatin1(kShow)), QByteArray());
}

void tst_MarketBindings::cleanupTestCase()
{
    // Withdraws the pointer to the member before the fixture goes, so that nothing reaches the
    // double during or after the teardown.
    KelvoAnalyst_DispatcherUi::setCurrent(nullptr);
    m_market.reset();
}

void tst_MarketBindings::init()
{
    // Assigns over the same object instead of making another, which keeps the registered address
    // good and undoes changes such as the missing plug-in in canTrade().
    m_ui = KelvoTest_DispatcherDouble();
    m_ui.trade = &m_trade;
    m_trade.commands.clear();
    rebuild();
}

void tst_MarketBindings::rebuild()
{
    // Replaces the model, so tMerp pointers and Lua tables from before must not be used as live
    // ones afterwards. Some tests call this halfway for just that effect.
    QVERIFY(m_market->rebuild());
    tMerp* ag = m_market->ag();
    // Weekday 1 is Monday. 1260 minutes are 21:00 and 600 minutes are ten hours; 6 and 7 get no
    // entry, which is what makes the weekend free of sessions.
    for (int weekday = 1; weekday <= 5; ++weekday)
        ag->sessions.insert(weekday, {1260, 600});
    // The volumes are running totals of the day: 100, 150, 140. The last one falls on purpose, to
    // show that a negative difference is given as 0.
    ag->histories[0] = {bar(at(kWednesday, 10, 0), 10, 11, 100), bar(at(kWednesday, 10, 1), 11, 13, 150),
                        bar(at(kWednesday, 10, 2), 13, 12, 140)};
    ag->histories[6] = {bar(at(kWednesday, 0), 10, 11, 1000), bar(at(kThursday, 0), 11, 12, 2000),
                        bar(at(kFriday, 0), 12, 14, 3000)};
    // Earlier tables would name nothing after the rebuild, so the globals have to be fetched again
    // each time.
    QCOMPARE(run("ag = datapool[7].merps[1]; au = datapool[7].merps[2]; gold = datapool[7]"), QByteArray());
    QCOMPARE(show("ag:__code()"), QByteArray("AG"));
}

QByteArray tst_MarketBindings::volumesOf(int period)
{
    // The loop reads before it steps, so the first bar is included, and it ends when __next gives
    // nothing. The iterator stays behind in the global it, which dataVolumesOfMinuteBars() goes on
    // using.
    const QByteArray error = run(QStringLiteral("volumes = {}; it = ag:__iterator(%1); it:__setpos(1)\n"
                                                "repeat volumes[#volumes + 1] = it:__data()[5] until not it:__next()")
                                     .arg(period));
    // An error text returned in place of the volumes shows up in the caller's comparison.
    return error.isEmpty() ? show("volumes") : error;
}

void tst_MarketBindings::iteratorWithoutTimeStandsOnTheNewestBar()
{
    // Without a time the iterator starts on the newest of the three bars, position 3, whose close
    // is 12.
    QCOMPARE(run("it = ag:__iterator(0)"), QByteArray());
    QCOMPARE(show("it:__pos(), it:__count(), it:__closedata()"), QByteArray("3 3 12"));
    // The step fails and returns nothing, yet it moves: the position is now 4, one past the last
    // bar.
    QCOMPARE(show("it:__next()"), QByteArray("-"));
    QCOMPARE(show("it:__pos()"), QByteArray("4"));
    QCOMPARE(show("it:__data()"), QByteArray("-"));
    // Calls that give nothing read as nil inside a list.
    QCOMPARE(show("it:__date(), it:__closedata(), it:__dir()"), QByteArray("nil nil"));
    QCOMPARE(show("it:__valid()"), QByteArray("false"));
    // Past the end it stays at the count.
    QCOMPARE(show("it:__next()"), QByteArray("-"));
    // At 4 it still counts as being at the end, just as on the last bar itself.
    QCOMPARE(show("it:__pos(), it:__count(), it:__atend()"), QByteArray("4 3 1"));
    // And comes back onto the last bar.
    QCOMPARE(show("it:__previous() == it, it:__pos(), it:__closedata()"), QByteArray("true 3 12"));
}

void tst_MarketBindings::iteratorWalksForwardAndStops()
{
    // The loop steps first and reads then, so bar 1, where it begins, is not among those visited.
    // A script that wants all bars has to read before its first __next, as volumesOf() does.
    QCOMPARE(run("it = ag:__iterator(0); it:__setpos(1); visited = {}\n"
                 "while it:__next() do visited[#visited + 1] = it:__pos() end"),
             QByteArray());
    QCOMPARE(show("visited"), QByteArray("{2,3}"));
    QCOMPARE(show("it:__pos()"), QByteArray("4"));
    // Positions outside 1 to the count leave the iterator where it is.
    QCOMPARE(show("it:__setpos(0), it:__pos()"), QByteArray("nil 4"));
    // __setpos gives no result, which shows as nil in front of another value. The 4 behind it is
    // the unchanged position.
    QCOMPARE(show("it:__setpos(5), it:__pos()"), QByteArray("nil 4"));
    QCOMPARE(show("it:__setpos(2), it:__pos(), it:__closedata()"), QByteArray("nil 2 13"));
}

void tst_MarketBindings::iteratorBeforeTheFirstBar()
{
    QCOMPARE(run("it = ag:__iterator(0); it:__setpos(1)"), QByteArray());
    QCOMPARE(show("it:__previous()"), QByteArray("-"));
    // Position 0 mirrors the place past the end: it is not valid either, but __atend gives 0
    // there, so the two ends can be told apart.
    QCOMPARE(show("it:__pos(), it:__count(), it:__atend(), it:__valid()"), QByteArray("0 3 0 false"));
    QCOMPARE(show("it:__data()"), QByteArray("-"));
    // Before the first bar it stays there.
    QCOMPARE(show("it:__previous()"), QByteArray("-"));
    QCOMPARE(show("it:__pos()"), QByteArray("0"));
    QCOMPARE(show("it:__next() == it, it:__pos(), it:__closedata()"), QByteArray("true 1 11"));
}

void tst_MarketBindings::iteratorAtEnd()
{
    QCOMPARE(run("it = ag:__iterator(0)"), QByteArray());
    // Already 1 while standing on the last bar and not just beyond it. Since 0 is true in Lua as
    // well, a script must compare the number.
    QCOMPARE(show("it:__atend()"), QByteArray("1"));
    QCOMPARE(show("it:__setpos(2), it:__atend()"), QByteArray("nil 0"));
    // Both are true in Lua.
    QCOMPARE(show("not not it:__atend()"), QByteArray("true"));
}

void tst_MarketBindings::iteratorOfAnEmptyPeriod()
{
    m_market->ag()->histories[3].clear();
    // Not an iterator without bars but no result at all, so a script has to test what it got
    // before calling anything on it.
    QCOMPARE(show("ag:__iterator(3)"), QByteArray("-"));
    QCOMPARE(show("ag:__iterator(4)"), QByteArray("-"));
    QCOMPARE(show("ag:__iterator(12)"), QByteArray("-"));
}

void tst_MarketBindings::iteratorAfterRebuild()
{
    QCOMPARE(run("it = ag:__iterator(0)"), QByteArray());
    // The baseline: before the rebuild the same iterator is valid and names its commodity.
    QCOMPARE(show("it:__valid(), it:__merpinfo()"), gbk("true {上海黄金,AG,AG}"));
    rebuild();
    // The iterator outlives the commodity it was made for. It can still be asked whether it is
    // valid, while the other functions called below give nothing.
    QCOMPARE(show("it:__valid()"), QByteArray("false"));
    QCOMPARE(show("it:__atend()"), QByteArray("-"));
    QCOMPARE(show("it:__merpinfo()"), QByteArray("-"));
    // Six calls but five nils: Lua cuts a call in the middle of a list to one value, and the last
    // call, which returns none, adds nothing.
    QCOMPARE(show("it:__count(), it:__pos(), it:__next(), it:__previous(), it:__data(), it:__merpdetail()"),
             QByteArray("nil nil nil nil nil"));
}

void tst_MarketBindings::iteratorOverAShortenedHistory()
{
    QCOMPARE(run("it = ag:__iterator(0)"), QByteArray());
    // A new trading day, say, shortens the history under the iterator.
    m_market->ag()->histories[0].resize(2);
    // The count is read from the history at the time of the call, while the position is the
    // iterator's own and remains 3. That is now one past the two bars left, so the end is reported
    // although the iterator was not moved.
    QCOMPARE(show("it:__valid(), it:__count(), it:__pos(), it:__atend()"), QByteArray("false 2 3 1"));
    QCOMPARE(show("it:__data()"), QByteArray("-"));
    QCOMPARE(show("it:__date(), it:__closedata(), it:__dir()"), QByteArray("nil nil"));
    QCOMPARE(show("it:__next()"), QByteArray("-"));
    // Still 3: it already stands at the count plus one, and __next goes no further than that.
    QCOMPARE(show("it:__pos()"), QByteArray("3"));
    // One step back leads onto a bar that exists, and the iterator can be used again.
    QCOMPARE(show("it:__previous() == it, it:__pos(), it:__closedata()"), QByteArray("true 2 13"));
    // Emptied, it has nothing to stand on.
    m_market->ag()->histories[0].clear();
    // With no bars left there is no place for it: the count is 0 and neither direction gives an
    // iterator back.
    QCOMPARE(show("it:__valid(), it:__count(), it:__data()"), QByteArray("false 0"));
    QCOMPARE(show("it:__previous(), it:__next()"), QByteArray("nil"));
}

void tst_MarketBindings::iteratorOverAMergedHistory()
{
    QCOMPARE(run("it = ag:__iterator(0)"), QByteArray());
    // One bar replaces the three held ones.
    pool()->applyGraphData(m_market->ag(), 0, {bar(at(kWednesday, 10, 5), 20, 21, 300)});
    // The iterator still stands at 3, beyond the single new bar. It reads the list that is there
    // now and not the bars it was made with.
    QCOMPARE(show("it:__count(), it:__valid(), it:__data()"), QByteArray("1 false"));
    // Setting a position within the new count is enough to make it usable; no new iterator is
    // needed.
    QCOMPARE(show("it:__setpos(1), it:__closedata()"), QByteArray("nil 21"));
}

void tst_MarketBindings::iteratorSearch_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("exact");
    QTest::addColumn<QByteArray>("position");

    // Seconds since the epoch as text, ready to be put into the Lua call.
    auto secs = [](const QDateTime& t) { return QString::number(t.toSecsSinceEpoch()); };
    // The day bars start at midnight; the search does not move them by the
    // night session, so Thursday 22:00 is Thursday's bar.
    QTest::newRow("found at its start") << secs(at(kThursday, 0)) << "1" << QByteArray("2");
    QTest::newRow("found in the night session") << secs(at(kThursday, 22)) << "1" << QByteArray("2");
    // A missing exact means the same as 0: both accept the nearest bar when none holds the time,
    // as the rows for missed times show.
    QTest::newRow("found, no exact") << secs(at(kFriday, 9)) << "nil" << QByteArray("3");
    // Friday's bar is the newest and does not reach Saturday 10:00. An exact search gives nothing,
    // the other one falls back to bar 3.
    QTest::newRow("missed later, exact 1") << secs(at(kSaturday, 10)) << "1" << QByteArray("-");
    QTest::newRow("missed later, exact 0") << secs(at(kSaturday, 10)) << "0" << QByteArray("3");
    // Earlier than the first bar, so the fallback is bar 1 and not the newest.
    QTest::newRow("missed earlier, exact 0") << secs(at(kWednesday.addDays(-1), 10)) << "0" << QByteArray("1");
    QTest::newRow("missed earlier, no exact") << secs(at(kWednesday.addDays(-1), 10)) << "nil" << QByteArray("1");
    // Treated as if no time had been given: the newest bar, even though an exact hit is asked for.
    QTest::newRow("a text is no time") << "'x'"
                                       << "1" << QByteArray("3");
    // Times no clock can hold are held at the ends of the range first.
    QTest::newRow("not a number") << "0/0"
                                  << "0" << QByteArray("1");
    QTest::newRow("infinitely late") << "math.huge"
                                     << "0" << QByteArray("3");
    QTest::newRow("infinitely early") << "-math.huge"
                                      << "0" << QByteArray("1");
    // Being held to the range does not turn it into a hit: the held time is still later than the
    // last bar, so the exact search gives nothing.
    QTest::newRow("far too late") << "1e300"
                                  << "1" << QByteArray("-");
}

void tst_MarketBindings::iteratorSearch()
{
    QFETCH(QString, time);
    QFETCH(QString, exact);
    QFETCH(QByteArray, position);
    // The inner function guards the call to __pos, because a search without a hit gives no
    // iterator. Such a miss then reads as nil.
    QCOMPARE(show(QStringLiteral("(function() local it = ag:__iterator(6, %1, %2); return it and it:__pos() end)()")
                      .arg(time, exact)),
             position == "-" ? QByteArray("nil") : position);
    // Asks again without the wrapper, to tell no result ("-") from an iterator: exactly the rows
    // that expect a miss may give none.
    QCOMPARE(show(QStringLiteral("ag:__iterator(6, %1, %2)").arg(time, exact)) == "-", position == "-");
}

void tst_MarketBindings::dataVolumesOfMinuteBars_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QByteArray>("volumes");

    // The first bar's total contains whatever was traded before it. While older bars may still
    // come, that share is unknown and the bar shows 0. In state 3 nothing comes before it, so its
    // total of 100 is its own volume.
    QTest::newRow("older bars may come") << 2 << QByteArray("{0,50,0}");
    QTest::newRow("nothing more to load") << 3 << QByteArray("{100,50,0}");
}

void tst_MarketBindings::dataVolumesOfMinuteBars()
{
    QFETCH(int, state);
    QFETCH(QByteArray, volumes);
    m_market->ag()->dataStates[0] = state;
    QCOMPARE(volumesOf(0), volumes);
    const qint64 start = at(kWednesday, 10, 1).toSecsSinceEpoch();
    // The values are open, close, high, low, volume and start. The volume is the difference 150 -
    // 100 = 50, not the stored total.
    QCOMPARE(show("it:__setpos(2), it:__data()"), "nil {11,13,14,10,50," + QByteArray::number(start) + "}");
}

void tst_MarketBindings::dataVolumeAfterTradingDayChange()
{
    // Wednesday 14:45 is of Tuesday's trading day, 21:00 opens Wednesday's.
    m_market->ag()->histories[2] = {bar(at(kWednesday, 14, 45), 10, 11, 500), bar(at(kWednesday, 21, 0), 11, 12, 30),
                                    bar(at(kWednesday, 21, 15), 12, 13, 80)};
    // The total starts anew with the trading day: the 21:00 bar shows its full 30 and not 30 -
    // 500, and the next one 80 - 30 = 50. The first bar shows 0, as no bar before it is known.
    QCOMPARE(volumesOf(2), QByteArray("{0,30,50}"));
}

void tst_MarketBindings::dataOfWeekBars_data()
{
    QTest::addColumn<QDateTime>("quoted");
    QTest::addColumn<QByteArray>("weeks");
    QTest::addColumn<QByteArray>("months");
    // Weeks from Sunday 22 and 29 November and 6 December, months from 1
    // October, November and December 2026.
    QTest::newRow("no quote yet") << QDateTime() << QByteArray("{10,20,30}") << QByteArray("{10,20,30}");
    // The quote's 7 is added to the newest bar of both periods: 30 + 7 = 37. Older bars keep their
    // 10 and 20.
    QTest::newRow("quote of the running week") << at(kWednesday, 22) << QByteArray("{10,20,37}")
                                               << QByteArray("{10,20,37}");
    // The next week and month began with no quote since: the last quote's
    // day is its bar's still.
    QTest::newRow("quote of the week before") << at(kWednesday.addDays(-7), 22) << QByteArray("{10,27,30}")
                                              << QByteArray("{10,20,37}");
    // 30 November lies in the week from 29 November and in the month of November, so in both
    // periods it is the middle bar that becomes 20 + 7 = 27.
    QTest::newRow("quote of the month before") << at(QDate(2026, 11, 30), 22) << QByteArray("{10,27,30}")
                                               << QByteArray("{10,27,30}");
    // Saturday 02:30 is of Friday's trading day, Sunday 10:00 of none
    // before it.
    QTest::newRow("quote after midnight of the night session")
        << at(kSaturday, 2, 30) << QByteArray("{10,20,37}") << QByteArray("{10,20,37}");
    // Sunday 13 December begins a week for which there is no bar, and the volume must not be added
    // to the week before. The month of December still holds the day.
    QTest::newRow("quote of a week no bar holds") << at(kSunday, 10) << QByteArray("{10,20,30}")
                                                  << QByteArray("{10,20,37}");
}

// A week or month bar keeps the volume of its days but that of the last
// quote, which carries its day's volume so far: the bar that holds the
// quote's trading day shows the two together, the others what they keep.
void tst_MarketBindings::dataOfWeekBars()
{
    QFETCH(QDateTime, quoted);
    QFETCH(QByteArray, weeks);
    QFETCH(QByteArray, months);
    tMerp* ag = m_market->ag();
    // A Sunday: the week bars here start on Sundays, so the three lie 14, 7 and 0 days before it.
    const QDate week(2026, 12, 6);
    ag->histories[7] = {bar(at(week.addDays(-14), 0), 1, 2, 10), bar(at(week.addDays(-7), 0), 2, 3, 20),
                        bar(at(week, 0), 3, 4, 30)};
    ag->histories[8] = {bar(at(QDate(2026, 10, 1), 0), 1, 2, 10), bar(at(QDate(2026, 11, 1), 0), 2, 3, 20),
                        bar(at(QDate(2026, 12, 1), 0), 3, 4, 30)};
    if (quoted.isValid()) {
        const KelvoTest_MarketFrames::QuoteWords words = KelvoTest_MarketFixture::quote(12.0f, 7, quoted);
        std::copy(words.begin(), words.end(), ag->quote->words);
    } else {
        // A volume without a time: with no trading day to assign it to, the 7 must not appear in
        // any bar.
        ag->quote->words[6] = 7;
    }
    QCOMPARE(volumesOf(7), weeks);
    QCOMPARE(volumesOf(8), months);
    // A day bar keeps its stored volume.
    QCOMPARE(show("ag:__iterator(6):__data()[5]"), QByteArray("3000"));
}

void tst_MarketBindings::dataFirstValueIsAmountOfExtendedBar()
{
    // The flag true makes a bar that can carry an amount.
    auto extended = QSharedPointer<tBar>::create(true);
    extended->time = at(kWednesday, 10, 10);
    extended->open = 12;
    extended->close = 13;
    extended->setAmount(98765);
    m_market->ag()->histories[1]
        = {bar(at(kWednesday, 10, 0), 10, 11, 5), bar(at(kWednesday, 10, 5), 11, 12, 6), extended};
    // The first value is normally the open price. For this bar it is the amount 98765 and not the
    // open of 12.
    QCOMPARE(show("ag:__iterator(1):__data()[1]"), QByteArray("98765"));
    // The bar before it in the same history has no amount, so its open price 11 is given. The
    // choice is made bar by bar and not once for the period.
    QCOMPARE(show("(function() local it = ag:__iterator(1); it:__setpos(2); return it:__data()[1] end)()"),
             QByteArray("11"));
}

void tst_MarketBindings::dateCloseAndDirection()
{
    QCOMPARE(run("it = ag:__iterator(0); it:__setpos(1)"), QByteArray());
    const QByteArray first = QByteArray::number(at(kWednesday, 10, 0).toSecsSinceEpoch());
    QCOMPARE(show("it:__date(), it:__closedata()"), first + " 11");
    // No value at all, not 0, and also not the 1 by which this bar closed above its own open:
    // there is no earlier bar to compare it with.
    QCOMPARE(show("it:__dir()"), QByteArray("-"));
    QCOMPARE(run("it:__next()"), QByteArray());
    // From close 11 to close 13 is 2; the next step, from 13 to 12, gives -1.
    QCOMPARE(show("it:__dir()"), QByteArray("2"));
    QCOMPARE(show("it:__setpos(3), it:__dir()"), QByteArray("nil -1"));
}

void tst_MarketBindings::openCloseTime_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QByteArray>("sessions");

    QTest::newRow("Wednesday night") << at(kWednesday, 22) << QByteArray("{1260,600}");
    // Friday's trading runs on to Saturday 07:00 (1260 + 600 - 1439 = 421).
    QTest::newRow("Saturday in Friday's night") << at(kSaturday, 2, 30) << QByteArray("{1260,600}");
    // Friday's trading has ended and Saturday has no entry of its own, so the substitute
    // {420,1260} is given, the same as for Sunday.
    QTest::newRow("Saturday after it") << at(kSaturday, 10) << QByteArray("{420,1260}");
    QTest::newRow("Sunday") << at(kSunday, 12) << QByteArray("{420,1260}");
}

void tst_MarketBindings::openCloseTime()
{
    QFETCH(QDateTime, time);
    QFETCH(QByteArray, sessions);
    // Passed as seconds since the epoch, the unit that __date gives.
    QCOMPARE(show(QStringLiteral("ag:__openclosetime(%1)").arg(time.toSecsSinceEpoch())), sessions);
}

void tst_MarketBindings::openCloseTimeNowOnSunday()
{
    // nil stands for now, and now is the price clock's time and not the machine's. Setting the
    // clock to Sunday and then to Thursday changes the answer accordingly.
    pool()->priceClock()->setServerTime(at(kSunday, 12));
    QCOMPARE(show("ag:__openclosetime(nil)"), QByteArray("{420,1260}"));
    pool()->priceClock()->setServerTime(at(kThursday, 12));
    QCOMPARE(show("ag:__openclosetime(nil)"), QByteArray("{1260,600}"));
    // Times no clock holds are held first; the result is a day's sessions.
    QCOMPARE(show("ag:__openclosetime(0/0)"), QByteArray("{1260,600}"));
    QCOMPARE(show("ag:__openclosetime(math.huge)"), QByteArray("{1260,600}"));
}

void tst_MarketBindings::openCloseTimeNeedsItsArgument()
{
    // Called through M, so the commodity is argument 1 and the time argument 2. Leaving the time
    // out is an error, although an explicit nil is accepted.
    const QByteArray raised = KelvoTest_Lua::run(L(), "M.__openclosetime(ag)");
    QVERIFY2(raised.contains("bad argument #2 to '__openclosetime'"), raised.constData());
    const QByteArray text = KelvoTest_Lua::run(L(), "M.__openclosetime(ag, 'soon')");
    QVERIFY2(text.contains("bad argument #2 to '__openclosetime'"), text.constData());
}

void tst_MarketBindings::expired_data()
{
    QTest::addColumn<int>("expiryDays");
    QTest::addColumn<bool>("noExpire");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("past the login clock") << -1 << false << QByteArray("true true");
    QTest::newRow("before the login clock") << 1 << false << QByteArray("false false");
    QTest::newRow("past, with F_NO_EXPIRE") << -1 << true << QByteArray("false false");
}

void tst_MarketBindings::expired()
{
    QFETCH(int, expiryDays);
    QFETCH(bool, noExpire);
    QFETCH(QByteArray, result);
    // The login clock runs a year ahead of the machine's.
    const QDateTime server = QDateTime::currentDateTime().addYears(1);
    // By the machine's clock both expiry dates are still about a year away. The first row can give
    // true only if the login clock decides.
    pool()->loginClock()->setServerTime(server);
    // The date belongs to the market, which is why the commodity and its market give the same
    // answer.
    pool()->marketOf(m_market->ag())->expireTime = server.addDays(expiryDays);
    // The flag outweighs a date that has passed.
    if (noExpire)
        m_market->config().flags |= F_NO_EXPIRE;
    QCOMPARE(show("ag:__expired(), gold:__expired()"), result);
}

void tst_MarketBindings::average_data()
{
    QTest::addColumn<int>("merpUnit");
    QTest::addColumn<bool>("merpMultiplies");
    QTest::addColumn<int>("marketUnit");
    QTest::addColumn<int>("volume");
    QTest::addColumn<QByteArray>("average");

    // Amount 5000.
    QTest::newRow("commodity unit, multiplied") << 10 << true << 100 << 10 << QByteArray("5000");
    // 5000 / 10 = 500 is the plain average; divided by the unit 4 it is 125. In the row above, the
    // unit 10 multiplies it to 5000.
    QTest::newRow("commodity unit, divided") << 4 << false << 100 << 10 << QByteArray("125");
    // With a commodity unit of 0 the market's unit takes over, and it divides: 500 / 100 = 5.
    QTest::newRow("market unit") << 0 << false << 100 << 10 << QByteArray("5");
    // Both units are 0, so neither is applied and 500 remains. Dividing by the 0 is out of the
    // question.
    QTest::newRow("unit 0") << 0 << false << 0 << 10 << QByteArray("500");
    // Nothing traded: the answer is 0 and no division takes place.
    QTest::newRow("volume 0") << 10 << true << 100 << 0 << QByteArray("0");
}

void tst_MarketBindings::average()
{
    QFETCH(int, merpUnit);
    QFETCH(bool, merpMultiplies);
    QFETCH(int, marketUnit);
    QFETCH(int, volume);
    QFETCH(QByteArray, average);
    tMerp* ag = m_market->ag();
    ag->unit = quint32(merpUnit);
    ag->unitMultiplies = merpMultiplies ? 1 : 0;
    pool()->marketOf(ag)->unit = quint32(marketUnit);
    ag->quote->words[6] = quint32(volume);
    // The volume is stored as a plain integer but the amount as the bits of a float, hence the
    // conversion for this word alone.
    ag->quote->words[7] = tMerpQuote::wordOf(5000.0f);
    QCOMPARE(show("ag:__avg()"), average);
    QCOMPARE(show("ag:__apv()"), "5000 " + QByteArray::number(volume));
}

void tst_MarketBindings::deadTable()
{
    // Keeps the old tables reachable under other names, as a script would that holds on to them.
    QCOMPARE(run("old = ag; oldGold = gold"), QByteArray());
    pool()->rebuildLuaDataPool();
    // What a dead table answers depends on the function: nil for the name, no result for the code,
    // 0 for the average. Scripts see these differences, so they have to be kept.
    QCOMPARE(show("old:__name()"), QByteArray("nil"));
    QCOMPARE(show("old:__code()"), QByteArray("-"));
    QCOMPARE(show("old:__avg()"), QByteArray("0"));
    QCOMPARE(show("oldGold:__name(), oldGold:__id(), oldGold:__count(), oldGold:__marketindex(), oldGold:__expired()"),
             QByteArray("nil nil 0 0 false"));
    // A new model reuses reference numbers; the old tables still name nothing.
    rebuild();
    // Four nils for five calls, as the last one returns nothing and so adds none.
    QCOMPARE(show("old:__code(), old:__market(), old:__iterator(0), old:__info(), old:__detail()"),
             QByteArray("nil nil nil nil"));
    QCOMPARE(show("oldGold:__id()"), QByteArray("nil"));
}

void tst_MarketBindings::badCommodityArguments_data()
{
    QTest::addColumn<QString>("commodity");

    QTest::newRow("a market table") << "gold";
    QTest::newRow("a number") << "1";
    QTest::newRow("a string") << "'AG'";
    // The number is genuine, but the table is not the registered one. Recognising a commodity by
    // its number alone would let this row through.
    QTest::newRow("a copy of the commodity's uuid") << "{__uuid = ag.__uuid}";
    QTest::newRow("a table without uuid") << "{}";
}

void tst_MarketBindings::badCommodityArguments()
{
    QFETCH(QString, commodity);
    QCOMPARE(show(QStringLiteral("M.__name(%1)").arg(commodity)), QByteArray("nil"));
    QCOMPARE(show(QStringLiteral("M.__avg(%1)").arg(commodity)), QByteArray("0"));
    // These give no result at all, in contrast to __name with its nil and __avg with its 0.
    for (const char* function :
         {"__code", "__market", "__type", "__merpindex", "__precision", "__closeprice", "__lastprice", "__updatetime",
          "__apv", "__hasavgfs", "__detail", "__info", "__cantrade", "__expired", "__isselfselect"}) {
        QCOMPARE(show(QStringLiteral("M.%1(%2)").arg(function, commodity)), QByteArray("-"));
    }
    QCOMPARE(show(QStringLiteral("M.__iterator(%1, 0)").arg(commodity)), QByteArray("-"));
    QCOMPARE(show(QStringLiteral("M.__datastate(%1, 0)").arg(commodity)), QByteArray("-"));
    QCOMPARE(show(QStringLiteral("M.__openclosetime(%1, 0)").arg(commodity)), QByteArray("-"));
    QCOMPARE(show(QStringLiteral("M.__starttrade(%1)").arg(commodity)), QByteArray("-"));
    // Trading is switched on and the plug-in is present from init(), so if no command arrives it
    // is due to the bad commodity and not to a missing permission.
    m_market->config().flags = F_HAS_TRADE0;
    QCOMPARE(run(QStringLiteral("M.__Quicklystarttrade(%1); M.__setselfselect(%1, true)").arg(commodity)),
             QByteArray());
    QVERIFY(m_trade.commands.isEmpty());
    // The attempt to select must not have hit the real commodity either, which the copied number
    // would make possible.
    QCOMPARE(show("ag:__isselfselect()"), QByteArray("false"));
}

void tst_MarketBindings::nonIteratorRaises_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("a commodity table") << "ag";
    QTest::newRow("a table") << "{}";
    QTest::newRow("a number") << "3";
    // Leaves the parentheses empty, so the function is called without any argument.
    QTest::newRow("nothing") << "";
}

void tst_MarketBindings::nonIteratorRaises()
{
    QFETCH(QString, value);
    for (const char* function : {"__next", "__previous", "__count", "__pos", "__setpos", "__date", "__closedata",
                                 "__dir", "__data", "__atend", "__valid", "__merpinfo", "__merpdetail"}) {
        // Unlike commodity functions, which answer a wrong table quietly, iterator functions raise
        // an error. __setpos gets no position here, and its complaint must still be about argument
        // 1, so the iterator is checked first.
        const QByteArray raised = run(QStringLiteral("I.%1(%2)").arg(function, value));
        QVERIFY2(raised.contains("bad argument #1") && raised.contains("getUuid error!!"), raised.constData());
    }
}

void tst_MarketBindings::missingArgumentsRaise_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("error");

    QTest::newRow("iterator period") << "M.__iterator(ag)" << QByteArray("bad argument #2 to '__iterator'");
    QTest::newRow("iterator period text") << "M.__iterator(ag, 'x')" << QByteArray("bad argument #2 to '__iterator'");
    QTest::newRow("data state period") << "M.__datastate(ag)" << QByteArray("bad argument #2 to '__datastate'");
    QTest::newRow("history request period") << "M.__trygetdata(ag)" << QByteArray("bad argument #2 to '__trygetdata'");
    QTest::newRow("running series count") << "M.__histroylist(ag)" << QByteArray("bad argument #2 to '__histroylist'");
    // The iterator itself is good, so the check gets as far as the missing position.
    QTest::newRow("iterator position") << "I.__setpos(ag:__iterator(0))" << QByteArray("bad argument #2 to '__setpos'");
    // On a dead commodity too: arguments are checked first.
    QTest::newRow("dead commodity") << "M.__iterator({})" << QByteArray("bad argument #2 to '__iterator'");
}

void tst_MarketBindings::missingArgumentsRaise()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, error);
    const QByteArray raised = run(call);
    QVERIFY2(raised.contains(error), raised.constData());
}

void tst_MarketBindings::canTrade_data()
{
    QTest::addColumn<bool>("plugin");
    QTest::addColumn<bool>("tradable");
    QTest::addColumn<bool>("visitor");
    QTest::addColumn<QByteArray>("result");

    // Trading needs a plug-in, a tradable market and a user who is no visitor. Each further row
    // takes away one of these and leaves the others in place.
    QTest::newRow("all three") << true << true << false << QByteArray("true");
    QTest::newRow("no plug-in") << false << true << false << QByteArray("false");
    QTest::newRow("market not tradable") << true << false << false << QByteArray("false");
    QTest::newRow("visitor") << true << true << true << QByteArray("false");
}

void tst_MarketBindings::canTrade()
{
    QFETCH(bool, plugin);
    QFETCH(bool, tradable);
    QFETCH(bool, visitor);
    QFETCH(QByteArray, result);
    // Put back by init() before the next row.
    m_ui.trade = plugin ? &m_trade : nullptr;
    pool()->marketOf(m_market->ag())->tradable = tradable ? 1 : 0;
    if (visitor)
        m_market->config().flags |= F_VISITOR;
    QCOMPARE(show("ag:__cantrade()"), result);
}

void tst_MarketBindings::startTrade_data()
{
    QTest::addColumn<unsigned int>("flags");
    QTest::addColumn<bool>("plugin");
    QTest::addColumn<QList<int>>("commands");

    QTest::newRow("trade0") << unsigned(F_HAS_TRADE0) << true << QList<int>{CmdOpenTrade, CmdQuickTrade};
    QTest::newRow("trade1") << unsigned(F_HAS_TRADE1) << true << QList<int>{CmdOpenTrade, CmdQuickTrade};
    // A plug-in alone is not enough: one of the two flags must be set as well.
    QTest::newRow("trading not enabled") << 0u << true << QList<int>();
    QTest::newRow("no plug-in") << unsigned(F_HAS_TRADE0) << false << QList<int>();
}

void tst_MarketBindings::startTrade()
{
    QFETCH(unsigned int, flags);
    QFETCH(bool, plugin);
    QFETCH(QList<int>, commands);
    m_market->config().flags = flags;
    m_ui.trade = plugin ? &m_trade : nullptr;
    // The two calls run in this order, so the open command is expected before the quick one.
    // __starttrade gives no value and shows as nil, and the last call adds nothing to the list.
    QCOMPARE(show("ag:__starttrade(false), ag:__Quicklystarttrade(1)"), QByteArray("nil"));
    // Compared before the loop below, so that reading the recorded commands by index cannot run
    // past their end.
    QCOMPARE(m_trade.commands.size(), commands.size());
    // Market number, code, then [code, name] of every commodity of the market.
    const QVariantList info = pool()->tradeInfo(m_market->ag());
    // Two entries for the market number and the code, and one for each of the market's two
    // commodities.
    QCOMPARE(info.size(), 4);
    QCOMPARE(info.mid(0, 2), (QVariantList{7, QStringLiteral("AG")}));
    for (int i = 0; i < commands.size(); ++i) {
        QCOMPARE(m_trade.commands.at(i).cmd, commands.at(i));
        QCOMPARE(m_trade.commands.at(i).paras.toList(), info);
    }
}

void tst_MarketBindings::commodityFields()
{
    tMerp* ag = m_market->ag();
    ag->name = QStringLiteral("白银");
    // A negative precision must come through with its sign.
    ag->precision = -2;
    // Both prices have an exact binary form, so their text in Lua comes back without rounding
    // noise.
    ag->quote->words[0] = tMerpQuote::wordOf(3500.5f);
    ag->quote->words[5] = tMerpQuote::wordOf(3400.25f);
    // In milliseconds, and too large for 32 bits, so a narrower conversion on the way to Lua would
    // show.
    ag->quote->receiveTime = QDateTime::fromMSecsSinceEpoch(1765500000123);
    pool()->marketOf(ag)->type = 1;
    QCOMPARE(show("ag:__name(), ag:__code(), ag:__market(), ag:__type(), ag:__merpindex(), ag:__precision()"),
             gbk("白银 AG 7 1 10 -2"));
    QCOMPARE(show("ag:__lastprice(), ag:__closeprice(), ag:__updatetime(), ag:__hasavgfs()"),
             QByteArray("3500.5 3400.25 1765500000123 true"));
    // No price was set for the second commodity, and it gives 0 instead of nothing.
    QCOMPARE(show("au:__hasavgfs(), au:__lastprice()"), QByteArray("true 0"));
    QCOMPARE(show("ag:__info()"), gbk("{上海黄金,白银,AG}"));
    // Spot checks of the 22 fields: the code comes first and the last price third.
    QCOMPARE(show("#ag:__detail(), ag:__detail()[1], ag:__detail()[3]"), QByteArray("22 AG 3500.5"));
    QCOMPARE(show("ag:__trygetfbfj()"), QByteArray("-"));
    QCOMPARE(show("tostring(ag)"), QByteArray("ZozivUrar userdata"));
}

void tst_MarketBindings::marketFields()
{
    tMarket* market = pool()->marketOf(m_market->ag());
    // Chosen to differ from the market number 7 and the count 2, so that a mix-up of the three
    // would be noticed.
    market->index = 4;
    QCOMPARE(show("gold:__name(), gold:__id(), gold:__count(), gold:__marketindex()"), gbk("上海黄金 7 2 4"));
    // A commodity table is no market.
    QCOMPARE(show("K.__name(ag), K.__id(ag), K.__count(ag), K.__marketindex(ag), K.__expired(ag)"),
             QByteArray("nil nil 0 0 false"));
}

void tst_MarketBindings::selfSelect()
{
    QCOMPARE(show("ag:__isselfselect(), au:__isselfselect()"), QByteArray("false false"));
    // Any true value selects, not just a boolean. The second commodity must stay unselected.
    QCOMPARE(show("ag:__setselfselect(1)"), QByteArray("-"));
    QCOMPARE(show("ag:__isselfselect(), au:__isselfselect()"), QByteArray("true false"));
    // In the pool the choice is kept by market number and code, not by the Lua table.
    QVERIFY(pool()->isSelfSelect(7, QStringLiteral("AG")));
    // nil counts as false and takes the choice back.
    QCOMPARE(run("ag:__setselfselect(nil)"), QByteArray());
    QCOMPARE(show("ag:__isselfselect()"), QByteArray("false"));
}

void tst_MarketBindings::dataState()
{
    m_market->ag()->dataStates[4] = 3;
    // States are kept per period: the 3 belongs to period 4, and period 0 still has its 0.
    QCOMPARE(show("ag:__datastate(4), ag:__datastate(0)"), QByteArray("3 0"));
    // Outside the periods, on either side, there is no result, which a script can tell from the
    // state 0.
    QCOMPARE(show("ag:__datastate(10)"), QByteArray("-"));
    QCOMPARE(show("ag:__datastate(-1)"), QByteArray("-"));
    // No chart-data link: nothing is asked for.
    QCOMPARE(show("ag:__trygetdata(0)"), QByteArray("0"));
    QCOMPARE(show("ag:__histroylist(5, true)"), QByteArray("-"));
    // The second argument may be left out, whereas the count is required.
    QCOMPARE(show("ag:__histroylist(5)"), QByteArray("-"));
}

int main(int argc, char* argv[])
{
    // Constructing the test touches no scripts yet: the fixture and the interpreter come into play
    // in initTestCase(), which runs within the call below, where the script folder is passed
    // along.
    tst_MarketBindings test;
    return KelvoTest_Lua::execWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_MarketBindings.moc"
