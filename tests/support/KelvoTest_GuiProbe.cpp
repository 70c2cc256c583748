#include "KelvoTest_GuiProbe.h"

#include "FunctionThread.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>

#include <cstdio>

namespace {

constexpr int kTickMs = 10;

} // namespace

GPollFunc KelvoTest_GuiProbe::s_poll = nullptr;
KelvoTest_GuiProbe* KelvoTest_GuiProbe::s_newest = nullptr;

KelvoTest_GuiProbe::Times KelvoTest_GuiProbe::Times::ofThisThread(qint64 waiting)
{
    Times times;
    times.waiting = waiting;
    times.wall = QDeadlineTimer::current().deadlineNSecs();
    // The scheduler's figures: time run and time waited for a processor
    // (both in ns), periods run.
    long long run = 0;
    long long ready = 0;
    if (std::FILE* stat = std::fopen("/proc/thread-self/schedstat", "r")) {
        if (std::fscanf(stat, "%lld %lld", &run, &ready) == 2)
            times.ready = ready;
        std::fclose(stat);
    }
    return times;
}

qint64 KelvoTest_GuiProbe::Times::heldSince(const Times& earlier) const
{
    return (wall - earlier.wall) - (ready - earlier.ready) - (waiting - earlier.waiting);
}

gint KelvoTest_GuiProbe::pollForEvents(GPollFD* fds, guint count, gint timeout)
{
    const Times before = Times::ofThisThread();
    const gint result = s_poll(fds, count, timeout);
    const qint64 waited = Times::ofThisThread().heldSince(before);
    for (KelvoTest_GuiProbe* probe = s_newest; probe; probe = probe->m_older)
        probe->m_waiting += waited;
    return result;
}

KelvoTest_GuiProbe::KelvoTest_GuiProbe()
{
    if (!s_newest) {
        s_poll = g_main_context_get_poll_func(g_main_context_default());
        g_main_context_set_poll_func(g_main_context_default(), &KelvoTest_GuiProbe::pollForEvents);
    }
    m_older = s_newest;
    s_newest = this;
    m_timer.setInterval(kTickMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &KelvoTest_GuiProbe::tick);
    // Sleeps a tick at a time: its longest stretch is what the machine alone
    // does to a thread of this process.
    // The probe counts from when that thread took its first figures: a
    // stall before them, as a slow start on a busy machine may let come,
    // would otherwise pass for the GUI thread's own.
    QSemaphore measuring;
    m_reference = new FunctionThread([this, &measuring] {
        Times before = Times::ofThisThread();
        measuring.release();
        while (!m_stop.load(std::memory_order_relaxed)) {
            QThread::msleep(kTickMs);
            const Times now = Times::ofThisThread();
            const qint64 stretch = now.heldSince(before);
            qint64 longest = m_machineStretch.load(std::memory_order_relaxed);
            while (stretch > longest
                   && !m_machineStretch.compare_exchange_weak(longest, stretch, std::memory_order_relaxed)) { }
            before = now;
        }
    });
    m_reference->start();
    measuring.acquire();
}

KelvoTest_GuiProbe::~KelvoTest_GuiProbe()
{
    m_stop.store(true, std::memory_order_relaxed);
    m_reference->wait();
    delete m_reference;
    s_newest = m_older;
    if (!s_newest)
        g_main_context_set_poll_func(g_main_context_default(), s_poll);
}

void KelvoTest_GuiProbe::start()
{
    m_longestStretch = 0;
    m_machineStretch.store(0, std::memory_order_relaxed);
    m_atTick = Times::ofThisThread(m_waiting);
    m_timer.start();
}

qint64 KelvoTest_GuiProbe::longestHoldMs() const
{
    if (!m_timer.isActive())
        return 0;
    const qint64 longest = qMax(m_longestStretch, Times::ofThisThread(m_waiting).heldSince(m_atTick));
    return qMax<qint64>(0, longest - m_machineStretch.load(std::memory_order_relaxed)) / 1000000;
}

void KelvoTest_GuiProbe::tick()
{
    const Times now = Times::ofThisThread(m_waiting);
    m_longestStretch = qMax(m_longestStretch, now.heldSince(m_atTick));
    m_atTick = now;
}
