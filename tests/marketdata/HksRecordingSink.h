/*
 * Stands in for the link behind the decoder, so that decoding can be tested without a connection.
 * A test first fills the pending maps and the queues; the decoder then takes from them through the
 * overrides and delivers its results to the three data methods. Each result is kept twice, as the
 * object itself and as a line in events, whose single order shows how the different kinds of
 * output were interleaved.
 */
#pragma once

#include "KelvoAnalyst_HksReplySink.h"

#include <QList>
#include <QMap>
#include <QStringList>

// The decoder's link side over plain lists: pending data set by the test,
// session numbers and subscription sets queued in order, and every output
// kept (also as a line of text, so runs can be compared).
class HksRecordingSink : public KelvoAnalyst_HksReplySink
{
public:
    // Taking removes the entry, so a second call for the same mapID gives false unless the test
    // sets it again. On false, *bars is left as it was.
    bool takePendingBars(BarTable table, int mapID, Bars* bars) override
    {
        // Every table other than TimeSharingBars is looked up in dayBars.
        QMap<int, Bars>& pending = table == TimeSharingBars ? fsBars : dayBars;
        if (!pending.contains(mapID))
            return false;
        *bars = pending.take(mapID);
        return true;
    }
    // Ticks alone decide: without ticks the price steps stay pending, and with ticks but no steps
    // *priceSteps becomes empty.
    bool takePendingTicks(int mapID, Items* ticks, Items* priceSteps) override
    {
        if (!pendingTicks.contains(mapID))
            return false;
        *ticks = pendingTicks.take(mapID);
        *priceSteps = pendingSteps.take(mapID);
        return true;
    }
    // An exhausted queue gives -1 here, and an empty set below, rather than failing.
    int popSessionNum() override { return sessions.isEmpty() ? -1 : sessions.takeFirst(); }
    QSet<int> popSubscriptionSet() override { return sets.isEmpty() ? QSet<int>() : sets.takeFirst(); }

    void priceData(QSharedPointer<QByteArray> packet) override
    {
        // Keeps the shared packet, not a copy; the hex line below preserves the bytes as they were
        // on arrival.
        packets.append(packet);
        events << QStringLiteral("price %1").arg(QString::fromLatin1(packet->toHex()));
    }
    void graphData(QSharedPointer<tGraphData> data) override
    {
        series.append(data);
        QStringList bars;
        // Prices are written as open/close/high/low, not in the usual high-before-close order.
        for (const auto& bar : qAsConst(data->bars))
            bars << QStringLiteral("%1 %2/%3/%4/%5 v%6 a%7")
                        .arg(bar->time.toSecsSinceEpoch())
                        .arg(bar->open)
                        .arg(bar->close)
                        .arg(bar->high)
                        .arg(bar->low)
                        .arg(bar->volume)
                        .arg(bar->amount());
        events << QStringLiteral("series id%1 p%2 s%3 [%4]")
                      .arg(data->mapID)
                      .arg(data->period)
                      .arg(data->sessionNum)
                      .arg(bars.join(QStringLiteral("; ")));
    }
    void fbfjData(QSharedPointer<tFBFJData> packet) override
    {
        ticks.append(packet);
        events << QStringLiteral("ticks id%1 s%2 %3 %4")
                      .arg(packet->mapID)
                      .arg(packet->sessionNum)
                      .arg(describe(packet->ticks), describe(packet->priceSteps));
    }

    // Price, seconds since the epoch, volume and change: 5 at second 60 with volume 3 and change 1
    // gives "[5@60v3c1]". No items give "[]".
    static QString describe(const Items& items)
    {
        QStringList texts;
        for (const auto& item : items)
            texts << QStringLiteral("%1@%2v%3c%4")
                         .arg(item->price)
                         .arg(item->time.toSecsSinceEpoch())
                         .arg(item->volume)
                         .arg(item->change);
        return QLatin1Char('[') + texts.join(QLatin1Char(' ')) + QLatin1Char(']');
    }

    QMap<int, Bars> fsBars;
    QMap<int, Bars> dayBars;
    QMap<int, Items> pendingTicks;
    QMap<int, Items> pendingSteps;
    QList<int> sessions;
    QList<QSet<int>> sets;

    QList<QSharedPointer<QByteArray>> packets;
    QList<QSharedPointer<tGraphData>> series;
    QList<QSharedPointer<tFBFJData>> ticks;
    QStringList events;
};
