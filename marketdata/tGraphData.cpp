/*
 * Builds an empty series named by market and code or by commodity id.
 */
#include "tGraphData.h"

tGraphData::tGraphData(quint16 market, const QString& code, int period)
    : market(market)
    , code(code)
    , period(period)
{
}

tGraphData::tGraphData(int mapID, int period)
    : mapID(mapID)
    , period(period)
{
}
