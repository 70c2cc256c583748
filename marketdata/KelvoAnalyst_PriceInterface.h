#pragma once

#include "KelvoAnalyst_PriceInterfaceWire.h"
#include "MarketDataMetaTypes.h"
#include "Tovi_LongLinkInterface.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QVector>

// The long-lived link to the quote server. Its thread cuts the received
// bytes into frames and hands every quote of a commodity the server named on
// this connection to the GUI thread as one packet
// (KelvoAnalyst_PriceInterfaceWire). The market subscription goes out as the
// first message of every connection; codes learnt on one connection are
// never used on the next. A stream out of step drops the connection, and the
// link connects again.
class KelvoAnalyst_PriceInterface : public Tovi_LongLinkInterface
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_PriceInterface(QObject* parent = nullptr);
    ~KelvoAnalyst_PriceInterface() override;

    void onReceive(QByteArray& buffer) override;
    void onLoopStart() override;

signals:
    // One quote packet; receivers share it, the last one frees it.
    void signal_PriceData(QSharedPointer<QByteArray> packet);

private:
    KelvoAnalyst_PriceInterfaceWire m_wire;
    // Reused from read to read, so a read costs no allocation of its own.
    QVector<QSharedPointer<QByteArray>> m_packets;
};
