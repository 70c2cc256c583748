#include "KelvoAnalyst_HistoryLoader.h"

#include "BarPeriods.h"
#include "KelvoAnalyst_GraphInterface.h"
#include "KelvoAnalyst_GraphInterfaceWire.h"
#include "tMerp.h"

#include <algorithm>

namespace {

bool validPeriod(int period)
{
    return period >= 0 && period < kBarPeriodCount;
}

} // namespace

bool KelvoAnalyst_HistoryLoader::mergeHistory(tMerp* merp, int period, QVector<QSharedPointer<tBar>> bars,
                                              const QDateTime& centreNow)
{
    // A period the server made up has no history to go to.
    if (!merp || !validPeriod(period))
        return false;
    for (const QSharedPointer<tBar>& bar : qAsConst(bars)) {
        // Server bars mostly stand at their starts already: a local time
        // that does is kept, and making one again is spared.
        QDateTime& time = bar->time;
        if (time.isValid() && time.timeSpec() == Qt::LocalTime) {
            const qint64 wall = wallClockMSecs(time);
            const qint64 start = barStartWall(*merp, wall, period, false);
            if (start != wall)
                time = barStartAt(period, start);
        } else {
            time = barStartTime(merp, time, period, false);
        }
    }

    if (bars.isEmpty()) {
        merp->dataStates[period] = tMerp::HistoryExhausted;
        return true;
    }
    merp->dataStates[period] = tMerp::HistoryLoaded;
    bool endsTheHistory = true;
    const auto held = merp->histories.find(period);
    if (held == merp->histories.end()) {
        merp->histories.insert(period, bars);
    } else {
        const QDateTime lastArriving = bars.last()->time;
        const auto later = std::find_if(held->cbegin(), held->cend(),
                                        [&](const QSharedPointer<tBar>& bar) { return bar->time > lastArriving; });
        endsTheHistory = later == held->cend();
        std::copy(later, held->cend(), std::back_inserter(bars));
        // Assigned in place: script iterators know the history by its
        // address.
        *held = bars;
    }
    // The centre's running week or month bar holds its days before the
    // centre's day, whatever day the last quote was of.
    if (endsTheHistory && (period == BarPeriod::Week || period == BarPeriod::Month) && centreNow.isValid())
        merp->runningDaysFromWall[period - BarPeriod::Week]
            = barStartWall(*merp, wallClockMSecs(centreNow), BarPeriod::Day, true);
    return true;
}

bool KelvoAnalyst_HistoryLoader::tryGetData(tMerp* merp, int period, KelvoAnalyst_GraphInterface* chartLink)
{
    return merp && requestHistory(merp, period, chartLink);
}

bool KelvoAnalyst_HistoryLoader::requestHistory(tMerp* merp, int period, KelvoAnalyst_GraphInterface* chartLink)
{
    if (!validPeriod(period) || !chartLink || !chartLink->isConnected())
        return false;
    int& state = merp->dataStates[period];
    if (state == tMerp::HistoryPending || state == tMerp::HistoryExhausted)
        return false;

    QDateTime oldest;
    if (state == tMerp::HistoryLoaded) {
        const QVector<QSharedPointer<tBar>> history = merp->histories.value(period);
        if (!history.isEmpty())
            oldest = history.first()->time;
    }
    // A request the link could not take is not pending: the next ask sends
    // it again.
    if (!chartLink->sendRequest(
            KelvoAnalyst_GraphInterfaceWire::historyRequest(merp->marketId, merp->code, period, oldest)))
        return false;
    state = tMerp::HistoryPending;
    return true;
}
