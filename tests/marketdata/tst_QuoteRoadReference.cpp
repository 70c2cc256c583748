#include "BarPeriods.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "MarketConversions.h"
#include "ZoneGuard.h"
#include "tBar.h"
#include "tMerp.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <vector>

namespace {

using Frames = KelvoTest_MarketFrames;

constexpr int kDayPeriod = 6;
constexpr int kTimeSharingPeriod = 9;
constexpr int kMaxPoints = 100;
// Loaded, so that a drop of the time-sharing history shows.
constexpr int kLoaded = 2;

// The commodity's state as the quote road computed it before it worked on
// the wall clock: every time a local QDateTime, bar starts from
// barStartTime, comparisons of date-times, bars held by value.
class ReferenceCommodity
{
public:
    explicit ReferenceCommodity(tMerp* merp)
        : ticks(tTickSeries::EveryQuote, merp)
        , priceSteps(tTickSeries::PriceChanges, merp)
        , m_merp(merp)
    {
    }

    void apply(const tMarket& market, const quint32* words)
    {
        const qint64 serverSecs = qint64(quint64(words[20]) | (quint64(words[21]) << 32));
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(serverSecs * 1000 - 8 * 3600 * 1000);
        const float price = tMerpQuote::floatOf(words[0]);
        const qint32 volume = qint32(words[6]);
        for (tTickSeries* series : {&ticks, &priceSteps}) {
            series->addPoint(t, double(price), double(volume));
            if (series->items.size() > kMaxPoints)
                series->items.remove(0, series->items.size() - (kMaxPoints - 1));
        }
        change = qint32(std::trunc(double(price) - double(tMerpQuote::floatOf(lastWords[0]))));
        const qint32 lastVolume = qint32(lastWords[6]);
        std::copy(words, words + tMerpQuote::kWordCount, lastWords);

        QDateTime starts[kBarPeriodCount];
        for (int period = 0; period < kBarPeriodCount; ++period)
            starts[period] = barStartTime(m_merp, t, period, true);
        // The last quote's day, when this one is of another: its volume
        // joins the week and month bars that hold it.
        const QDateTime endedDay = lastDay != starts[kDayPeriod] ? lastDay : QDateTime();
        lastDay = starts[kDayPeriod];
        std::vector<tBar>& timeSharing = histories[kTimeSharingPeriod];
        if (!timeSharing.empty()
            && !(starts[kTimeSharingPeriod].isValid() && timeSharing.back().time == starts[kTimeSharingPeriod])
            && starts[kDayPeriod] != barStartTime(m_merp, timeSharing.back().time, kDayPeriod, true)) {
            timeSharing.clear();
            timeSharingState = 0;
        }

        for (int period = 0; period < kBarPeriodCount; ++period) {
            std::vector<tBar>& bars = histories[period];
            const QDateTime& start = starts[period];
            // Week and month bars keep the volume of their days before the
            // last quote's.
            const bool daysBefore = period == 7 || period == 8;
            if (daysBefore && endedDay.isValid() && !bars.empty()
                && bars.back().time == barStartTime(m_merp, endedDay, period, false))
                bars.back().volume += double(lastVolume);
            if (!start.isValid())
                continue;
            if (!bars.empty() && bars.back().time == start) {
                tBar& bar = bars.back();
                bar.close = double(price);
                if (!daysBefore)
                    bar.volume = double(volume);
                bar.high = double(std::max(float(bar.high), price));
                bar.low = double(std::min(float(bar.low), price));
            } else if (bars.empty() || bars.back().time < start) {
                if (period != kTimeSharingPeriod && !bars.empty() && bars.back().high == bars.back().low)
                    bars.pop_back();
                tBar bar(false);
                bar.time = start;
                bar.open = bar.high = bar.low = bar.close = double(price);
                if (period == kTimeSharingPeriod)
                    bar.setAmount(scalePrice(volume != 0 ? double(tMerpQuote::floatOf(words[7])) / double(volume) : 0.0,
                                             market, *m_merp));
                bar.volume = daysBefore ? 0.0 : double(volume);
                bars.push_back(bar);
            }
        }
    }

    std::vector<tBar> histories[kBarPeriodCount];
    tTickSeries ticks;
    tTickSeries priceSteps;
    quint32 lastWords[tMerpQuote::kWordCount] = {};
    QDateTime lastDay;
    qint32 change = 0;
    int timeSharingState = kLoaded;

private:
    tMerp* m_merp;
};

// A time as every reader of it may see it: wall clock, instant, daylight
// flag and Qt::TimeSpec.
QString timeText(const QDateTime& t)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")))
        .arg(t.toMSecsSinceEpoch())
        .arg(t.isDaylightTime())
        .arg(int(t.timeSpec()));
}

QString barText(const tBar& bar)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(timeText(bar.time))
        .arg(bar.open, 0, 'g', 17)
        .arg(bar.high, 0, 'g', 17)
        .arg(bar.low, 0, 'g', 17)
        .arg(bar.close, 0, 'g', 17)
        .arg(bar.volume, 0, 'g', 17)
        .arg(bar.amount(), 0, 'g', 17);
}

QStringList seriesText(const tTickSeries& series)
{
    QStringList lines;
    for (const QSharedPointer<tFBFJItem>& point : series.items)
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(timeText(point->time))
                     .arg(point->price)
                     .arg(point->volume)
                     .arg(point->change);
    return lines;
}

} // namespace

// Quotes of a week applied by the data pool against the same quotes applied
// by a reference that computes every time as a local QDateTime: the bars of
// all ten periods, both running series and the quote record agree, through
// the nights, a weekend, a month's end and a change of summer time.
class tst_QuoteRoadReference : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void weekOfQuotes_data();
    void weekOfQuotes();

private:
    void compare(const tMerp& merp, const ReferenceCommodity& reference, const QString& when);

    std::unique_ptr<KelvoTest_MarketFixture> m_market;
};

void tst_QuoteRoadReference::initTestCase()
{
    QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai"));
    m_market.reset(new KelvoTest_MarketFixture);
}

void tst_QuoteRoadReference::cleanupTestCase()
{
    m_market.reset();
}

void tst_QuoteRoadReference::weekOfQuotes_data()
{
    QTest::addColumn<QByteArray>("zone");
    // Each zone its own week: the wall clocks of one never meet the other's.
    QTest::addColumn<QDateTime>("firstUtc");
    QTest::addColumn<bool>("byIntervalEnd");

    // Thursday 2024-02-29 to Tuesday: a leap day, a month's end, a weekend.
    const QDateTime shanghai(QDate(2024, 2, 28), QTime(20, 0), Qt::UTC);
    // Thursday 2024-03-28 to Tuesday: summer time starts on Sunday 31st.
    const QDateTime london(QDate(2024, 3, 28), QTime(4, 0), Qt::UTC);
    QTest::newRow("Asia/Shanghai") << QByteArray("Asia/Shanghai") << shanghai << false;
    // Thursday 2024-05-30 to Tuesday.
    QTest::newRow("Asia/Shanghai, labelled by interval end")
        << QByteArray("Asia/Shanghai") << QDateTime(QDate(2024, 5, 29), QTime(20, 0), Qt::UTC) << true;
    QTest::newRow("Europe/London") << QByteArray("Europe/London") << london << false;
    QTest::newRow("Europe/London, labelled by interval end")
        << QByteArray("Europe/London") << london.addSecs(-3600) << true;
}

void tst_QuoteRoadReference::weekOfQuotes()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, firstUtc);
    QFETCH(bool, byIntervalEnd);
    ZoneGuard guard(zone);

    QVERIFY(m_market->rebuild());
    if (byIntervalEnd)
        m_market->config().flags |= F_USE_YITIAN_THRESHOLD;
    tMerp* merp = m_market->ag();
    QVERIFY(merp);
    // Day and night sessions on weekdays: trading days begin the evening
    // before, and a Saturday holds the end of Friday's night.
    for (int weekday = 1; weekday <= 5; ++weekday)
        merp->sessions[weekday] = {540, 360, 720, 1050};
    const tMarket* market = m_market->pool()->marketOf(merp);
    QVERIFY(market);
    ReferenceCommodity reference(merp);
    merp->dataStates[kTimeSharingPeriod] = kLoaded;

    QRandomGenerator random(20240331);
    float price = 3500.0f;
    qint32 volume = 0;
    float amount = 0.0f;
    int quotes = 0;
    // Two minutes around every full hour of six days, several quotes a
    // second, many in one second.
    for (int hour = 1; hour <= 6 * 24; ++hour) {
        const qint64 top = firstUtc.toSecsSinceEpoch() + hour * 3600;
        for (qint64 second = top - 60; second < top + 60; second += random.bounded(3) == 0 ? 1 : 0) {
            const int step = int(random.bounded(9)) - 4;
            price += float(step == 4 ? 0 : step) * 0.5f;
            const qint32 traded = qint32(random.bounded(30));
            volume += traded;
            amount += float(traded) * price;
            const Frames::QuoteWords words = Frames::quoteWords(price, volume, second + 8 * 3600, amount);
            m_market->pool()->applyQuote(merp, words.constData());
            reference.apply(*market, words.constData());
            ++quotes;
        }
        compare(*merp, reference, QDateTime::fromSecsSinceEpoch(top).toString(Qt::ISODate));
        if (QTest::currentTestFailed())
            return;
        // Reloaded, so that the next drop shows too.
        merp->dataStates[kTimeSharingPeriod] = reference.timeSharingState = kLoaded;
    }
    QVERIFY(quotes > 6 * 24 * 120);
    // The week reached every period: a new week and a new month started.
    QVERIFY(reference.histories[7].size() >= 2);
    QVERIFY(reference.histories[8].size() >= 2);
}

void tst_QuoteRoadReference::compare(const tMerp& merp, const ReferenceCommodity& reference, const QString& when)
{
    for (int period = 0; period < kBarPeriodCount; ++period) {
        QStringList got;
        for (const QSharedPointer<tBar>& bar : merp.histories.value(period))
            got << barText(*bar);
        QStringList expected;
        for (const tBar& bar : reference.histories[period])
            expected << barText(bar);
        if (got != expected)
            qWarning() << "period" << period << "at" << when;
        QCOMPARE(got, expected);
    }
    QCOMPARE(seriesText(merp.ticks), seriesText(reference.ticks));
    QCOMPARE(seriesText(merp.priceSteps), seriesText(reference.priceSteps));
    QCOMPARE(Frames::QuoteWords(merp.quote->words, merp.quote->words + tMerpQuote::kWordCount),
             Frames::QuoteWords(reference.lastWords, reference.lastWords + tMerpQuote::kWordCount));
    QCOMPARE(merp.quote->change, reference.change);
    QCOMPARE(merp.dataStates.value(kTimeSharingPeriod), reference.timeSharingState);
}

int main(int argc, char* argv[])
{
    tst_QuoteRoadReference test;
    return KelvoTest_Lua::execWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_QuoteRoadReference.moc"
