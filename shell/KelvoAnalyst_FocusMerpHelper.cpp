/*
 * Keeps the focus as a market number and code, not as a pointer, and looks the record up in the
 * data pool on each request, so the answer follows the model the pool holds now.
 */
#include "KelvoAnalyst_FocusMerpHelper.h"

#include "KelvoAnalyst_DataPool.h"
#include "tMerp.h"

KelvoAnalyst_FocusMerpHelper::KelvoAnalyst_FocusMerpHelper(QObject* parent)
    : QObject(parent)
{
}

void KelvoAnalyst_FocusMerpHelper::selectMerp(tMerp* merp)
{
    if (!merp || (merp->marketId == m_marketNumber && merp->code == m_code))
        return;
    // Stored before the signal goes out: a slot that asks for currentMerp() gets the new focus,
    // and one that selects the same commodity again stops at the check above.
    m_marketNumber = merp->marketId;
    m_code = merp->code;
    emit signal_MerpSelected(merp);
}

tMerp* KelvoAnalyst_FocusMerpHelper::currentMerp() const
{
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    if (!pool || m_marketNumber == -1)
        return nullptr;
    return pool->findMerp(m_marketNumber, m_code);
}

tMerp* KelvoAnalyst_FocusMerpHelper::currentOrFirstMerp()
{
    const KelvoAnalyst_FocusMerpHelper* focus = instance();
    if (tMerp* merp = focus ? focus->currentMerp() : nullptr)
        return merp;
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    return pool ? pool->firstMerp() : nullptr;
}
