#include "KelvoTest_GuiProbe.h"

#include <QFile>
#include <QList>

KelvoTest_GuiProbe::KelvoTest_GuiProbe()
{
    m_timer.setInterval(10);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &KelvoTest_GuiProbe::tick);
}

void KelvoTest_GuiProbe::start()
{
    m_longestNs = 0;
    m_readyAtTick = readyNs();
    m_sinceTick.start();
    m_timer.start();
}

qint64 KelvoTest_GuiProbe::longestHoldMs() const
{
    if (!m_sinceTick.isValid())
        return 0;
    const qint64 running = m_sinceTick.nsecsElapsed() - (readyNs() - m_readyAtTick);
    return qMax(m_longestNs, running) / 1000000;
}

void KelvoTest_GuiProbe::tick()
{
    const qint64 ready = readyNs();
    m_longestNs = qMax(m_longestNs, m_sinceTick.nsecsElapsed() - (ready - m_readyAtTick));
    m_sinceTick.restart();
    m_readyAtTick = ready;
}

qint64 KelvoTest_GuiProbe::readyNs()
{
    // The thread's scheduler figures: time run, time waited for a
    // processor (both in ns), periods run.
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
}
