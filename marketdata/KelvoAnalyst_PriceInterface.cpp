#include "KelvoAnalyst_PriceInterface.h"

#include <QDebug>

KelvoAnalyst_PriceInterface::KelvoAnalyst_PriceInterface(QObject* parent)
    : Tovi_LongLinkInterface(parent)
{
    registerMarketDataMetaTypes();
    // Quotes must keep coming: a lost connection, or one dropped for a stream
    // out of step, is made again.
    setNeedReconnect(true);
}

KelvoAnalyst_PriceInterface::~KelvoAnalyst_PriceInterface()
{
    // The loop ends while the parser still exists.
    stop();
    wait();
}

void KelvoAnalyst_PriceInterface::onReceive(QByteArray& buffer)
{
    const auto outcome = m_wire.parse(buffer, &m_packets);
    for (const QSharedPointer<QByteArray>& packet : qAsConst(m_packets))
        emit signal_PriceData(packet);
    m_packets.clear();
    if (outcome == KelvoAnalyst_PriceInterfaceWire::OutOfStep) {
        qDebug() << "KelvoAnalyst_PriceInterface::onReceive stream out of step, connection dropped";
        setErrorFlag(1);
    }
}

void KelvoAnalyst_PriceInterface::onLoopStart()
{
    m_wire.reset();
}
