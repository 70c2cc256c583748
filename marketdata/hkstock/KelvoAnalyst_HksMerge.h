#pragma once

#include "tBar.h"

#include <QByteArray>
#include <QMap>
#include <QSharedPointer>
#include <QVector>

class ITradeInf;
class KelvoAnalyst_DataPool;
class tMerp;
struct tGraphData;
struct tHKSMerpItem;

// The GUI-thread side of the HK-stock path: quote packets become quote
// records, chart series become the bar histories of all ten periods,
// derived from the time-sharing points, the day bars and the minute bars;
// the commodity's HK-stock item moves from request to result. GUI thread
// only.
class KelvoAnalyst_HksMerge
{
public:
    using Bars = QVector<QSharedPointer<tBar>>;

    // One step of a derivation table: the bars of `source` (-1: the
    // incoming series) folded into the bars of `target`.
    struct Step
    {
        int source;
        int target;
        bool tradingDay;
    };
    static const Step kTimeSharingTable[10];
    static const Step kDayTable[3];
    static const Step kMinuteTable[6];

    // Applies the records of a quote packet of the quote link to their
    // commodities; a snapshot block's subscription set marks the ids that
    // had no record. `trade` (null: none) gets each record's four-entry
    // price list.
    static void applyPricePacket(KelvoAnalyst_DataPool& pool, const QByteArray& packet, ITradeInf* trade);
    // One record of kind 2 (snapshot), 3 (depth) or 4 (trade).
    static void applyQuote(KelvoAnalyst_DataPool& pool, tMerp* merp, const uchar* record, int kind,
                           ITradeInf* trade);
    // Merges a series that answers one of the item's requests (period 9, 6
    // or 0) into the histories; the charts are told to repaint whatever
    // happened.
    static void mergeGraphData(KelvoAnalyst_DataPool& pool, tMerp* merp, tGraphData& series);
    // Fills `out` from `bars` by a derivation table.
    static void derivePeriods(const tMerp* merp, const Bars& bars, QMap<int, Bars>& out, const Step* table,
                              int steps);

    // After a failed day database: the item's day requests wait, longer
    // after each failure in a row; other commodities' requests go on.
    static void pauseRequests(tHKSMerpItem* item, const char* line);
    // True while the item waits; the charts are then asked to repaint (and
    // so to ask again) no later than when the wait ends.
    static bool requestsPaused(const tHKSMerpItem& item);

    // The time of the commodity's last quote, or the price clock's now when
    // it has none; with startOfDay the start of the trading day holding it.
    static QDateTime merpCurrentTime(const KelvoAnalyst_DataPool& pool, const tMerp* merp, bool startOfDay);
};
