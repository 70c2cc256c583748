#pragma once

#include "KelvoAnalyst_GraphInterfaceWire.h"
#include "KelvoAnalyst_MarketLink.h"

#include <QSharedPointer>

using KelvoAnalyst_GraphLink = KelvoAnalyst_MarketLink<KelvoAnalyst_GraphInterfaceWire, QSharedPointer<tGraphData>>;

// The long-lived link to the chart-data server. History requests go out
// with sendRequest (KelvoAnalyst_HistoryLoader); its thread assembles the
// series of the replies (KelvoAnalyst_GraphInterfaceWire) and hands each
// whole one to the GUI thread. A series cut off by a lost connection is
// abandoned.
class KelvoAnalyst_GraphInterface : public KelvoAnalyst_GraphLink
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_GraphInterface(QObject* parent = nullptr);

signals:
    // One whole series; the link never changes it once it is handed on.
    void signal_GraphData(QSharedPointer<tGraphData> series);

protected:
    void deliver(const QSharedPointer<tGraphData>& series) override;
};
