#include "tTickSeries.h"

#include "BarPeriods.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "LocalTimeCache.h"
#include "MarketConversions.h"
#include "tMerpQuote.h"

namespace {

// A series that grows past this keeps one point less than it.
constexpr int kMaxPoints = 100;
constexpr qint64 kMsPerSecond = 1000;
constexpr qint64 kSecondsPerDay = 86400;
constexpr qint64 kJulianDayOf1970 = 2440588;

qint64 floorDiv(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

qint64 wholeSecond(const QDateTime& time)
{
    return floorDiv(time.toMSecsSinceEpoch(), kMsPerSecond);
}

// The wall-clock second of a local time since local 1970-01-01, read without
// the time-zone code.
qint64 wallSecond(const QDateTime& local)
{
    return (local.date().toJulianDay() - kJulianDayOf1970) * kSecondsPerDay
        + local.time().msecsSinceStartOfDay() / kMsPerSecond;
}

// Whether Qt takes a wall-clock second to its instant through the C
// library, as for every time it makes from one: a day inside the instants
// LocalTimeCache builds.
bool plainWallSecond(qint64 second)
{
    return second >= LocalTimeCache::kFirstMSecs / kMsPerSecond + kSecondsPerDay
        && second < LocalTimeCache::kEndMSecs / kMsPerSecond - kSecondsPerDay;
}

// The time of a point at `later` (`msecs` since the epoch, when known) that
// follows one at `earlier`: 1 ms past `earlier` when both fall in one second
// since the epoch, else `later`. UTC offsets and their changes are whole
// seconds, so local times in different wall-clock seconds lie in different
// seconds, and two in one wall-clock second with one daylight flag lie in
// one; this needs no time-zone lookup.
QDateTime steppedPast(const QDateTime& earlier, const QDateTime& later, const qint64* msecs)
{
    if (earlier.timeSpec() == Qt::LocalTime && later.timeSpec() == Qt::LocalTime && later.isValid()) {
        const qint64 earlierSecond = wallSecond(earlier);
        const qint64 laterSecond = wallSecond(later);
        if (plainWallSecond(earlierSecond) && plainWallSecond(laterSecond)) {
            if (earlierSecond != laterSecond)
                return later;
            if (msecs && earlier.isDaylightTime() == later.isDaylightTime())
                return localDateTime(floorDiv(*msecs, kMsPerSecond) * kMsPerSecond + earlier.time().msec() + 1);
        }
    }
    return wholeSecond(later) == wholeSecond(earlier) ? earlier.addMSecs(1) : later;
}

} // namespace

void tTickSeries::addQuote(const quint32* words)
{
    const QuoteTime time = quoteTime(words);
    if (time.valid)
        addQuote(words, time);
}

void tTickSeries::addQuote(const quint32* words, const QuoteTime& time)
{
    addPoint(time.local, &time.msecs, double(tMerpQuote::floatOf(words[tMerpQuote::LastPriceWord])),
             double(qint32(words[tMerpQuote::VolumeWord])));

    if (items.size() > kMaxPoints)
        items.remove(0, items.size() - (kMaxPoints - 1));
}

void tTickSeries::addPoint(const QDateTime& t, double price, double volume)
{
    addPoint(t, nullptr, price, volume);
}

void tTickSeries::addPoint(const QDateTime& t, const qint64* msecs, double price, double volume)
{
    // A new trading day starts a new series.
    if (!items.isEmpty() && KelvoAnalyst_ConfigHelper::flagSet(F_CLEAR_YESTERTAY_HISTORY)
        && barStartTime(owner, items.last()->time, BarPeriod::Day, true) != barStartTime(owner, t, BarPeriod::Day, true))
        items.clear();

    // The series holds on to the point while it is read.
    const tFBFJItem* prev = items.isEmpty() ? nullptr : items.last().data();
    const QDateTime prevTime = prev ? prev->time : QDateTime();
    const double prevPrice = prev ? prev->price : price;
    if (prev && prev->volume == volume && KelvoAnalyst_ConfigHelper::flagSet(F_NOHISTRORY_OF_NOTRANSNUMCHANGE))
        return;

    if (mode == EveryQuote || !prev || prev->price != price) {
        auto point = QSharedPointer<tFBFJItem>::create();
        point->change = price - prevPrice;
        items.append(std::move(point));
    }
    tFBFJItem& last = *items.last();
    last.time = prevTime.isValid() ? steppedPast(prevTime, t, msecs) : t;
    last.price = price;
    last.volume = volume;
}
