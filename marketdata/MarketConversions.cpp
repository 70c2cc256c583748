#include "MarketConversions.h"

#include "tMarket.h"
#include "tMerp.h"

namespace {
const qint64 kServerAheadOfUtcMs = 28800000;
}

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
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 - kServerAheadOfUtcMs);
}
