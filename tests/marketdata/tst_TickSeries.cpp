/*
 * Checks the two running series a commodity keeps: ticks, with a point for each quote, and
 * priceSteps, where a run of one price is a single point. Points come in either as raw quote words
 * through addQuote or as local times through addPoint, and the tests then look at the times,
 * prices, volumes and changes stored. Config flags alter the rules for skipping, emptying and
 * reading times; one config serves the whole run, and its flags go back to 0 before each test.
 */
#include "KelvoAnalyst_ConfigHelper.h"
#include "ZoneGuard.h"
#include "tMerp.h"
#include "tMerpQuote.h"

#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Quote words with a price, a volume and a time of the server clock (8
// hours ahead of UTC, so local time in the centre's zone).
struct Quote
{
    // Words other than 0, 6, 20 and 21 stay zero.
    quint32 words[tMerpQuote::kWordCount] = {};

    Quote(float price, qint32 volume, const QDateTime& local)
    {
        // Copies the bits of the float, not its value as an integer.
        std::memcpy(&words[0], &price, sizeof price);
        words[6] = quint32(volume);
        const qint64 serverSecs = local.toSecsSinceEpoch() + 8 * 3600;
        // The low half goes into word 20 and the high half into word 21. Unix second 0 would give
        // 28800 and 0.
        words[20] = quint32(quint64(serverSecs) & 0xffffffffu);
        words[21] = quint32(quint64(serverSecs) >> 32);
    }
};

// A whole second, so that milliseconds added by a series are easy to see.
const QDateTime kTen(QDate(2024, 5, 8), QTime(10, 0, 5));

QList<QTime> timesOf(const tTickSeries& series)
{
    QList<QTime> times;
    for (const auto& point : series.items)
        times << point->time.time();
    return times;
}

} // namespace

class tst_TickSeries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void pointsWithinOneSecondStepByMilliseconds();
    void everyQuoteKeepsChanges();
    void priceStepsMergeARunOfOnePrice();
    void keepsNinetyNineOfAHundredAndOne();
    void unchangedVolumeIsSkippedWithTheFlag();
    void newTradingDayEmptiesTheSeriesWithTheFlag();
    void hkStockTimesAreMilliseconds();
    void stepsWhereTheClockGoesBack_data();
    void stepsWhereTheClockGoesBack();

private:
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
};

void tst_TickSeries::initTestCase()
{
    m_config.reset(new KelvoAnalyst_ConfigHelper(QStringLiteral("no-such-Configs.xml")));
}

void tst_TickSeries::cleanupTestCase()
{
    m_config.reset();
}

void tst_TickSeries::init()
{
    // A test may thus set a flag and leave it set.
    m_config->flags = 0;
}

void tst_TickSeries::pointsWithinOneSecondStepByMilliseconds()
{
    tMerp merp(nullptr);
    // The volume stays at 100: with no flags set, a quote without new volume still adds a point.
    for (float price : {10.0f, 11.0f, 12.0f})
        merp.ticks.addQuote(Quote(price, 100, kTen).words);
    QCOMPARE(timesOf(merp.ticks), (QList<QTime>{QTime(10, 0, 5, 0), QTime(10, 0, 5, 1), QTime(10, 0, 5, 2)}));

    // The next second starts at its own time again.
    merp.ticks.addQuote(Quote(13, 100, kTen.addSecs(1)).words);
    QCOMPARE(merp.ticks.items.last()->time.time(), QTime(10, 0, 6));

    // A run of one price moves its one point on by a millisecond each time.
    for (int i = 0; i < 3; ++i)
        merp.priceSteps.addQuote(Quote(10, 100 + i, kTen).words);
    QCOMPARE(timesOf(merp.priceSteps), QList<QTime>{QTime(10, 0, 5, 2)});
}

// A point's change is its price less that of the point before: 12.5 - 10 = 2.5 and 11 - 12.5 =
// -1.5. The first has nothing before it and gets 0. The third repeats both price and volume and is
// still kept.
void tst_TickSeries::everyQuoteKeepsChanges()
{
    tMerp merp(nullptr);
    merp.ticks.addPoint(kTen, 10, 100);
    merp.ticks.addPoint(kTen.addSecs(3), 12.5, 130);
    merp.ticks.addPoint(kTen.addSecs(4), 12.5, 130);
    merp.ticks.addPoint(kTen.addSecs(9), 11, 170);

    const auto& items = merp.ticks.items;
    QCOMPARE(items.size(), 4);
    QCOMPARE(items[0]->change, 0.0);
    QCOMPARE(items[1]->change, 2.5);
    QCOMPARE(items[2]->change, 0.0);
    QCOMPARE(items[3]->change, -1.5);
    QCOMPARE(items[3]->price, 11.0);
    QCOMPARE(items[3]->volume, 170.0);
    QCOMPARE(items[3]->time, kTen.addSecs(9));
}

// The second quote moves the first point on instead of adding one, so that point ends with volume
// 120 and the later time. The step to 11 is then measured from 10.
void tst_TickSeries::priceStepsMergeARunOfOnePrice()
{
    tMerp merp(nullptr);
    merp.priceSteps.addQuote(Quote(10, 100, kTen).words);
    merp.priceSteps.addQuote(Quote(10, 120, kTen.addSecs(2)).words);
    merp.priceSteps.addQuote(Quote(11, 150, kTen.addSecs(4)).words);

    const auto& items = merp.priceSteps.items;
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->price, 10.0);
    QCOMPARE(items[0]->volume, 120.0);
    QCOMPARE(items[0]->time, kTen.addSecs(2));
    QCOMPARE(items[1]->price, 11.0);
    QCOMPARE(items[1]->volume, 150.0);
    QCOMPARE(items[1]->change, 1.0);
}

void tst_TickSeries::keepsNinetyNineOfAHundredAndOne()
{
    tMerp merp(nullptr);
    for (int i = 0; i < 100; ++i)
        merp.ticks.addQuote(Quote(float(i), i, kTen.addSecs(i)).words);
    QCOMPARE(merp.ticks.items.size(), 100);

    merp.ticks.addQuote(Quote(100, 100, kTen.addSecs(100)).words);
    // Point 101 cuts the series to 99, not to 100, so prices 0 and 1 both go. The next quote fits
    // without a cut, which makes the size swing between 99 and 100.
    QCOMPARE(merp.ticks.items.size(), 99);
    QCOMPARE(merp.ticks.items.first()->price, 2.0);
    QCOMPARE(merp.ticks.items.last()->price, 100.0);

    merp.ticks.addQuote(Quote(101, 101, kTen.addSecs(101)).words);
    QCOMPARE(merp.ticks.items.size(), 100);
}

void tst_TickSeries::unchangedVolumeIsSkippedWithTheFlag()
{
    m_config->setFlag(F_NOHISTRORY_OF_NOTRANSNUMCHANGE, true);
    tMerp merp(nullptr);
    for (tTickSeries* series : {&merp.ticks, &merp.priceSteps}) {
        series->addPoint(kTen, 10, 100);
        // Dropped although the price is new, because the volume is still 100.
        series->addPoint(kTen.addSecs(1), 11, 100);
        QCOMPARE(series->items.size(), 1);
        QCOMPARE(series->items.last()->price, 10.0);
        // The price must differ from the stored 10 here, or priceSteps would merge the point and
        // stay at one.
        series->addPoint(kTen.addSecs(2), 11, 101);
        QCOMPARE(series->items.size(), 2);
    }

    m_config->setFlag(F_NOHISTRORY_OF_NOTRANSNUMCHANGE, false);
    // The volume equals the last point's 101, so this point is kept just because the flag is off.
    merp.ticks.addPoint(kTen.addSecs(3), 12, 101);
    QCOMPARE(merp.ticks.items.size(), 3);
}

void tst_TickSeries::newTradingDayEmptiesTheSeriesWithTheFlag()
{
    // Friday's night session runs to 07:00 on Saturday.
    tMerp merp(nullptr);
    // Start and length in minutes: 1260 is 21:00, and 600 more minutes end at 07:00.
    merp.sessions[5] = {1260, 600};
    const QDateTime friday(QDate(2024, 5, 31), QTime(21, 5));

    m_config->setFlag(F_CLEAR_YESTERTAY_HISTORY, true);
    merp.ticks.addPoint(friday, 10, 1);
    // 02:05 on Saturday, past midnight but still Friday's trading day, so nothing is emptied.
    merp.ticks.addPoint(friday.addSecs(5 * 3600), 11, 2);
    QCOMPARE(merp.ticks.items.size(), 2);
    // One minute after the session's end. The series is emptied before the point is added, which
    // leaves its change at 0.
    merp.ticks.addPoint(QDateTime(QDate(2024, 6, 1), QTime(7, 1)), 12, 3);
    QCOMPARE(merp.ticks.items.size(), 1);
    QCOMPARE(merp.ticks.items.first()->price, 12.0);
    QCOMPARE(merp.ticks.items.first()->change, 0.0);

    m_config->setFlag(F_CLEAR_YESTERTAY_HISTORY, false);
    // Monday evening is another trading day again, but without the flag the older point stays.
    merp.ticks.addPoint(QDateTime(QDate(2024, 6, 3), QTime(21, 1)), 13, 4);
    QCOMPARE(merp.ticks.items.size(), 2);
}

void tst_TickSeries::hkStockTimesAreMilliseconds()
{
    m_config->setFlag(F_USE_HKSTOCK_INTERFACE, true);
    const QDateTime time(QDate(2024, 5, 8), QTime(10, 0, 5, 250));
    Quote quote(10, 100, time);
    const quint64 ms = quint64(time.toMSecsSinceEpoch());
    // Replaces the seconds set by the constructor with plain UTC milliseconds, without the 8
    // hours. The value is about 1.7 million million, so it needs both words.
    quote.words[20] = quint32(ms & 0xffffffffu);
    quote.words[21] = quint32(ms >> 32);

    tMerp merp(nullptr);
    merp.ticks.addQuote(quote.words);
    QCOMPARE(merp.ticks.items.size(), 1);
    QCOMPARE(merp.ticks.items.first()->time, time);
}

void tst_TickSeries::stepsWhereTheClockGoesBack_data()
{
    QTest::addColumn<QList<qint64>>("quotes");
    QTest::addColumn<QList<qint64>>("points");

    // Berlin, 2024-10-27: at 03:00 summer time (01:00 UTC) the clock goes
    // back to 02:00, so 02:00-03:00 comes twice.
    const qint64 back = QDateTime(QDate(2024, 10, 27), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 halfHour = 1800000;
    // Both show 02:30:00 on the wall clock, but they are 00:30 and 01:30 UTC. Compared by wall
    // clock, the second would be taken for the same second and moved.
    QTest::newRow("02:30:00 twice, an hour apart")
        << QList<qint64>{back - halfHour, back + halfHour} << QList<qint64>{back - halfHour, back + halfHour};
    // A later quote in the last point's second goes 1 ms after that point, whatever its own
    // milliseconds: +500 becomes +1.
    QTest::newRow("one second of the second 02:30, twice")
        << QList<qint64>{back + halfHour, back + halfHour + 500} << QList<qint64>{back + halfHour, back + halfHour + 1};
    // The first point keeps its own .400; the others count on from it, so .999 ends as .402.
    QTest::newRow("one second of the first 02:30, thrice")
        << QList<qint64>{back - halfHour + 400, back - halfHour + 400, back - halfHour + 999}
        << QList<qint64>{back - halfHour + 400, back - halfHour + 401, back - halfHour + 402};
    // The wall clock falls from 02:59:59.999 to 02:00:00.000, yet the second is a new one, so both
    // times stay as they are.
    QTest::newRow("the last summer millisecond, then winter")
        << QList<qint64>{back - 1, back} << QList<qint64>{back - 1, back};
    // The repeated quote moves to 1000, which is in the next second. The third quote is compared
    // with that point, not with the quote before, and so becomes 1001.
    QTest::newRow("the last millisecond of a second steps into the next")
        << QList<qint64>{back + 999, back + 999, back + 1000} << QList<qint64>{back + 999, back + 1000, back + 1001};
    QTest::newRow("the day before, a second apart")
        << QList<qint64>{back - 86400000, back - 85399000} << QList<qint64>{back - 86400000, back - 85399000};
}

void tst_TickSeries::stepsWhereTheClockGoesBack()
{
    QFETCH(QList<qint64>, quotes);
    QFETCH(QList<qint64>, points);
    // Set before a local time is made from the milliseconds, since those conversions use the
    // current zone.
    const ZoneGuard guard("Europe/Berlin");
    // Quote times to the millisecond.
    m_config->setFlag(F_USE_HKSTOCK_INTERFACE, true);

    // As quotes, and as points of local times.
    tMerp quoted(nullptr);
    tMerp pointed(nullptr);
    for (qint64 msecs : quotes) {
        // The date is a placeholder; both time words are overwritten next.
        Quote quote(10, 100, QDateTime());
        quote.words[20] = quint32(quint64(msecs) & 0xffffffffu);
        quote.words[21] = quint32(quint64(msecs) >> 32);
        quoted.ticks.addQuote(quote.words);
        pointed.ticks.addPoint(QDateTime::fromMSecsSinceEpoch(msecs), 10, 100);
    }
    for (const tTickSeries* series : {&quoted.ticks, &pointed.ticks}) {
        QCOMPARE(series->items.size(), points.size());
        for (int i = 0; i < points.size(); ++i) {
            const QDateTime expected = QDateTime::fromMSecsSinceEpoch(points[i]);
            const QDateTime& time = series->items[i]->time;
            // The repeated hour gives two instants the same text, so the instant and the daylight
            // flag are compared as well.
            QCOMPARE(time.toMSecsSinceEpoch(), points[i]);
            QCOMPARE(time.toString(Qt::ISODateWithMs), expected.toString(Qt::ISODateWithMs));
            QCOMPARE(time.isDaylightTime(), expected.isDaylightTime());
        }
    }
}

QTEST_GUILESS_MAIN(tst_TickSeries)
#include "tst_TickSeries.moc"
