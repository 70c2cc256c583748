#pragma once

#include "tBar.h"
#include "tFBFJData.h"
#include "tGraphData.h"

#include <QByteArray>
#include <QSet>
#include <QSharedPointer>
#include <QVector>

// What the HK-stock reply decoder (decodeHksReply) takes from and hands to
// the link it decodes for: the request side's pending data and queues, and
// the link's signals. The links implement it over their commanders; tests
// implement it over plain lists. Everything is called in the decoding
// link's thread.
class KelvoAnalyst_HksReplySink
{
public:
    using Bars = QVector<QSharedPointer<tBar>>;
    using Items = QVector<QSharedPointer<tFBFJItem>>;
    enum BarTable { TimeSharingBars, DayBars };

    // Chart-data link. Takes (and forgets) what was read from the caches for
    // the commodity before its request went out; false when nothing waits.
    virtual bool takePendingBars(BarTable table, int mapID, Bars* bars) = 0;
    virtual bool takePendingTicks(int mapID, Items* ticks, Items* priceSteps) = 0;
    // The session number of the oldest request still waiting for its reply;
    // -1 when none waits.
    virtual int popSessionNum() = 0;

    // Quote link: the oldest subscription set still waiting for its reply;
    // empty when none waits.
    virtual QSet<int> popSubscriptionSet() = 0;

    virtual void priceData(QSharedPointer<QByteArray> packet) = 0;
    virtual void graphData(QSharedPointer<tGraphData> series) = 0;
    virtual void fbfjData(QSharedPointer<tFBFJData> packet) = 0;

protected:
    ~KelvoAnalyst_HksReplySink() = default;
};
