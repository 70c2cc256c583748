#pragma once

#include "Singleton.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QTimer>

class KelvoAnalyst_DataPool;
class KelvoAnalyst_GraphInterface;
class KelvoAnalyst_HKSGraphCommander;
class tMerp;
struct tFBFJData;
struct tGraphData;

// The process-wide object of the HK-stock path (F_USE_HKSTOCK_INTERFACE):
// made at start, it readies the chart-data cache folder (dropping the
// day's caches of an earlier run); it follows the links' states and holds
// the GUI side of the chart requests: what a chart asks for becomes a
// request record of the chart-data link's commander, and a commodity that
// no chart shows any more is released. A minute day that could not be had
// is asked again on the helper's own schedule, whether a chart asks for
// more or not. GUI thread only.
class KelvoAnalyst_HKSHelper : public QObject, public Singleton<KelvoAnalyst_HKSHelper>
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_HKSHelper(QObject* parent = nullptr);
    ~KelvoAnalyst_HKSHelper() override;

    // The chart's request for a period: time-sharing points first, then the
    // day bars, then the minute bars (the missing days that are due, else
    // the walk's next earlier days), one request at a time while the item
    // is idle, the chart-data link connected and the commodity quoted.
    // True when a record was queued.
    static bool tryGetData(KelvoAnalyst_DataPool& pool, tMerp* merp, int period);
    // A series of the chart-data link merged into its commodity; the
    // retries follow what it brought.
    static void mergeGraphData(KelvoAnalyst_DataPool& pool, tMerp* merp, tGraphData& series);
    // The day's ticks, once: 1 when a request was queued, else 0.
    static int tryGetFBFJ(KelvoAnalyst_DataPool& pool, tMerp* merp);
    // A tick packet of the chart-data link for the commodity.
    static void deliverTicks(KelvoAnalyst_DataPool& pool, tMerp* merp, const tFBFJData& packet);
    // Keeps the day's time-sharing points and ticks in the caches, then
    // drops the commodity's data and requests.
    static void release(KelvoAnalyst_DataPool& pool, tMerp* merp);

    // Sets the retry timer to the next missing minute day due of a
    // commodity that can ask now (idle, quoted, its day bars in, the
    // chart-data link connected); a commodity busy asks once its answer is
    // merged.
    void scheduleRetries();
    const QTimer& retryTimer() const { return m_retryTimer; }

public slots:
    // The quote link connected (1): every commodity is released.
    void slot_PriceNetStateChange(int state);
    // The chart-data link is gone or not connected: requests outstanding
    // will not be answered. Connected: the retries due go out.
    void slot_GraphNetStateChange();

private:
    static KelvoAnalyst_HKSGraphCommander* connectedCommander();
    static bool canRetry(const tMerp* merp);
    // `walkFrom`: the earliest day of a walk step; invalid for a retry.
    static void queueMinutes(tMerp* merp, KelvoAnalyst_HKSGraphCommander* commander, const QList<QDateTime>& days,
                             const QDateTime& walkFrom);
    static void retriesChanged();
    // Asks for the missing days due of every commodity that can ask.
    void runDueRetries();

    QTimer m_retryTimer;
};
