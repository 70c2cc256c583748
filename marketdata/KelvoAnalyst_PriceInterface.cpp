#include "KelvoAnalyst_PriceInterface.h"

#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_HKSHelper.h"
#include "KelvoAnalyst_HKSPriceCommander.h"

KelvoAnalyst_PriceInterface::KelvoAnalyst_PriceInterface(QObject* parent)
    : KelvoAnalyst_PriceLink(parent)
{
    if (KelvoAnalyst_HKSHelper* hks = KelvoAnalyst_HKSHelper::instance()) {
        // Every commodity is released before the new connection's
        // subscription pass (the helper's own connection comes later).
        connect(this, &Tovi_LongLinkInterface::signal_NetStateChanged, hks,
                &KelvoAnalyst_HKSHelper::slot_PriceNetStateChange);
        m_hksCommander = new KelvoAnalyst_HKSPriceCommander(this);
        setCommander(m_hksCommander);
        useHksBlocks(new KelvoAnalyst_HKSPriceAndGraphInterfaceHelper(this, m_hksCommander), HksLink::Quote, this);
    }
}

KelvoAnalyst_PriceInterface::~KelvoAnalyst_PriceInterface()
{
    // The thread reaches the commander and this object's decoder side.
    stop();
    wait();
}

void KelvoAnalyst_PriceInterface::deliver(const QSharedPointer<QByteArray>& packet)
{
    emit signal_PriceData(packet);
}

QSet<int> KelvoAnalyst_PriceInterface::popSubscriptionSet()
{
    return m_hksCommander ? m_hksCommander->popSet() : QSet<int>();
}

void KelvoAnalyst_PriceInterface::priceData(QSharedPointer<QByteArray> packet)
{
    emit signal_PriceData(packet);
}
