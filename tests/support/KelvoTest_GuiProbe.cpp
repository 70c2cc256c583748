#include "KelvoTest_GuiProbe.h"

#include <time.h>

KelvoTest_GuiProbe::KelvoTest_GuiProbe()
{
    m_timer.setInterval(10);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &KelvoTest_GuiProbe::tick);
}

void KelvoTest_GuiProbe::start()
{
    m_longest = 0;
    m_atTick = threadCpuNs();
    m_timer.start();
}

qint64 KelvoTest_GuiProbe::longestWorkMs() const
{
    if (m_atTick < 0)
        return 0;
    return qMax(m_longest, threadCpuNs() - m_atTick) / 1000000;
}

void KelvoTest_GuiProbe::tick()
{
    const qint64 now = threadCpuNs();
    m_longest = qMax(m_longest, now - m_atTick);
    m_atTick = now;
}

qint64 KelvoTest_GuiProbe::threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
