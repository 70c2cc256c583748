#include "KelvoDemo_BarClock.h"
#include "KelvoDemo_Market.h"
#include "KelvoDemo_PricePath.h"

#include <QDateTime>
#include <QtTest>

#include <limits>

// The demonstration markets: bar boundaries on the centre's clock, the
// made-up price paths, the quotes' random walk and the histories.
class tst_DemoMarket : public QObject
{
    Q_OBJECT

private slots:
    void periodNames_data();
    void periodNames();
    void barBoundaries_data();
    void barBoundaries();
    void pathIsSmoothAndRepeatable();
    void quotesWalkNearTheirPath();
    void quoteWordsOfADay();
    void latestBarsOfEachPeriod_data();
    void latestBarsOfEachPeriod();
    void olderBarsFollowOn_data();
    void olderBarsFollowOn();
    void historyEndsAtItsDepth();
    void pastBarsAreTheSameInEveryRun_data();
    void pastBarsAreTheSameInEveryRun();
    void madeUpBarsNest_data();
    void madeUpBarsNest();
    void timeSharingPointsOfTheDay();
    void quotesCarryTheDaysVolume_data();
    void quotesCarryTheDaysVolume();
    void chartBarsCarryTheVolumesOfTheirKind_data();
    void chartBarsCarryTheVolumesOfTheirKind();
    void daysTradeAlike();
    void barsAreTheQuotesSent_data();
    void barsAreTheQuotesSent();
    void servedBarsStayAsServed();
    void unknownRequestsGetNothing_data();
    void unknownRequestsGetNothing();
};

namespace {

using Bar = KelvoTest_MarketFrames::Bar;

// Seconds of the centre's clock for a wall time written on it.
qint64 clockSecs(const char* text)
{
    QDateTime time = QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd hh:mm:ss");
    time.setTimeSpec(Qt::UTC);
    return time.toSecsSinceEpoch();
}

QString clockText(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString("yyyy-MM-dd hh:mm:ss");
}

const qint64 kNow = clockSecs("2024-03-06 10:37:25");

bool wellFormed(const Bar& bar)
{
    return bar.low <= bar.open && bar.open <= bar.high && bar.low <= bar.close && bar.close <= bar.high && bar.low > 0
        && bar.volume >= 0;
}

} // namespace

void tst_DemoMarket::periodNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("period");
    const char* const names[] = {"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN", "S1"};
    for (int period = 0; period < 10; ++period)
        QTest::newRow(names[period]) << QString::fromLatin1(names[period]) << period;
    QTest::newRow("lower case is unknown") << "m1" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("a number") << "6" << -1;
}

void tst_DemoMarket::periodNames()
{
    QFETCH(QString, name);
    QFETCH(int, period);
    QCOMPARE(KelvoDemo_BarClock::periodOfName(name), period);
}

void tst_DemoMarket::barBoundaries_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("next");
    QTest::newRow("M1") << 0 << "2024-03-06 10:37:25"
                        << "2024-03-06 10:37:00"
                        << "2024-03-06 10:36:00"
                        << "2024-03-06 10:38:00";
    QTest::newRow("M5") << 1 << "2024-03-06 10:37:25"
                        << "2024-03-06 10:35:00"
                        << "2024-03-06 10:30:00"
                        << "2024-03-06 10:40:00";
    QTest::newRow("M15") << 2 << "2024-03-06 10:37:25"
                         << "2024-03-06 10:30:00"
                         << "2024-03-06 10:15:00"
                         << "2024-03-06 10:45:00";
    QTest::newRow("M30") << 3 << "2024-03-06 10:37:25"
                         << "2024-03-06 10:30:00"
                         << "2024-03-06 10:00:00"
                         << "2024-03-06 11:00:00";
    QTest::newRow("H1") << 4 << "2024-03-06 10:37:25"
                        << "2024-03-06 10:00:00"
                        << "2024-03-06 09:00:00"
                        << "2024-03-06 11:00:00";
    QTest::newRow("H4 counts from midnight") << 5 << "2024-03-06 10:37:25"
                                             << "2024-03-06 08:00:00"
                                             << "2024-03-06 04:00:00"
                                             << "2024-03-06 12:00:00";
    QTest::newRow("D1") << 6 << "2024-03-06 10:37:25"
                        << "2024-03-06 00:00:00"
                        << "2024-03-05 00:00:00"
                        << "2024-03-07 00:00:00";
    QTest::newRow("W1 from Sunday") << 7 << "2024-03-06 10:37:25"
                                    << "2024-03-03 00:00:00"
                                    << "2024-02-25 00:00:00"
                                    << "2024-03-10 00:00:00";
    QTest::newRow("W1 on its Sunday") << 7 << "2024-03-03 00:00:00"
                                      << "2024-03-03 00:00:00"
                                      << "2024-02-25 00:00:00"
                                      << "2024-03-10 00:00:00";
    QTest::newRow("W1 on Saturday") << 7 << "2024-03-09 23:59:59"
                                    << "2024-03-03 00:00:00"
                                    << "2024-02-25 00:00:00"
                                    << "2024-03-10 00:00:00";
    QTest::newRow("MN") << 8 << "2024-03-06 10:37:25"
                        << "2024-03-01 00:00:00"
                        << "2024-02-01 00:00:00"
                        << "2024-04-01 00:00:00";
    QTest::newRow("MN across the year") << 8 << "2024-01-31 23:00:00"
                                        << "2024-01-01 00:00:00"
                                        << "2023-12-01 00:00:00"
                                        << "2024-02-01 00:00:00";
    QTest::newRow("S1 points a minute apart") << 9 << "2024-03-06 10:37:25"
                                              << "2024-03-06 10:37:00"
                                              << "2024-03-06 10:36:00"
                                              << "2024-03-06 10:38:00";
    QTest::newRow("M1 before 1970 floors down") << 0 << "1969-12-31 23:59:30"
                                                << "1969-12-31 23:59:00"
                                                << "1969-12-31 23:58:00"
                                                << "1970-01-01 00:00:00";
}

void tst_DemoMarket::barBoundaries()
{
    QFETCH(int, period);
    QFETCH(QString, time);
    QFETCH(QString, start);
    QFETCH(QString, previous);
    QFETCH(QString, next);
    const qint64 at = clockSecs(time.toLatin1().constData());
    const qint64 begins = KelvoDemo_BarClock::barStart(period, at);
    QCOMPARE(clockText(begins), start);
    QCOMPARE(clockText(KelvoDemo_BarClock::previousStart(period, begins)), previous);
    QCOMPARE(clockText(KelvoDemo_BarClock::nextStart(period, begins)), next);
}

void tst_DemoMarket::pathIsSmoothAndRepeatable()
{
    const KelvoDemo_PricePath path(42, 100.0, 0.01);
    const KelvoDemo_PricePath again(42, 100.0, 0.01);
    const KelvoDemo_PricePath other(43, 100.0, 0.01);
    bool differs = false;
    for (qint64 t = kNow; t < kNow + 3 * 86400; t += 97) {
        const double price = path.at(t);
        QCOMPARE(again.at(t), price);
        differs = differs || other.at(t) != price;
        // Within a third of the base either way, and no jump from second to
        // second.
        QVERIFY2(price > 70.0 && price < 140.0, qPrintable(QString::number(price)));
        QVERIFY(qAbs(path.at(t + 1) / price - 1.0) < 1e-4);
    }
    QVERIFY(differs);
    // A day goes from the price at its start to that at its end, to the
    // tick, and reaches past both.
    const qint64 day = KelvoDemo_BarClock::dayStart(kNow);
    const KelvoDemo_PricePath::Bar bar = path.bar(day, day + 86400);
    QCOMPARE(qRound64(bar.open * 100), qRound64(path.at(day) * 100));
    QCOMPARE(qRound64(bar.close * 100), qRound64(path.at(day + 86400) * 100));
    QVERIFY(bar.high > qMax(bar.open, bar.close));
    QVERIFY(bar.low < qMin(bar.open, bar.close));
}

void tst_DemoMarket::quotesWalkNearTheirPath()
{
    KelvoDemo_Market market;
    QSet<quint32> prices;
    qint64 msecs = kNow * 1000;
    int quotesPerStep = 0;
    for (int i = 0; i < 400; ++i, msecs += 250) {
        const QList<KelvoDemo_Market::Quote> quotes = market.step(msecs);
        quotesPerStep = quotes.size();
        const KelvoDemo_Market::Quote& ag = quotes.first();
        QCOMPARE(ag.market, 1);
        QCOMPARE(ag.code, QStringLiteral("AG"));
        prices.insert(ag.words.at(0));
        // The live price of the current minute bar is the last quote's.
        const Bar current = market.bars(1, "AG", 0, msecs / 1000, 0, 1).value(0);
        QCOMPARE(current.close, KelvoTest_MarketFrames::floatOf(ag.words.at(0)));
    }
    int commodities = 0;
    for (const KelvoDemo_Market::Market& m : KelvoDemo_Market::markets())
        commodities += m.commodities.size();
    QCOMPARE(KelvoDemo_Market::markets().size(), 3);
    QCOMPARE(quotesPerStep, commodities);
    // A walk, not a constant: a hundred seconds of quotes take many prices.
    QVERIFY2(prices.size() > 20, qPrintable(QString::number(prices.size())));
    // And it stays near its path: within 5 % of the day's open.
    const Bar day = market.bars(1, "AG", 6, msecs / 1000, 0, 1).value(0);
    for (quint32 word : prices)
        QVERIFY(qAbs(KelvoTest_MarketFrames::floatOf(word) / day.open - 1.0f) < 0.05f);
}

void tst_DemoMarket::quoteWordsOfADay()
{
    using Frames = KelvoTest_MarketFrames;
    KelvoDemo_Market market;
    const qint64 evening = clockSecs("2024-03-06 23:50:00");
    qint32 lastVolume = -1;
    float eveningClose = 0.0f;
    for (int i = 0; i < 120; ++i) {
        const qint64 secs = evening + 5 * i;
        const Frames::QuoteWords words = market.step(secs * 1000).value(4).words;
        const float last = Frames::floatOf(words.at(0));
        eveningClose = last;
        QCOMPARE(qint64(words.at(20)) | qint64(words.at(21)) << 32, secs);
        QVERIFY(Frames::floatOf(words.at(3)) >= last);
        QVERIFY(Frames::floatOf(words.at(4)) <= last);
        QVERIFY(Frames::floatOf(words.at(1)) > last);
        QVERIFY(Frames::floatOf(words.at(5)) > 0.0f);
        // Bids below the price, offers above it.
        QVERIFY(Frames::floatOf(words.at(9)) < last && Frames::floatOf(words.at(15)) > last);
        const qint32 volume = qint32(words.at(6));
        QVERIFY(volume >= lastVolume);
        lastVolume = volume;
    }
    QVERIFY2(lastVolume > 5000, qPrintable(QString::number(lastVolume)));
    // Midnight starts a new day: its volume and high and low start over,
    // it opens at its first quote and closed the day before at the last.
    const Frames::QuoteWords morning = market.step(clockSecs("2024-03-07 00:00:01") * 1000).value(4).words;
    QVERIFY2(qint32(morning.at(6)) < 1000, qPrintable(QString::number(qint32(morning.at(6)))));
    const float last = Frames::floatOf(morning.at(0));
    QCOMPARE(Frames::floatOf(morning.at(2)), last);
    QCOMPARE(Frames::floatOf(morning.at(3)), last);
    QCOMPARE(Frames::floatOf(morning.at(4)), last);
    QCOMPARE(Frames::floatOf(morning.at(5)), eveningClose);
}

void tst_DemoMarket::latestBarsOfEachPeriod_data()
{
    QTest::addColumn<int>("period");
    for (int period = 0; period < 9; ++period)
        QTest::newRow(qPrintable(QStringLiteral("period %1").arg(period))) << period;
}

void tst_DemoMarket::latestBarsOfEachPeriod()
{
    QFETCH(int, period);
    KelvoDemo_Market market;
    const QList<KelvoDemo_Market::Quote> quotes = market.step(kNow * 1000);
    const QList<Bar> bars = market.bars(2, "CU", period, kNow, 0, 300);
    QCOMPARE(bars.size(), 300);
    // Newest first, the current bar first, each bar the one before the last.
    QCOMPARE(bars.first().serverSecs, KelvoDemo_BarClock::barStart(period, kNow));
    for (int i = 1; i < bars.size(); ++i)
        QCOMPARE(bars.at(i).serverSecs, KelvoDemo_BarClock::previousStart(period, bars.at(i - 1).serverSecs));
    for (const Bar& bar : bars)
        QVERIFY2(wellFormed(bar), qPrintable(clockText(bar.serverSecs)));
    QCOMPARE(bars.first().close, KelvoTest_MarketFrames::floatOf(quotes.at(4).words.at(0)));
    // A finished bar closes where the next one opens (to the tick).
    QVERIFY(qAbs(bars.at(2).close - bars.at(1).open) < 0.011f);
}

void tst_DemoMarket::olderBarsFollowOn_data()
{
    latestBarsOfEachPeriod_data();
}

void tst_DemoMarket::olderBarsFollowOn()
{
    QFETCH(int, period);
    KelvoDemo_Market market;
    market.step(kNow * 1000);
    const QList<Bar> latest = market.bars(3, "SR", period, kNow, 0, 300);
    // The client asks with the time of its oldest bar, anywhere in it.
    const qint64 oldest = latest.last().serverSecs;
    const QList<Bar> older = market.bars(3, "SR", period, kNow, oldest + 30, 300);
    QVERIFY(!older.isEmpty());
    QCOMPARE(older.first().serverSecs, KelvoDemo_BarClock::previousStart(period, oldest));
    const QList<Bar> fewer = market.bars(3, "SR", period, kNow, oldest, 10);
    QCOMPARE(fewer.size(), 10);
    QCOMPARE(fewer.first().serverSecs, older.first().serverSecs);
    QCOMPARE(fewer.last().serverSecs, older.at(9).serverSecs);
}

void tst_DemoMarket::historyEndsAtItsDepth()
{
    KelvoDemo_Market market;
    int total = 0;
    qint64 before = 0;
    for (int page = 0; page < 10; ++page) {
        const QList<Bar> bars = market.bars(1, "AU", 0, kNow, before, 300);
        total += bars.size();
        if (bars.isEmpty())
            break;
        before = bars.last().serverSecs;
    }
    QCOMPARE(total, KelvoDemo_Market::kHistoryDepth);
    QVERIFY(market.bars(1, "AU", 0, kNow, kNow - 10 * 86400, 300).isEmpty());
}

void tst_DemoMarket::pastBarsAreTheSameInEveryRun_data()
{
    QTest::addColumn<int>("laterSecs");
    QTest::newRow("a run started at the same time") << 0;
    QTest::newRow("a run started a day later") << 86400;
}

// A bar from before a run's first quote is made of the time alone: another
// run, started then or later, serves it alike, whatever its period.
void tst_DemoMarket::pastBarsAreTheSameInEveryRun()
{
    QFETCH(int, laterSecs);
    KelvoDemo_Market first;
    KelvoDemo_Market second;
    first.step(kNow * 1000);
    second.step((kNow + laterSecs) * 1000);
    for (int period = 0; period < 9; ++period) {
        QHash<qint64, Bar> later;
        for (const Bar& bar : second.bars(1, "PT", period, kNow + laterSecs, 0, KelvoDemo_Market::kHistoryDepth))
            later.insert(bar.serverSecs, bar);
        int compared = 0;
        // All but the current bar of the first run, which ends at its own
        // live price.
        for (const Bar& bar : first.bars(1, "PT", period, kNow, 0, 300).mid(1)) {
            if (!later.contains(bar.serverSecs))
                continue;
            const Bar& again = later.value(bar.serverSecs);
            const QString at = QStringLiteral("period %1 at %2").arg(period).arg(clockText(bar.serverSecs));
            QVERIFY2(bar.open == again.open && bar.close == again.close && bar.high == again.high
                         && bar.low == again.low && bar.volume == again.volume,
                     qPrintable(at));
            ++compared;
        }
        QVERIFY2(compared >= 50, qPrintable(QStringLiteral("period %1: %2").arg(period).arg(compared)));
    }
    // And the commodities differ from each other.
    QVERIFY(first.bars(1, "PD", 6, kNow, 0, 2).at(1).close != first.bars(1, "PT", 6, kNow, 0, 2).at(1).close);
}

void tst_DemoMarket::madeUpBarsNest_data()
{
    QTest::addColumn<int>("shorter");
    QTest::addColumn<int>("longer");
    const char* const names[] = {"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN"};
    for (int longer = 1; longer < 9; ++longer) {
        for (int shorter = 0; shorter < longer; ++shorter) {
            // Weeks run across months' ends; a history's depth holds no
            // whole week of 5分 bars, no whole month of 5分 to 30分 bars.
            const bool shallow = (longer == BarPeriod::Week && shorter == BarPeriod::FiveMinutes)
                || (longer == BarPeriod::Month && shorter >= BarPeriod::FiveMinutes
                    && shorter <= BarPeriod::ThirtyMinutes);
            if (shorter == BarPeriod::Week || shallow)
                continue;
            QTest::addRow("%s in %s", names[shorter], names[longer]) << shorter << longer;
        }
    }
}

// Of every commodity, each bar of a longer period made up before the first
// quote opens at the first of the shorter bars it holds, closes at the
// last, reaches their high and low and trades their volumes. Minutes are
// read a day at a time, as far back as needed, so every period is compared
// with them; the other periods as deep as a history reaches
// (KelvoDemo_Market::kHistoryDepth bars).
void tst_DemoMarket::madeUpBarsNest()
{
    QFETCH(int, shorter);
    QFETCH(int, longer);
    KelvoDemo_Market market;
    market.step(kNow * 1000);
    const bool minutes = shorter == BarPeriod::Minute;
    int compared = 0;
    for (const KelvoDemo_Market::Market& m : KelvoDemo_Market::markets()) {
        for (const KelvoDemo_Market::Commodity& commodity : m.commodities) {
            // Newest first; the first runs on with the quotes.
            const QList<Bar> longBars = market.bars(m.number, commodity.code, longer, kNow, 0, minutes ? 3 : 60).mid(1);
            QMap<qint64, Bar> shortBars;
            if (minutes) {
                const qint64 from = KelvoDemo_BarClock::dayStart(longBars.last().serverSecs);
                for (qint64 day = from; day <= kNow; day += 86400) {
                    for (const Bar& bar : market.dayMinutes(m.number, commodity.code, day, kNow))
                        shortBars.insert(bar.serverSecs, bar);
                }
            } else {
                for (const Bar& bar : market.bars(m.number, commodity.code, shorter, kNow, 0,
                                                  KelvoDemo_Market::kHistoryDepth))
                    shortBars.insert(bar.serverSecs, bar);
            }
            for (const Bar& bar : longBars) {
                const qint64 end = KelvoDemo_BarClock::nextStart(longer, bar.serverSecs);
                if (shortBars.isEmpty() || bar.serverSecs < shortBars.firstKey() || end > kNow)
                    continue;
                const QString at = QStringLiteral("%1 at %2").arg(commodity.code, clockText(bar.serverSecs));
                auto held = shortBars.lowerBound(bar.serverSecs);
                QVERIFY2(held != shortBars.end() && held.key() == bar.serverSecs, qPrintable(at));
                Bar made = held.value();
                made.volume = 0;
                for (; held != shortBars.end() && held.key() < end; ++held) {
                    made.high = qMax(made.high, held.value().high);
                    made.low = qMin(made.low, held.value().low);
                    made.close = held.value().close;
                    made.volume += held.value().volume;
                }
                const auto text = [](const Bar& b) {
                    return QStringLiteral("%1 %2 %3 %4 %5").arg(b.open).arg(b.high).arg(b.low).arg(b.close).arg(b.volume);
                };
                QVERIFY2(made.open == bar.open && made.high == bar.high && made.low == bar.low
                             && made.close == bar.close && made.volume == bar.volume,
                         qPrintable(QStringLiteral("%1: %2, its bars %3").arg(at, text(bar), text(made))));
                ++compared;
            }
        }
    }
    QVERIFY(compared > 0);
}

void tst_DemoMarket::timeSharingPointsOfTheDay()
{
    KelvoDemo_Market market;
    const qint64 now = clockSecs("2024-03-06 01:30:30");
    const float live = KelvoTest_MarketFrames::floatOf(market.step(now * 1000).value(0).words.at(0));
    const QList<Bar> points = market.bars(1, "AG", 9, now, 0, 1440);
    // Midnight to the current minute, newest first.
    QCOMPARE(points.size(), 91);
    QCOMPARE(clockText(points.first().serverSecs), QStringLiteral("2024-03-06 01:30:00"));
    QCOMPARE(clockText(points.last().serverSecs), QStringLiteral("2024-03-06 00:00:00"));
    QCOMPARE(points.first().close, live);
    // A point's open carries the day's average price up to it: the amount
    // over the volume.
    double volume = 0.0;
    double amount = 0.0;
    for (int i = points.size() - 1; i >= 0; --i) {
        volume += double(points.at(i).volume);
        amount += double(points.at(i).close) * double(points.at(i).volume);
        QVERIFY2(qAbs(double(points.at(i).open) - amount / volume) < 0.006, qPrintable(QString::number(i)));
    }
    // No earlier points than the day's.
    QVERIFY(market.bars(1, "AG", 9, now, now - 3600, 300).isEmpty());
    QCOMPARE(market.bars(1, "AG", 9, now, 0, 5).size(), 5);
}

void tst_DemoMarket::quotesCarryTheDaysVolume_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("stepMsecs");
    QTest::newRow("a centre started in the morning") << "2024-03-06 10:37:25" << 40 << 1700;
    QTest::newRow("across midnight") << "2024-03-06 23:59:10" << 30 << 3000;
    QTest::newRow("the day's first seconds") << "2024-03-07 00:00:00" << 8 << 250;
}

// Whenever the centre started, a quote's volume is the day's so far: the
// day's minutes added up (the running one included), the day bar's, the
// running minute's as sent; its amount over its volume is the newest
// point's average price.
void tst_DemoMarket::quotesCarryTheDaysVolume()
{
    using Frames = KelvoTest_MarketFrames;
    QFETCH(QString, first);
    QFETCH(int, steps);
    QFETCH(int, stepMsecs);
    KelvoDemo_Market market;
    const qint64 start = clockSecs(first.toLatin1().constData()) * 1000;
    for (int i = 0; i < steps; ++i) {
        const qint64 msecs = start + qint64(i) * stepMsecs;
        const qint64 now = msecs / 1000;
        const Frames::QuoteWords words = market.step(msecs).value(4).words;
        const qint64 volume = qint32(words.at(6));
        const QString at = clockText(now);
        qint64 minutes = 0;
        for (const Bar& bar : market.dayMinutes(2, "CU", KelvoDemo_BarClock::dayStart(now), now))
            minutes += bar.volume;
        QCOMPARE(volume, minutes);
        QCOMPARE(qint64(market.bars(2, "CU", 6, now, 0, 1).value(0).volume), volume);
        QCOMPARE(qint64(market.chartBars(2, "CU", 0, now, 0, 1).value(0).volume), volume);
        const Bar point = market.bars(2, "CU", 9, now, 0, 1).value(0);
        if (volume > 0) {
            const double average = double(Frames::floatOf(words.at(7))) / double(volume);
            // Within half a tick and the floats' precision.
            QVERIFY2(qAbs(average - double(point.open)) < 0.005 + 2 * average * std::numeric_limits<float>::epsilon(),
                     qPrintable(QStringLiteral("%1: %2 against %3").arg(at).arg(average).arg(point.open)));
        }
    }
}

void tst_DemoMarket::chartBarsCarryTheVolumesOfTheirKind_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("now");
    const char* const names[] = {"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN", "S1"};
    for (int period = 0; period < 10; ++period)
        QTest::addRow("%s", names[period]) << period << "2024-03-06 10:37:25";
    // The week and month that start today have no earlier days.
    QTest::newRow("W1 on its first day") << 7 << "2024-03-03 09:00:00";
    QTest::newRow("MN on its first day") << 8 << "2024-03-01 09:00:00";
}

// As the chart-data server sends them, intraday bars and time-sharing
// points carry the day's volume up to their end, so that each one's own is
// its volume less that of the bar before on its day; day bars and finished
// weeks and months carry their own, the running week or month its days'
// before today (the quotes bring today's).
void tst_DemoMarket::chartBarsCarryTheVolumesOfTheirKind()
{
    QFETCH(int, period);
    QFETCH(QString, now);
    KelvoDemo_Market market;
    const qint64 secs = clockSecs(now.toLatin1().constData());
    market.step(secs * 1000);
    const int count = period == 9 ? 1440 : 300;
    const QList<Bar> own = market.bars(3, "CF", period, secs, 0, count);
    const QList<Bar> sent = market.chartBars(3, "CF", period, secs, 0, count);
    QCOMPARE(sent.size(), own.size());
    QVERIFY(own.size() > 1);
    const qint64 today = KelvoDemo_BarClock::dayStart(secs);
    const qint64 todays = market.bars(3, "CF", 6, secs, 0, 1).value(0).volume;
    QVERIFY(todays > 0);
    for (int i = 0; i < own.size(); ++i) {
        const Bar& bar = sent.at(i);
        QCOMPARE(bar.serverSecs, own.at(i).serverSecs);
        QCOMPARE(bar.close, own.at(i).close);
        QVERIFY2(own.at(i).volume > 0, qPrintable(clockText(bar.serverSecs)));
        qint64 expected = own.at(i).volume;
        if (period < 6 || period == 9) {
            // Newest first: the older bar follows; the oldest has none to
            // count from.
            if (i + 1 == own.size())
                break;
            const bool sameDay = KelvoDemo_BarClock::dayStart(sent.at(i + 1).serverSecs)
                == KelvoDemo_BarClock::dayStart(bar.serverSecs);
            expected += sameDay ? sent.at(i + 1).volume : 0;
        } else if (period > 6 && i == 0) {
            expected -= todays;
        }
        QVERIFY2(bar.volume == expected, qPrintable(QStringLiteral("%1: %2 not %3")
                                                        .arg(clockText(bar.serverSecs))
                                                        .arg(bar.volume)
                                                        .arg(expected)));
    }
    if (period == 7 || period == 8)
        QCOMPARE(sent.first().volume == 0, sent.first().serverSecs == today);
}

// Each day trades at a rate of its own, each minute near it: finished days
// and the running one so far on one scale.
void tst_DemoMarket::daysTradeAlike()
{
    KelvoDemo_Market market;
    const qint64 now = clockSecs("2024-03-06 12:00:00");
    market.step(now * 1000);
    const QList<Bar> days = market.bars(1, "AU", 6, now, 0, 60);
    QCOMPARE(days.size(), 60);
    // 20 lots a second on average, a day's rate half to one and a half
    // times that; half the day gone, half its volume.
    const double lots = 20.0 * 86400;
    QVERIFY2(days.first().volume > 0.5 * 0.5 * lots && days.first().volume < 0.5 * 1.5 * lots,
             qPrintable(QString::number(days.first().volume)));
    qint64 least = std::numeric_limits<qint64>::max();
    qint64 most = 0;
    for (const Bar& day : days.mid(1)) {
        least = qMin<qint64>(least, day.volume);
        most = qMax<qint64>(most, day.volume);
        QVERIFY2(day.volume > 0.5 * lots && day.volume < 1.5 * lots, qPrintable(clockText(day.serverSecs)));
        // A day's minutes add up to the day, each a share of its rate.
        if (day.serverSecs == days.at(1).serverSecs) {
            qint64 sum = 0;
            for (const Bar& minute : market.dayMinutes(1, "AU", day.serverSecs, now)) {
                sum += minute.volume;
                QVERIFY(minute.volume > 0.1 * day.volume / 1440.0 - 1 && minute.volume < 1.9 * day.volume / 1440.0 + 1);
            }
            QCOMPARE(sum, qint64(day.volume));
        }
    }
    // Days differ from each other.
    QVERIFY(most > least + lots / 10);
}

void tst_DemoMarket::barsAreTheQuotesSent_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("minutes");
    QTest::newRow("started mid-morning") << "2024-03-06 10:37:25" << 6;
    QTest::newRow("across midnight") << "2024-03-06 23:57:40" << 6;
    QTest::newRow("across a week's end") << "2024-03-09 23:58:10" << 5;
    QTest::newRow("across a month's end") << "2024-02-29 23:58:50" << 5;
}

// Whatever the centre serves of the time it quoted is made of the quotes it
// sent: a bar that holds quotes only opens, closes, peaks and bottoms at
// them and trades what their day's volumes add; one that began before the
// first quote reaches over them and closes at the last; the day bar is what
// the quotes' open, high, low and volume say; and the first quote goes on
// where the path stood.
void tst_DemoMarket::barsAreTheQuotesSent()
{
    using Frames = KelvoTest_MarketFrames;
    QFETCH(QString, first);
    QFETCH(int, minutes);
    struct Sent
    {
        qint64 secs;
        float price;
        qint64 traded;
    };
    KelvoDemo_Market market;
    const qint64 start = clockSecs(first.toLatin1().constData()) * 1000;
    QList<Sent> sent;
    Frames::QuoteWords last;
    qint64 dayVolume = 0;
    for (qint64 msecs = start; msecs < start + minutes * 60000; msecs += 250) {
        const KelvoDemo_Market::Quote quote = market.step(msecs).value(6);
        QCOMPARE(quote.code, QStringLiteral("ZN"));
        last = quote.words;
        const qint64 secs = msecs / 1000;
        const qint64 volume = qint32(last.at(6));
        const bool newDay = !sent.isEmpty()
            && KelvoDemo_BarClock::dayStart(secs) != KelvoDemo_BarClock::dayStart(sent.last().secs);
        if (newDay) {
            // It closed the day before at that day's last quote, and opens at
            // this one.
            QCOMPARE(Frames::floatOf(last.at(5)), sent.last().price);
            QCOMPARE(Frames::floatOf(last.at(2)), Frames::floatOf(last.at(0)));
        }
        sent.append({secs, Frames::floatOf(last.at(0)), sent.isEmpty() ? 0 : newDay ? volume : volume - dayVolume});
        dayVolume = volume;
    }
    const qint64 now = sent.last().secs;
    const qint64 firstSecs = sent.first().secs;

    // The path stands at the first quote, which the minute it began in
    // closes at so far; the minute before closes where this one opens.
    QCOMPARE(sent.first().price, float(market.pathPrice("ZN", firstSecs)));
    const QList<Frames::Bar> startMinutes
        = market.bars(2, "ZN", 0, now, KelvoDemo_BarClock::barStart(0, firstSecs) + 60, 2);
    QCOMPARE(startMinutes.size(), 2);
    QCOMPARE(startMinutes.at(0).open, startMinutes.at(1).close);

    for (int period = 0; period < 9; ++period) {
        QHash<qint64, QList<Sent>> byBar;
        for (const Sent& quote : sent)
            byBar[KelvoDemo_BarClock::barStart(period, quote.secs)] << quote;
        const QList<Frames::Bar> bars = market.bars(2, "ZN", period, now, 0, byBar.size() + 2);
        int checked = 0;
        for (const Frames::Bar& bar : bars) {
            const QList<Sent> quotes = byBar.value(bar.serverSecs);
            if (quotes.isEmpty())
                continue;
            ++checked;
            const QString at = QStringLiteral("period %1 at %2").arg(period).arg(clockText(bar.serverSecs));
            float high = quotes.first().price;
            float low = high;
            qint64 traded = 0;
            for (const Sent& quote : quotes) {
                high = qMax(high, quote.price);
                low = qMin(low, quote.price);
                traded += quote.traded;
            }
            QVERIFY2(bar.close == quotes.last().price, qPrintable(at));
            if (bar.serverSecs < firstSecs) {
                QVERIFY2(bar.high >= high && bar.low <= low, qPrintable(at));
                continue;
            }
            QVERIFY2(bar.open == quotes.first().price, qPrintable(at));
            QVERIFY2(bar.high == high && bar.low == low, qPrintable(at));
            QVERIFY2(bar.volume == traded, qPrintable(QStringLiteral("%1: %2 not %3").arg(at).arg(bar.volume).arg(traded)));
        }
        QCOMPARE(checked, byBar.size());
    }
    // The quote table's day is the day bar.
    const Frames::Bar day = market.bars(2, "ZN", 6, now, 0, 1).value(0);
    QCOMPARE(day.open, Frames::floatOf(last.at(2)));
    QCOMPARE(day.high, Frames::floatOf(last.at(3)));
    QCOMPARE(day.low, Frames::floatOf(last.at(4)));
    QCOMPARE(qint64(day.volume), qint64(qint32(last.at(6))));
}

// A bar served once is served alike whenever it is asked for again, but the
// running one, which the later quotes go on with.
void tst_DemoMarket::servedBarsStayAsServed()
{
    using Bar = KelvoTest_MarketFrames::Bar;
    KelvoDemo_Market market;
    const qint64 start = clockSecs("2024-03-06 22:41:07") * 1000;
    qint64 msecs = start;
    const auto stepFor = [&](int secs) {
        for (const qint64 end = msecs + secs * 1000; msecs < end; msecs += 500)
            market.step(msecs);
    };
    const auto same = [](const Bar& a, const Bar& b) {
        return a.serverSecs == b.serverSecs && a.open == b.open && a.close == b.close && a.high == b.high
            && a.low == b.low && a.volume == b.volume;
    };
    stepFor(150);
    for (int period = 0; period < 10; ++period) {
        const qint64 now = msecs / 1000;
        const QList<Bar> first = market.chartBars(1, "PT", period, now, 0, 300);
        QVERIFY(first.size() > 1);
        // Asked again at once, and a second later with no quote between.
        for (const qint64 later : {now, now + 1}) {
            const QList<Bar> again = market.chartBars(1, "PT", period, later, 0, 300);
            QCOMPARE(again.size(), first.size());
            for (int i = 0; i < first.size(); ++i)
                QVERIFY2(same(again.at(i), first.at(i)), qPrintable(QStringLiteral("period %1, bar %2").arg(period).arg(i)));
        }
    }
    // Ninety seconds of quotes later every bar stands as it was, but the one
    // that was running: it opened where it did, its range has grown.
    QList<Bar> before[9];
    for (int period = 0; period < 9; ++period)
        before[period] = market.bars(1, "PT", period, msecs / 1000, 0, 300);
    stepFor(90);
    for (int period = 0; period < 9; ++period) {
        const QList<Bar> after = market.bars(1, "PT", period, msecs / 1000, 0, 400);
        QHash<qint64, Bar> now;
        for (const Bar& bar : after)
            now.insert(bar.serverSecs, bar);
        for (int i = 0; i < before[period].size(); ++i) {
            const Bar& was = before[period].at(i);
            const QString at = QStringLiteral("period %1 at %2").arg(period).arg(clockText(was.serverSecs));
            QVERIFY2(now.contains(was.serverSecs), qPrintable(at));
            const Bar& is = now.value(was.serverSecs);
            if (i > 0) {
                QVERIFY2(same(is, was), qPrintable(at));
                continue;
            }
            QVERIFY2(is.open == was.open && is.high >= was.high && is.low <= was.low && is.volume >= was.volume,
                     qPrintable(at));
        }
    }
}

void tst_DemoMarket::unknownRequestsGetNothing_data()
{
    QTest::addColumn<int>("market");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("count");
    QTest::newRow("unknown code") << 1 << "XX" << 6 << 300;
    QTest::newRow("code of another market") << 2 << "AG" << 6 << 300;
    QTest::newRow("period 10") << 1 << "AG" << 10 << 300;
    QTest::newRow("period -1") << 1 << "AG" << -1 << 300;
    QTest::newRow("no bars asked") << 1 << "AG" << 6 << 0;
}

void tst_DemoMarket::unknownRequestsGetNothing()
{
    QFETCH(int, market);
    QFETCH(QString, code);
    QFETCH(int, period);
    QFETCH(int, count);
    KelvoDemo_Market demo;
    QVERIFY(demo.bars(market, code, period, kNow, 0, count).isEmpty());
    QCOMPARE(demo.contains(market, code), market == 1 && code == "AG");
}

QTEST_GUILESS_MAIN(tst_DemoMarket)

#include "tst_DemoMarket.moc"
