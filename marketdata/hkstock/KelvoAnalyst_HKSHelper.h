#pragma once

#include "Singleton.h"

#include <QObject>
#include <QSharedPointer>

class KelvoAnalyst_DataPool;
class KelvoAnalyst_GraphInterface;
class KelvoAnalyst_HKSGraphCommander;
class tMerp;
struct tFBFJData;

// The process-wide object of the HK-stock path (F_USE_HKSTOCK_INTERFACE):
// made at start, it readies the chart-data cache folder (dropping the
// day's caches of an earlier run); it follows the links' states and holds
// the GUI side of the chart requests: what a chart asks for becomes a
// request record of the chart-data link's commander, and a commodity that
// no chart shows any more is released. GUI thread only.
class KelvoAnalyst_HKSHelper : public QObject, public Singleton<KelvoAnalyst_HKSHelper>
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_HKSHelper(QObject* parent = nullptr);
    ~KelvoAnalyst_HKSHelper() override;

    // The chart's request for a period: time-sharing points first, then the
    // day bars, then the minute bars of earlier days, one request at a time
    // while the item is idle, the chart-data link connected and the
    // commodity quoted. True when a record was queued.
    static bool tryGetData(KelvoAnalyst_DataPool& pool, tMerp* merp, int period);
    // The day's ticks, once: 1 when a request was queued, else 0.
    static int tryGetFBFJ(KelvoAnalyst_DataPool& pool, tMerp* merp);
    // A tick packet of the chart-data link for the commodity.
    static void deliverTicks(KelvoAnalyst_DataPool& pool, tMerp* merp, const tFBFJData& packet);
    // Keeps the day's time-sharing points and ticks in the caches, then
    // drops the commodity's data and requests.
    static void release(KelvoAnalyst_DataPool& pool, tMerp* merp);

public slots:
    // The quote link connected (1): every commodity is released.
    void slot_PriceNetStateChange(int state);
    // The chart-data link is gone or not connected: requests outstanding
    // will not be answered.
    void slot_GraphNetStateChange();

private:
    static KelvoAnalyst_HKSGraphCommander* connectedCommander();
};
