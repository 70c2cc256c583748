/*
 * Hands subscription sets from the sending thread to the link thread as a first-in, first-out
 * queue under a mutex.
 */
#include "KelvoAnalyst_HKSPriceCommander.h"

KelvoAnalyst_HKSPriceCommander::KelvoAnalyst_HKSPriceCommander(QObject* parent)
    : Tovi_LongLinkCommander(parent)
{
}

void KelvoAnalyst_HKSPriceCommander::onLoopStart()
{
    QMutexLocker locker(&m_mutex);
    m_pendingSets.clear();
}

void KelvoAnalyst_HKSPriceCommander::onLoopEnd()
{
    onLoopStart();
}

void KelvoAnalyst_HKSPriceCommander::pushSet(const QSet<int>& set)
{
    QMutexLocker locker(&m_mutex);
    m_pendingSets.append(set);
}

QSet<int> KelvoAnalyst_HKSPriceCommander::popSet()
{
    QMutexLocker locker(&m_mutex);
    // A subscription that was itself empty comes out looking the same as an empty queue.
    return m_pendingSets.isEmpty() ? QSet<int>() : m_pendingSets.takeFirst();
}
