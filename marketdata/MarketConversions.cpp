#include "MarketConversions.h"

#include "BarPeriods.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "LocalTimeCache.h"
#include "tMarket.h"
#include "tMerp.h"

namespace {

const qint64 kServerAheadOfUtcMs = 28800000;
// 9999-12-31 23:59:59 UTC: times beyond it either side of the epoch are
// refused before any arithmetic on them.
const qint64 kMostSecs = 253402300799;
const qint64 kMostMSecs = kMostSecs * 1000 + 999;

// Milliseconds since the epoch of server seconds, wrapping as 64-bit
// arithmetic does: the seconds come from the wire.
qint64 serverSecsToMSecs(qint64 seconds)
{
    return qint64(quint64(seconds) * 1000u - quint64(kServerAheadOfUtcMs));
}

// Quote times and the clock each keep their own cache, so neither pushes
// the other's values out. Quote and history times repeat across
// commodities: many are kept.
constexpr int kQuoteTimesKept = 4096;

LocalTimeCache& quoteTimes()
{
    thread_local LocalTimeCache cache(kQuoteTimesKept);
    return cache;
}

} // namespace

double scalePrice(double value, const tMarket& market, const tMerp& merp)
{
    if (merp.unit != 0)
        return merp.unitMultiplies ? value * merp.unit : value / merp.unit;
    if (market.unit != 0)
        return market.unitMultiplies ? value * market.unit : value / market.unit;
    return value;
}

QDateTime serverSecsToDateTime(qint64 seconds)
{
    return localDateTime(serverSecsToMSecs(seconds));
}

QDateTime localDateTime(qint64 msecs)
{
    return quoteTimes().dateTime(msecs);
}

QDateTime currentLocalDateTime()
{
    thread_local LocalTimeCache clock;
    return clock.dateTime(QDateTime::currentMSecsSinceEpoch());
}

QuoteTime quoteTime(const quint32* words)
{
    const qint64 stamp = tMerpQuote::timeStamp(words);
    const bool inMSecs = KelvoAnalyst_ConfigHelper::flagSet(F_USE_HKSTOCK_INTERFACE);
    const qint64 most = inMSecs ? kMostMSecs : kMostSecs;
    if (stamp > most || stamp < -most)
        return {0, QDateTime(), 0, false};
    const qint64 msecs = inMSecs ? stamp : serverSecsToMSecs(stamp);
    QuoteTime time{msecs, localDateTime(msecs), 0, true};
    // The cache's offset gives the wall clock without reading the date-time
    // back; outside its instants the date-time is read.
    if (!quoteTimes().wallMSecs(msecs, &time.wall) && time.local.isValid())
        time.wall = wallClockMSecs(time.local);
    return time;
}
