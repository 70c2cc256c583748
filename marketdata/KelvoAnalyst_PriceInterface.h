#pragma once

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
class KelvoAnalyst_PriceInterface : public KelvoAnalyst_PriceLink
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_PriceInterface(QObject* parent = nullptr);

signals:
    // One quote packet; receivers share it, the last one frees it.
    void signal_PriceData(QSharedPointer<QByteArray> packet);

protected:
    void deliver(const QSharedPointer<QByteArray>& packet) override;
};
