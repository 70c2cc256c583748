#include "KelvoAnalyst_PriceInterface.h"

KelvoAnalyst_PriceInterface::KelvoAnalyst_PriceInterface(QObject* parent)
    : KelvoAnalyst_PriceLink(parent)
{
}

void KelvoAnalyst_PriceInterface::deliver(const QSharedPointer<QByteArray>& packet)
{
    emit signal_PriceData(packet);
}
