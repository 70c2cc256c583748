#include "KelvoDemo_PricePath.h"

#include "KelvoDemo_BarClock.h"

#include <QtMath>
#include <algorithm>

namespace {

struct Octave
{
    qint64 secs;
    double amplitude;
};

// The trend the days open and close on: relative amplitudes, in natural-log
// units, of each scale.
const Octave kTrend[] = {
    {60, 0.0010}, {900, 0.0025}, {4 * 3600, 0.0060}, {3 * 86400, 0.0200}, {30 * 86400, 0.0500}, {365 * 86400, 0.1200},
};

struct Wander
{
    double minutes;
    double share;
};

// A day's wander between its open, high, low and close: its scales in
// minutes and their shares of the day's range.
const Wander kWander[] = {{240.0, 0.18}, {45.0, 0.08}, {6.0, 0.03}};

constexpr qint64 kDaySecs = KelvoDemo_BarClock::kDaySecs;
constexpr qint64 kMinuteSecs = 60;
constexpr qint64 kDayMinutes = kDaySecs / kMinuteSecs;
// A day's high lies above its open and close by one tick and up to this
// share of its price more; its low below them alike.
constexpr double kDayReach = 0.007;
// The minutes of a day's high and low lie this far at least from its ends
// and from each other, so that the path never leaps.
constexpr int kAnchorGap = 30;
// A whole minute reaches past its open and close by up to this share of its
// day's range.
constexpr double kMinuteReach = 0.04;
// A day's running volume strays from its day's straight line by up to this
// share of a minute's lots at each minute's start, so that a minute trades
// 0.1 to 1.9 times the day's rate and the day's total is the rate's.
constexpr double kMinuteSpread = 0.45;

// Keys of the draws, apart from the trend's (its octaves).
constexpr quint64 kDayRateKey = 0x566f6c44;
constexpr quint64 kMinuteStrayKey = 0x566f6c4d;
constexpr quint64 kHighKey = 0x44617948;
constexpr quint64 kLowKey = 0x4461794c;
constexpr quint64 kHighMinuteKey = 0x4d696e48;
constexpr quint64 kLowMinuteKey = 0x4d696e4c;
constexpr quint64 kWanderKey = 0x57616e64;
constexpr quint64 kMinuteHighKey = 0x52656148;
constexpr quint64 kMinuteLowKey = 0x5265614c;

quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

} // namespace

KelvoDemo_PricePath::KelvoDemo_PricePath(quint64 seed, double basePrice, double tick)
    : m_seed(seed)
    , m_base(basePrice)
    , m_tick(tick)
{
}

double KelvoDemo_PricePath::uniform(quint64 key1, quint64 key2) const
{
    const quint64 bits = mix(mix(m_seed ^ mix(key1)) ^ key2);
    return double(bits >> 11) / double(1ULL << 53);
}

double KelvoDemo_PricePath::eased(quint64 key, double position) const
{
    const double knot = std::floor(position);
    const double a = 2.0 * uniform(key, quint64(qint64(knot))) - 1.0;
    const double b = 2.0 * uniform(key, quint64(qint64(knot) + 1)) - 1.0;
    const double w = (1.0 - qCos((position - knot) * M_PI)) / 2.0;
    return a + (b - a) * w;
}

double KelvoDemo_PricePath::trend(qint64 secs) const
{
    double logOffset = 0.0;
    for (int octave = 0; octave < int(sizeof kTrend / sizeof kTrend[0]); ++octave)
        logOffset += kTrend[octave].amplitude * eased(quint64(octave), double(secs) / double(kTrend[octave].secs));
    return m_base * qExp(logOffset);
}

qint64 KelvoDemo_PricePath::ticksOf(double price) const
{
    return std::max<qint64>(1, qRound64(price / m_tick));
}

KelvoDemo_PricePath::Day KelvoDemo_PricePath::dayOf(qint64 start) const
{
    Day day;
    day.start = start;
    const quint64 key = quint64(start);
    const qint64 open = ticksOf(trend(start));
    const qint64 close = ticksOf(trend(start + kDaySecs));
    const double reach = kDayReach * double(std::max(open, close));
    const qint64 high = std::max(open, close) + 1 + qint64(uniform(kHighKey, key) * reach);
    const qint64 low = std::max<qint64>(1, std::min(open, close) - 1 - qint64(uniform(kLowKey, key) * reach));
    day.ticks = {open, high, low, close};
    day.range = double(high - low);
    // The high's minute anywhere the gap allows, the low's as well but for
    // the gap around the high's.
    const qint64 highMinute = kAnchorGap + qint64(uniform(kHighMinuteKey, key) * double(kDayMinutes - 2 * kAnchorGap + 1));
    qint64 lowMinute = kAnchorGap + qint64(uniform(kLowMinuteKey, key) * double(kDayMinutes - 4 * kAnchorGap + 2));
    if (lowMinute > highMinute - kAnchorGap)
        lowMinute += 2 * kAnchorGap - 1;
    const bool highFirst = highMinute < lowMinute;
    const double minutes[4] = {0.0, double(highFirst ? highMinute : lowMinute), double(highFirst ? lowMinute : highMinute),
                               double(kDayMinutes)};
    const double prices[4] = {double(open), double(highFirst ? high : low), double(highFirst ? low : high), double(close)};
    for (int i = 0; i < 4; ++i) {
        day.anchorMinute[i] = minutes[i];
        day.anchorPrice[i] = prices[i];
        day.anchorWander[i] = wander(day, minutes[i]);
    }
    return day;
}

double KelvoDemo_PricePath::wander(const Day& day, double minute) const
{
    double offset = 0.0;
    for (int octave = 0; octave < int(sizeof kWander / sizeof kWander[0]); ++octave) {
        const quint64 key = mix(kWanderKey + quint64(octave)) ^ quint64(day.start);
        offset += kWander[octave].share * eased(key, minute / kWander[octave].minutes);
    }
    return offset * day.range;
}

double KelvoDemo_PricePath::priceAt(const Day& day, double minute) const
{
    int i = 0;
    while (i < 2 && minute > day.anchorMinute[i + 1])
        ++i;
    // Straight from anchor to anchor, with the wander pinned to nothing at
    // both.
    const double f = (minute - day.anchorMinute[i]) / (day.anchorMinute[i + 1] - day.anchorMinute[i]);
    const double line = day.anchorPrice[i] + (day.anchorPrice[i + 1] - day.anchorPrice[i]) * f;
    const double bridge = wander(day, minute) - day.anchorWander[i]
        - f * (day.anchorWander[i + 1] - day.anchorWander[i]);
    return qBound(double(day.ticks.low), line + bridge, double(day.ticks.high));
}

KelvoDemo_PricePath::Ticks KelvoDemo_PricePath::piece(const Day& day, qint64 from, qint64 to) const
{
    const qint64 open = qRound64(priceAt(day, double(from - day.start) / double(kMinuteSecs)));
    const qint64 close = qRound64(priceAt(day, double(to - day.start) / double(kMinuteSecs)));
    Ticks ticks = {open, std::max(open, close), std::min(open, close), close};
    if (to - from == kMinuteSecs) {
        const double reach = 1.0 + kMinuteReach * day.range;
        ticks.high = std::min(day.ticks.high, ticks.high + qint64(uniform(kMinuteHighKey, quint64(from)) * reach));
        ticks.low = std::max(day.ticks.low, ticks.low - qint64(uniform(kMinuteLowKey, quint64(from)) * reach));
    }
    return ticks;
}

double KelvoDemo_PricePath::at(qint64 secs) const
{
    const Day day = dayOf(KelvoDemo_BarClock::dayStart(secs));
    return priceAt(day, double(secs - day.start) / double(kMinuteSecs)) * m_tick;
}

KelvoDemo_PricePath::Bar KelvoDemo_PricePath::barOf(qint64 start, const Ticks& ticks, qint64 volume) const
{
    Bar bar;
    bar.start = start;
    bar.open = double(ticks.open) * m_tick;
    bar.high = double(ticks.high) * m_tick;
    bar.low = double(ticks.low) * m_tick;
    bar.close = double(ticks.close) * m_tick;
    bar.volume = volume;
    return bar;
}

KelvoDemo_PricePath::Bar KelvoDemo_PricePath::bar(qint64 from, qint64 to) const
{
    Ticks made = {0, 0, 0, 0};
    bool first = true;
    const auto add = [&](const Ticks& later) {
        if (first) {
            made = later;
            first = false;
            return;
        }
        made.high = std::max(made.high, later.high);
        made.low = std::min(made.low, later.low);
        made.close = later.close;
    };
    for (qint64 start = KelvoDemo_BarClock::dayStart(from); first || start < to; start += kDaySecs) {
        const Day day = dayOf(start);
        if (from <= start && start + kDaySecs <= to) {
            add(day.ticks);
            continue;
        }
        const qint64 end = std::min(to, start + kDaySecs);
        for (qint64 minute = std::max(from, start); first || minute < end; minute += kMinuteSecs)
            add(piece(day, minute, std::min(minute + kMinuteSecs, end)));
    }
    return barOf(from, made, volumeBetween(from, to));
}

QVector<KelvoDemo_PricePath::Bar> KelvoDemo_PricePath::minutes(qint64 start, qint64 to) const
{
    QVector<Bar> minutes;
    const Day day = dayOf(start);
    for (qint64 minute = start; minute < start + kDaySecs && minute <= to; minute += kMinuteSecs) {
        const qint64 end = std::min(minute + kMinuteSecs, to);
        minutes.append(barOf(minute, piece(day, minute, end), volumeBetween(minute, end)));
    }
    return minutes;
}

qint64 KelvoDemo_PricePath::dayVolumeAt(qint64 day, qint64 secs) const
{
    // A straight line at the day's rate, bent at every minute's start but
    // the day's first and last.
    const double rate = kLotsPerSec * double(kMinuteSecs) * (0.5 + uniform(kDayRateKey, quint64(day)));
    const auto atMinute = [&](qint64 minute) {
        const double stray = minute <= 0 || minute >= kDayMinutes
            ? 0.0
            : kMinuteSpread * rate * (2.0 * uniform(kMinuteStrayKey, quint64(day + minute * kMinuteSecs)) - 1.0);
        return rate * double(minute) + stray;
    };
    const qint64 into = qBound<qint64>(0, secs - day, kDaySecs);
    const qint64 minute = into / kMinuteSecs;
    double volume = atMinute(minute);
    if (into % kMinuteSecs)
        volume += (atMinute(minute + 1) - volume) * double(into % kMinuteSecs) / double(kMinuteSecs);
    return qint64(volume);
}

qint64 KelvoDemo_PricePath::volumeBetween(qint64 from, qint64 to) const
{
    qint64 lots = 0;
    for (qint64 day = KelvoDemo_BarClock::dayStart(from); day < to; day += kDaySecs)
        lots += dayVolumeAt(day, to) - dayVolumeAt(day, from);
    return lots;
}
