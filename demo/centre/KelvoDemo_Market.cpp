#include "KelvoDemo_Market.h"

#include "BarPeriods.h"
#include "KelvoDemo_BarClock.h"

#include <QMutexLocker>
#include <QtMath>
#include <algorithm>

namespace {

// The live price's distance from its path: its spread and how fast it
// forgets, in seconds.
constexpr double kResidualSpread = 0.0012;
constexpr double kResidualMemorySecs = 20.0;
// Lots traded a second, on average.
constexpr double kLotsPerSec = 20.0;
// A day's running volume strays from its day's straight line by up to this
// share of a minute's lots at each minute's start, so that a minute trades
// 0.1 to 1.9 times the day's rate and the day's total is the rate's.
constexpr double kMinuteSpread = 0.45;
constexpr qint64 kMinuteSecs = 60;
constexpr qint64 kDayMinutes = KelvoDemo_BarClock::kDaySecs / kMinuteSecs;
// Keys of the volumes' draws, apart from those of the price path.
constexpr quint64 kDayRateKey = 0x566f6c44;
constexpr quint64 kMinuteStrayKey = 0x566f6c4d;
constexpr double kTick = 0.01;

double roundToTick(double price)
{
    return qMax(kTick, double(qRound64(price / kTick)) * kTick);
}

quint64 seedOf(int market, const QString& code)
{
    // FNV-1a: the same paths in every run.
    quint64 hash = 1469598103934665603ULL ^ quint64(market);
    for (const char c : code.toUtf8()) {
        hash ^= quint8(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

qint32 volumeOf(qint64 lots)
{
    return qint32(qMin<qint64>(lots, std::numeric_limits<qint32>::max()));
}

// Intraday bars and time-sharing points carry the volume of their day.
bool isIntraday(int period)
{
    return period < BarPeriod::Day || period == BarPeriod::TimeSharing;
}

// Lots traded a minute on the day that starts at `day`.
double minuteLots(const KelvoDemo_PricePath& path, qint64 day)
{
    return kLotsPerSec * double(kMinuteSecs) * (0.5 + path.uniform(kDayRateKey, quint64(day)));
}

// The day's volume from its start to `secs` (held inside the day): a
// straight line at the day's rate, bent at every minute's start but the
// day's first and last.
qint64 dayVolumeAt(const KelvoDemo_PricePath& path, qint64 day, qint64 secs)
{
    const double rate = minuteLots(path, day);
    const auto atMinute = [&](qint64 minute) {
        const double stray = minute <= 0 || minute >= kDayMinutes
            ? 0.0
            : kMinuteSpread * rate * (2.0 * path.uniform(kMinuteStrayKey, quint64(day + minute * kMinuteSecs)) - 1.0);
        return rate * double(minute) + stray;
    };
    const qint64 into = qBound<qint64>(0, secs - day, KelvoDemo_BarClock::kDaySecs);
    const qint64 minute = into / kMinuteSecs;
    double volume = atMinute(minute);
    if (into % kMinuteSecs)
        volume += (atMinute(minute + 1) - volume) * double(into % kMinuteSecs) / double(kMinuteSecs);
    return qint64(volume);
}

// The lots traded from `from` to `to`, over as many days as they span.
qint64 volumeBetween(const KelvoDemo_PricePath& path, qint64 from, qint64 to)
{
    qint64 lots = 0;
    for (qint64 day = KelvoDemo_BarClock::dayStart(from); day < to; day += KelvoDemo_BarClock::kDaySecs)
        lots += dayVolumeAt(path, day, to) - dayVolumeAt(path, day, from);
    return lots;
}

// The volume of a bar as the chart-data server sends it: intraday bars and
// time-sharing points carry their day's volume up to their end, the running
// week or month bar that of its days before today (the quotes bring
// today's); day bars and finished weeks and months their own.
qint64 sentVolume(const KelvoDemo_PricePath& path, int period, qint64 start, qint64 now)
{
    const qint64 next = KelvoDemo_BarClock::nextStart(period, start);
    const qint64 end = qMax(start, qMin(next, now));
    if (isIntraday(period))
        return volumeBetween(path, KelvoDemo_BarClock::dayStart(start), end);
    if (period != BarPeriod::Day && now < next)
        return volumeBetween(path, start, qMax(start, KelvoDemo_BarClock::dayStart(now)));
    return volumeBetween(path, start, end);
}

} // namespace

QList<KelvoDemo_Market::Market> KelvoDemo_Market::markets()
{
    return {
        {1,
         QStringLiteral("贵金属"),
         {{"AG", QStringLiteral("白银"), 5820.0},
          {"AU", QStringLiteral("黄金"), 478.5},
          {"PT", QStringLiteral("铂金"), 231.4},
          {"PD", QStringLiteral("钯金"), 265.8}}},
        {2,
         QStringLiteral("有色金属"),
         {{"CU", QStringLiteral("铜"), 68300.0},
          {"AL", QStringLiteral("铝"), 19150.0},
          {"ZN", QStringLiteral("锌"), 21400.0}}},
        {3,
         QStringLiteral("农产品"),
         {{"SR", QStringLiteral("白糖"), 6120.0},
          {"CF", QStringLiteral("棉花"), 15380.0},
          {"M", QStringLiteral("豆粕"), 3310.0}}},
    };
}

KelvoDemo_Market::KelvoDemo_Market()
    : m_random(std::random_device()())
{
    for (const Market& market : markets()) {
        for (const Commodity& commodity : market.commodities) {
            Live live;
            live.market = market.number;
            live.code = commodity.code;
            live.path = KelvoDemo_PricePath(seedOf(market.number, commodity.code), commodity.basePrice);
            m_live.append(live);
        }
    }
}

bool KelvoDemo_Market::contains(int market, const QString& code) const
{
    return indexOf(market, code) >= 0;
}

double KelvoDemo_Market::pathPrice(const QString& code, qint64 secs) const
{
    for (const Live& live : m_live) {
        if (live.code == code)
            return roundToTick(live.path.at(secs));
    }
    return 0.0;
}

void KelvoDemo_Market::holdPrice(const QString& code, double price)
{
    QMutexLocker lock(&m_mutex);
    if (price > 0)
        m_held.insert(code, price);
    else
        m_held.remove(code);
}

int KelvoDemo_Market::indexOf(int market, const QString& code) const
{
    for (int i = 0; i < m_live.size(); ++i) {
        if (m_live.at(i).market == market && m_live.at(i).code == code)
            return i;
    }
    return -1;
}

void KelvoDemo_Market::startDay(Live& live, qint64 day)
{
    live.day = day;
    live.previousClose = roundToTick(live.path.at(day));
    live.open = live.previousClose;
    live.high = live.open;
    live.low = live.open;
    live.volume = 0;
    live.amount = 0.0;
    live.counted = day;
    live.countedAmount = 0.0;
}

QList<KelvoDemo_Market::Quote> KelvoDemo_Market::step(qint64 msecs)
{
    QMutexLocker lock(&m_mutex);
    std::normal_distribution<double> normal;
    QList<Quote> quotes;
    const qint64 secs = msecs / 1000;
    for (Live& live : m_live) {
        const qint64 day = KelvoDemo_BarClock::dayStart(secs);
        if (day != live.day)
            startDay(live, day);
        // The first step draws from the spread the walk settles into.
        const double dt = live.lastMsecs ? qBound(0.0, (msecs - live.lastMsecs) / 1000.0, 60.0) : -1.0;
        const double keep = dt < 0 ? 0.0 : qExp(-dt / kResidualMemorySecs);
        live.residual = live.residual * keep + kResidualSpread * qSqrt(1.0 - keep * keep) * normal(m_random);
        live.lastMsecs = msecs;
        const double held = m_held.value(live.code);
        live.last = roundToTick(held > 0 ? held : live.path.at(secs) * qExp(live.residual));
        live.high = qMax(live.high, live.last);
        live.low = qMin(live.low, live.last);
        // The day's volume and amount so far, as the day's minutes add them
        // up: the finished ones at their closes, the running one at the
        // live price.
        const qint64 minute = KelvoDemo_BarClock::barStart(BarPeriod::Minute, secs);
        for (; live.counted < minute; live.counted += kMinuteSecs) {
            const qint64 end = live.counted + kMinuteSecs;
            live.countedAmount
                += roundToTick(live.path.at(end)) * double(volumeBetween(live.path, live.counted, end));
        }
        live.volume = volumeBetween(live.path, day, secs);
        live.amount = live.countedAmount + double(volumeBetween(live.path, minute, secs)) * live.last;
        quotes.append({live.market, live.code, wordsOf(live, secs)});
    }
    return quotes;
}

KelvoDemo_Market::Frames::QuoteWords KelvoDemo_Market::wordsOf(const Live& live, qint64 secs) const
{
    Frames::QuoteWords words = Frames::quoteWords(float(live.last), volumeOf(live.volume), secs, float(live.amount));
    Frames::setFloat(words, 1, float(live.last + kTick));
    Frames::setFloat(words, 2, float(live.open));
    Frames::setFloat(words, 3, float(live.high));
    Frames::setFloat(words, 4, float(live.low));
    Frames::setFloat(words, 5, float(live.previousClose));
    // Three levels of bids (words 8-13) and offers (14-19): lots, price.
    for (int level = 0; level < 3; ++level) {
        const double depth = 1.0 + live.path.uniform(quint64(secs), quint64(level));
        words[8 + 2 * level] = quint32(qRound(kLotsPerSec * depth));
        Frames::setFloat(words, 9 + 2 * level, float(live.last - kTick * (level + 1)));
        words[14 + 2 * level] = quint32(qRound(kLotsPerSec * (3.0 - depth)));
        Frames::setFloat(words, 15 + 2 * level, float(live.last + kTick * (level + 1)));
    }
    return words;
}

KelvoDemo_Market::Frames::Bar KelvoDemo_Market::bar(const Live& live, int period, qint64 start, qint64 now) const
{
    const qint64 next = KelvoDemo_BarClock::nextStart(period, start);
    const bool current = now < next;
    KelvoDemo_PricePath::Span span = live.path.span(start, current ? qMax(start, now) : next);
    if (current && live.last > 0.0) {
        span.close = live.last;
        span.high = qMax(span.high, live.last);
        span.low = qMin(span.low, live.last);
    }
    Frames::Bar bar;
    bar.open = float(roundToTick(span.open));
    bar.close = float(roundToTick(span.close));
    bar.high = float(roundToTick(span.high));
    bar.low = float(roundToTick(span.low));
    bar.volume = volumeOf(volumeBetween(live.path, start, current ? qMax(start, now) : next));
    bar.serverSecs = start;
    return bar;
}

QList<KelvoDemo_Market::Frames::Bar> KelvoDemo_Market::points(const Live& live, qint64 now) const
{
    QList<Frames::Bar> points;
    double volume = 0.0;
    double amount = 0.0;
    for (qint64 start = KelvoDemo_BarClock::dayStart(now); start <= now;
         start = KelvoDemo_BarClock::nextStart(BarPeriod::Minute, start)) {
        Frames::Bar point = bar(live, BarPeriod::Minute, start, now);
        volume += double(point.volume);
        amount += double(point.close) * double(point.volume);
        // A time-sharing point carries the day's average price in its open,
        // the day's amount over its volume as the quotes carry them.
        point.open = volume > 0.0 ? float(roundToTick(amount / volume)) : point.close;
        points.prepend(point);
    }
    return points;
}

QList<KelvoDemo_Market::Frames::Bar> KelvoDemo_Market::bars(int market, const QString& code, int period, qint64 now,
                                                            qint64 before, int count) const
{
    return history(market, code, period, now, before, count, false);
}

QList<KelvoDemo_Market::Frames::Bar> KelvoDemo_Market::chartBars(int market, const QString& code, int period,
                                                                 qint64 now, qint64 before, int count) const
{
    return history(market, code, period, now, before, count, true);
}

QList<KelvoDemo_Market::Frames::Bar> KelvoDemo_Market::history(int market, const QString& code, int period, qint64 now,
                                                               qint64 before, int count, bool asSent) const
{
    QMutexLocker lock(&m_mutex);
    const int index = indexOf(market, code);
    if (index < 0 || period < 0 || period > BarPeriod::TimeSharing || count <= 0)
        return {};
    const Live& live = m_live.at(index);
    QList<Frames::Bar> bars;
    if (period == BarPeriod::TimeSharing) {
        if (!before)
            bars = points(live, now).mid(0, count);
    } else {
        qint64 start = KelvoDemo_BarClock::barStart(period, now);
        int depth = 0;
        if (before) {
            const qint64 first = KelvoDemo_BarClock::barStart(period, before);
            while (start >= first && depth < kHistoryDepth) {
                start = KelvoDemo_BarClock::previousStart(period, start);
                ++depth;
            }
        }
        while (bars.size() < count && depth < kHistoryDepth) {
            bars.append(bar(live, period, start, now));
            start = KelvoDemo_BarClock::previousStart(period, start);
            ++depth;
        }
    }
    if (asSent) {
        for (Frames::Bar& bar : bars)
            bar.volume = volumeOf(sentVolume(live.path, period, bar.serverSecs, now));
    }
    return bars;
}

QList<KelvoDemo_Market::Frames::Bar> KelvoDemo_Market::dayMinutes(int market, const QString& code, qint64 dayStart,
                                                                  qint64 now) const
{
    return minutes(market, code, dayStart, KelvoDemo_BarClock::nextStart(BarPeriod::Day, dayStart), now);
}

QList<KelvoDemo_Market::Frames::Bar> KelvoDemo_Market::minutes(int market, const QString& code, qint64 from,
                                                               qint64 until, qint64 now) const
{
    QMutexLocker lock(&m_mutex);
    const int index = indexOf(market, code);
    if (index < 0)
        return {};
    const qint64 end = qMin(until, now + 1);
    QList<Frames::Bar> minutes;
    for (qint64 start = from; start < end; start = KelvoDemo_BarClock::nextStart(BarPeriod::Minute, start))
        minutes.append(bar(m_live.at(index), BarPeriod::Minute, start, now));
    return minutes;
}

double KelvoDemo_Market::bestPrice(const QString& code, bool bid) const
{
    QMutexLocker lock(&m_mutex);
    for (const Live& live : m_live) {
        if (live.code != code || live.last <= 0)
            continue;
        // A held price counts from the moment it is held, not from the next step.
        const double last = m_held.value(code, live.last);
        // The quote carries it as a float.
        const float level = float(bid ? last - kTick : last + kTick);
        return qRound64(double(level) * 100.0) / 100.0;
    }
    return 0;
}
