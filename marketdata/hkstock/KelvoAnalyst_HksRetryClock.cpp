/*
 * Serves one process-wide time from a steady timer or a substituted source, and emits moved() when
 * that time may have jumped.
 */
#include "KelvoAnalyst_HksRetryClock.h"

KelvoAnalyst_HksRetryClock::KelvoAnalyst_HksRetryClock()
{
    m_steady.start();
}

KelvoAnalyst_HksRetryClock* KelvoAnalyst_HksRetryClock::instance()
{
    static KelvoAnalyst_HksRetryClock clock;
    return &clock;
}

qint64 KelvoAnalyst_HksRetryClock::now()
{
    const KelvoAnalyst_HksRetryClock* clock = instance();
    // The added 1 applies to the timer alone; a source must itself avoid 0.
    return clock->m_source ? clock->m_source() : clock->m_steady.elapsed() + 1;
}

void KelvoAnalyst_HksRetryClock::setSource(const Source& source)
{
    m_source = source;
    emit moved();
}

void KelvoAnalyst_HksRetryClock::sourceMoved()
{
    emit moved();
}
