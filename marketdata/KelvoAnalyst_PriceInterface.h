#pragma once

#include "KelvoAnalyst_HksReplySink.h"
#include "KelvoAnalyst_MarketLink.h"
#include "KelvoAnalyst_PriceInterfaceWire.h"

#include <QByteArray>
#include <QSharedPointer>

using KelvoAnalyst_PriceLink = KelvoAnalyst_MarketLink<KelvoAnalyst_PriceInterfaceWire, QSharedPointer<QByteArray>>;

// The long-lived link to the quote server. Its thread cuts the received
// bytes into frames and hands every quote of a commodity the server named on
// this connection to the GUI thread as one packet
// (KelvoAnalyst_PriceInterfaceWire). The market subscription goes out as the
// first message of every connection; codes learnt on one connection are
// never used on the next.
//
// On the HK-stock path (the HK-stock helper exists) the link subscribes to
// the commodities that charts show (KelvoAnalyst_HKSPriceAndGraphInterfaceHelper)
// and its quote blocks become the packets.
class KelvoAnalyst_HKSPriceCommander;

class KelvoAnalyst_PriceInterface : public KelvoAnalyst_PriceLink, private KelvoAnalyst_HksReplySink
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_PriceInterface(QObject* parent = nullptr);
    ~KelvoAnalyst_PriceInterface() override;

    KelvoAnalyst_HKSPriceCommander* hksCommander() const { return m_hksCommander; }

signals:
    // One quote packet; receivers share it, the last one frees it.
    void signal_PriceData(QSharedPointer<QByteArray> packet);

protected:
    void deliver(const QSharedPointer<QByteArray>& packet) override;

private:
    // The decoder's side on this link: subscription sets and quote packets.
    bool takePendingBars(BarTable, int, Bars*) override { return false; }
    bool takePendingTicks(int, Items*, Items*) override { return false; }
    int popSessionNum() override { return -1; }
    QSet<int> popSubscriptionSet() override;
    void priceData(QSharedPointer<QByteArray> packet) override;
    void graphData(QSharedPointer<tGraphData>) override {}
    void fbfjData(QSharedPointer<tFBFJData>) override {}

    KelvoAnalyst_HKSPriceCommander* m_hksCommander = nullptr;
};
