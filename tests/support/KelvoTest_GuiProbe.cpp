#include "KelvoTest_GuiProbe.h"

#include "FunctionThread.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>

#include <cstdio>

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kTickMs = 10;
constexpr qint64 kTickNs = kTickMs * 1000000;
// Less than this, held or lost, is no matter to any bound.
constexpr qint64 kNoticedNs = 1000000;
// The probe's thread wakes each tick; on a machine kept busy it may stand
// ready a long while first.
constexpr int kReckoningPatienceMs = 60000;

} // namespace

GPollFunc KelvoTest_GuiProbe::s_poll = nullptr;
KelvoTest_GuiProbe* KelvoTest_GuiProbe::s_newest = nullptr;

KelvoTest_GuiProbe::Times KelvoTest_GuiProbe::Times::ofThisThread()
{
    Times times;
    times.wall = QDeadlineTimer::current().deadlineNSecs();
    // The scheduler's figures: time run and time waited for a processor
    // (both in ns), periods run.
    long long run = 0;
    long long ready = 0;
    if (std::FILE* stat = std::fopen("/proc/thread-self/schedstat", "r")) {
        if (std::fscanf(stat, "%lld %lld", &run, &ready) == 2) {
            times.run = run;
            times.ready = ready;
        }
        std::fclose(stat);
    }
    return times;
}

KelvoTest_GuiProbe::Times KelvoTest_GuiProbe::Times::operator-(const Times& earlier) const
{
    return {wall - earlier.wall, run - earlier.run, ready - earlier.ready};
}

KelvoTest_GuiProbe::Times& KelvoTest_GuiProbe::Times::operator+=(const Times& more)
{
    wall += more.wall;
    run += more.run;
    ready += more.ready;
    return *this;
}

gint KelvoTest_GuiProbe::pollForEvents(GPollFD* fds, guint count, gint timeout)
{
    const Times before = Times::ofThisThread();
    const gint result = s_poll(fds, count, timeout);
    const Times spent = Times::ofThisThread() - before;
    for (KelvoTest_GuiProbe* probe = s_newest; probe; probe = probe->m_older) {
        probe->m_inPolls += spent;
        if (probe->m_timer.isActive() && spent.wall > kNoticedNs)
            probe->m_waits.append({before.wall, before.wall + spent.wall, spent});
    }
    return result;
}

namespace {

// Whether a probe lives in this thread.
thread_local bool tProbed = false;

} // namespace

// Yielding gives the processor away by the thread's own choice: the time it
// then stands ready is its own hold, not the machine's. Qt's
// yieldCurrentThread() comes here too.
extern "C" int sched_yield() noexcept
{
    if (!tProbed)
        return int(syscall(SYS_sched_yield));
    const KelvoTest_GuiProbe::Times before = KelvoTest_GuiProbe::Times::ofThisThread();
    const int result = int(syscall(SYS_sched_yield));
    const KelvoTest_GuiProbe::Times spent = KelvoTest_GuiProbe::Times::ofThisThread() - before;
    for (KelvoTest_GuiProbe* probe = KelvoTest_GuiProbe::s_newest; probe; probe = probe->m_older)
        probe->m_inYields += spent;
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
    tProbed = true;
    m_timer.setInterval(kTickMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &KelvoTest_GuiProbe::tick);
    // The probe counts from when its own thread took its first figures: a
    // stall before them, as a slow start on a busy machine may let come,
    // would otherwise pass for the GUI thread's own.
    QSemaphore measuring;
    m_reference = new FunctionThread([this, &measuring] {
        // Woken as soon as its tick is over, whatever slack the GUI thread
        // gave the threads it starts.
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        Times before = Times::ofThisThread();
        measuring.release();
        while (!m_stop.load(std::memory_order_relaxed)) {
            QThread::msleep(kTickMs);
            const Times now = Times::ofThisThread();
            const Times slept = now - before;
            const qint64 stopped = slept.wall - slept.run - slept.ready - kTickNs;
            {
                QMutexLocker locker(&m_lossLock);
                if (stopped > kNoticedNs)
                    m_losses.append({before.wall, now.wall, stopped});
                m_reckonedTo = now.wall;
            }
            m_reckoned.wakeAll();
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
    if (!s_newest) {
        g_main_context_set_poll_func(g_main_context_default(), s_poll);
        tProbed = false;
    }
}

void KelvoTest_GuiProbe::start()
{
    m_held.clear();
    m_waits.clear();
    {
        QMutexLocker locker(&m_lossLock);
        m_losses.clear();
    }
    m_atTick = Times::ofThisThread();
    m_pollsAtTick = m_inPolls;
    m_yieldsAtTick = m_inYields;
    m_timer.start();
}

qint64 KelvoTest_GuiProbe::longestHoldMs() const
{
    if (!m_timer.isActive())
        return 0;
    QVector<Stretch> held = m_held;
    const Times now = Times::ofThisThread();
    held.append(sinceTick(now));
    // A stop of the whole process just now is known to the probe's thread
    // only once it has run again: its sleep that spans now is waited for.
    QVector<Loss> losses;
    {
        QMutexLocker locker(&m_lossLock);
        const QDeadlineTimer patience(kReckoningPatienceMs);
        while (m_reckonedTo < now.wall && !patience.hasExpired())
            m_reckoned.wait(&m_lossLock, patience);
        losses = m_losses;
    }
    // All in the order of time: a loss that ended before one stretch began
    // meets none of the later ones. A loss while the GUI thread waited for
    // events is no part of a stretch's count, so it takes nothing off it.
    qint64 longest = 0;
    int first = 0;
    int wait = 0;
    for (const Stretch& stretch : held) {
        while (first < losses.size() && losses.at(first).to <= stretch.from)
            ++first;
        qint64 stopped = 0;
        for (int i = first; i < losses.size() && losses.at(i).from < stretch.to; ++i) {
            const Loss& loss = losses.at(i);
            stopped += qMin(loss.stopped,
                            outsideWaits(qMax(stretch.from, loss.from), qMin(stretch.to, loss.to), wait));
        }
        const Times& spent = stretch.spent;
        const qint64 other = spent.wall - spent.run - spent.ready;
        longest = qMax(longest, spent.run + stretch.yielded + qMax<qint64>(0, other - stopped));
    }
    return longest / 1000000;
}

qint64 KelvoTest_GuiProbe::outsideWaits(qint64 from, qint64 to, int& next) const
{
    while (next < m_waits.size() && m_waits.at(next).to <= from)
        ++next;
    qint64 outside = to - from;
    for (int i = next; i < m_waits.size() && m_waits.at(i).from < to; ++i)
        outside -= qMin(to, m_waits.at(i).to) - qMax(from, m_waits.at(i).from);
    return outside;
}

KelvoTest_GuiProbe::Stretch KelvoTest_GuiProbe::sinceTick(const Times& now) const
{
    return {m_atTick.wall, now.wall, (now - m_atTick) - (m_inPolls - m_pollsAtTick),
            m_inYields.ready - m_yieldsAtTick.ready};
}

void KelvoTest_GuiProbe::tick()
{
    const Times now = Times::ofThisThread();
    const Stretch stretch = sinceTick(now);
    if (stretch.spent.wall > kNoticedNs)
        m_held.append(stretch);
    m_atTick = now;
    m_pollsAtTick = m_inPolls;
    m_yieldsAtTick = m_inYields;
}
