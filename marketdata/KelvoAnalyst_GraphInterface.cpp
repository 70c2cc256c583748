/*
 * Sets the chart link up for one of two paths, chosen once in the constructor by whether the
 * HK-stock helper exists. With the helper, a commander feeds the link, and the block decoder asks
 * this object for pending bars, ticks and session numbers, which it passes on to the commander.
 * Without it m_hksCommander stays null and those calls report nothing. On both paths a finished
 * series leaves through signal_GraphData.
 */
#include "KelvoAnalyst_GraphInterface.h"

#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_HKSGraphCommander.h"
#include "KelvoAnalyst_HKSHelper.h"
#include "KelvoAnalyst_ServerTimeSyncPrice.h"

KelvoAnalyst_GraphInterface::KelvoAnalyst_GraphInterface(QObject* parent)
    : KelvoAnalyst_GraphLink(parent)
{
    // The helper has to exist before this link is constructed; one created later does not switch
    // the link over.
    if (KelvoAnalyst_HKSHelper* hks = KelvoAnalyst_HKSHelper::instance()) {
        connect(this, &Tovi_LongLinkInterface::signal_NetStateChanged, hks,
                &KelvoAnalyst_HKSHelper::slot_GraphNetStateChange);
        const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
        m_hksCommander = new KelvoAnalyst_HKSGraphCommander(this, pool ? pool->priceClock() : nullptr, this);
        setCommander(m_hksCommander);
        // The commander pumps downloads and cache reads.
        setLoopInterval(100);
        useHksBlocks(new KelvoAnalyst_HKSPriceAndGraphInterfaceHelper(this, nullptr), HksLink::Chart, this);
    }
}

KelvoAnalyst_GraphInterface::~KelvoAnalyst_GraphInterface()
{
    // The thread must have ended while this object is still whole, because it calls overrides such
    // as deliver that are gone once the base destructor runs.
    stop();
    wait();
}

void KelvoAnalyst_GraphInterface::setDbUrl(const QString& dbUrl)
{
    if (m_hksCommander)
        m_hksCommander->setDbUrl(dbUrl);
}

void KelvoAnalyst_GraphInterface::deliver(const QSharedPointer<tGraphData>& series)
{
    emit signal_GraphData(series);
}

bool KelvoAnalyst_GraphInterface::takePendingBars(BarTable table, int mapID, Bars* bars)
{
    return m_hksCommander && m_hksCommander->takePendingBars(table, mapID, bars);
}

bool KelvoAnalyst_GraphInterface::takePendingTicks(int mapID, Items* ticks, Items* priceSteps)
{
    return m_hksCommander && m_hksCommander->takePendingTicks(mapID, ticks, priceSteps);
}

int KelvoAnalyst_GraphInterface::popSessionNum()
{
    return m_hksCommander ? m_hksCommander->sessionQueue().popSessionNum() : -1;
}

void KelvoAnalyst_GraphInterface::graphData(QSharedPointer<tGraphData> series)
{
    emit signal_GraphData(series);
}

void KelvoAnalyst_GraphInterface::fbfjData(QSharedPointer<tFBFJData> packet)
{
    emit signal_FBFJData(packet);
}
