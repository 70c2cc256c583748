#include "KelvoTest_GuiProbe.h"

KelvoTest_GuiProbe::KelvoTest_GuiProbe()
{
    m_timer.setInterval(10);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &KelvoTest_GuiProbe::tick);
}

void KelvoTest_GuiProbe::start()
{
    m_longest = 0;
    m_sinceTick.start();
    m_timer.start();
}

qint64 KelvoTest_GuiProbe::longestWaitMs() const
{
    return m_sinceTick.isValid() ? qMax(m_longest, m_sinceTick.elapsed()) : 0;
}

void KelvoTest_GuiProbe::tick()
{
    m_longest = qMax(m_longest, m_sinceTick.restart());
}
