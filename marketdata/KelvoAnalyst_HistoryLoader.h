#pragma once

#include "tBar.h"

#include <QDateTime>
#include <QSharedPointer>
#include <QVector>

class KelvoAnalyst_GraphInterface;
class tMerp;

// Loads bar histories into commodities. A chart asks for the history of a
// period again and again; a request goes out on the chart-data link only
// when none is pending and the last reply was not empty, tracked per period
// in the commodity's dataStates (tMerp::HistoryState). A reply is merged
// into the period's history, oldest bar first. GUI thread only.
class KelvoAnalyst_HistoryLoader
{
public:
    // Normalises the bars' times to their period's bar starts and joins them
    // with the held history: held bars at or before the last arriving one
    // are replaced, later ones kept. `centreNow` is the centre's clock as the
    // history came: a week or month history that ends the held one holds the
    // volume of its days before the trading day of that time, the quotes
    // bring the rest. False, changing nothing, for no commodity or a period
    // outside the ten. The data pool's applyGraphData runs it and signals
    // the change.
    static bool mergeHistory(tMerp* merp, int period, QVector<QSharedPointer<tBar>> bars, const QDateTime& centreNow);

    // The script's request for a period's history.
    static bool tryGetData(tMerp* merp, int period, KelvoAnalyst_GraphInterface* chartLink);
    // Sends the request for the period's latest bars, or for the 300 before
    // the oldest held one once the history is loaded; true when it went out.
    // Nothing goes out while the link is missing or not connected.
    static bool requestHistory(tMerp* merp, int period, KelvoAnalyst_GraphInterface* chartLink);
};
