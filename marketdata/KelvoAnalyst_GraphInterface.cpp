#include "KelvoAnalyst_GraphInterface.h"

#include "KelvoAnalyst_DataPool.h"

#include <QDebug>

KelvoAnalyst_GraphInterface::KelvoAnalyst_GraphInterface(QObject* parent)
    : Tovi_LongLinkInterface(parent)
{
    registerMarketDataMetaTypes();
    // Charts wait for their histories: a lost connection, or one dropped for
    // a stream out of step, is made again.
    setNeedReconnect(true);
    connect(this, &Tovi_LongLinkInterface::signal_NetStateChanged, this,
            &KelvoAnalyst_GraphInterface::slot_NetStateChanged);
}

KelvoAnalyst_GraphInterface::~KelvoAnalyst_GraphInterface()
{
    // The loop ends while the parser still exists.
    stop();
    wait();
}

void KelvoAnalyst_GraphInterface::onReceive(QByteArray& buffer)
{
    const auto outcome = m_wire.parse(buffer, &m_series);
    for (const QSharedPointer<tGraphData>& series : qAsConst(m_series))
        emit signal_GraphData(series);
    m_series.clear();
    if (outcome == KelvoAnalyst_GraphInterfaceWire::OutOfStep) {
        qDebug() << "KelvoAnalyst_GraphInterface::onReceive stream out of step, connection dropped";
        setErrorFlag(1);
    }
}

void KelvoAnalyst_GraphInterface::onLoopStart()
{
    m_wire.reset();
}

void KelvoAnalyst_GraphInterface::slot_NetStateChanged(int state)
{
    if (state != 0)
        return;
    if (KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance())
        pool->resetPendingRequests();
}
