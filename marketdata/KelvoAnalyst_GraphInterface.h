#pragma once

#include "KelvoAnalyst_GraphInterfaceWire.h"
#include "KelvoAnalyst_HksReplySink.h"
#include "KelvoAnalyst_MarketLink.h"

#include <QSharedPointer>

using KelvoAnalyst_GraphLink = KelvoAnalyst_MarketLink<KelvoAnalyst_GraphInterfaceWire, QSharedPointer<tGraphData>>;

// The long-lived link to the chart-data server. History requests go out
// with sendRequest (KelvoAnalyst_HistoryLoader); its thread assembles the
// series of the replies (KelvoAnalyst_GraphInterfaceWire) and hands each
// whole one to the GUI thread. A series cut off by a lost connection is
// abandoned.
//
// On the HK-stock path (the HK-stock helper exists) its requests come from
// its commander (KelvoAnalyst_HKSGraphCommander), and tick and bar blocks,
// joined with what the commander read from the caches, become tick packets
// and series.
class KelvoAnalyst_HKSGraphCommander;

class KelvoAnalyst_GraphInterface : public KelvoAnalyst_GraphLink, private KelvoAnalyst_HksReplySink
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_GraphInterface(QObject* parent = nullptr);
    ~KelvoAnalyst_GraphInterface() override;

    KelvoAnalyst_HKSGraphCommander* hksCommander() const { return m_hksCommander; }
    // The chart-database address of the login; set before the start.
    void setDbUrl(const QString& dbUrl);

signals:
    // One whole series; the link never changes it once it is handed on.
    void signal_GraphData(QSharedPointer<tGraphData> series);
    // HK-stock path: one tick packet.
    void signal_FBFJData(QSharedPointer<tFBFJData> packet);

protected:
    void deliver(const QSharedPointer<tGraphData>& series) override;

private:
    // The decoder's side on this link: the commander's tables and queue,
    // and the signals.
    bool takePendingBars(BarTable table, int mapID, Bars* bars) override;
    bool takePendingTicks(int mapID, Items* ticks, Items* priceSteps) override;
    int popSessionNum() override;
    QSet<int> popSubscriptionSet() override { return QSet<int>(); }
    void priceData(QSharedPointer<QByteArray>) override {}
    void graphData(QSharedPointer<tGraphData> series) override;
    void fbfjData(QSharedPointer<tFBFJData> packet) override;

    KelvoAnalyst_HKSGraphCommander* m_hksCommander = nullptr;
};
