#pragma once

#include "KelvoAnalyst_GraphInterfaceWire.h"
#include "MarketDataMetaTypes.h"
#include "Tovi_LongLinkInterface.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QVector>

// The long-lived link to the chart-data server. History requests go out
// with sendRequest (KelvoAnalyst_HistoryRequester); its thread assembles the
// series of the replies (KelvoAnalyst_GraphInterfaceWire) and hands each
// whole one to the GUI thread. A series cut off by a lost connection is
// abandoned; a stream out of step drops the connection, and the link
// connects again. When the connection is lost, the data pool forgets its
// pending requests, so the charts ask again.
class KelvoAnalyst_GraphInterface : public Tovi_LongLinkInterface
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_GraphInterface(QObject* parent = nullptr);
    ~KelvoAnalyst_GraphInterface() override;

    void onReceive(QByteArray& buffer) override;
    void onLoopStart() override;

signals:
    // One whole series; the link never changes it once it is handed on.
    void signal_GraphData(QSharedPointer<tGraphData> series);

public slots:
    // In the GUI thread: state 0 (the connection is gone) puts every
    // pending history request back to "none".
    void slot_NetStateChanged(int state);

private:
    KelvoAnalyst_GraphInterfaceWire m_wire;
    QVector<QSharedPointer<tGraphData>> m_series;
};
