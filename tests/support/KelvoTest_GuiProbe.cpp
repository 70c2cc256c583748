#include "KelvoTest_GuiProbe.h"

#include "FunctionThread.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>

#include <cstdio>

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
    const Times after = Times::ofThisThread();
    const qint64 waited = after.heldSince(before);
    for (KelvoTest_GuiProbe* probe = s_newest; probe; probe = probe->m_older) {
        probe->m_waiting += waited;
        if (probe->m_timer.isActive() && after.wall - before.wall > kNoticedNs)
            probe->m_waits.append({before.wall, after.wall, waited});
    }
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
    // The probe counts from when its own thread took its first figures: a
    // stall before them, as a slow start on a busy machine may let come,
    // would otherwise pass for the GUI thread's own.
    QSemaphore measuring;
    m_reference = new FunctionThread([this, &measuring] {
        Times before = Times::ofThisThread();
        measuring.release();
        while (!m_stop.load(std::memory_order_relaxed)) {
            QThread::msleep(kTickMs);
            const Times now = Times::ofThisThread();
            const qint64 lost = now.heldSince(before) - kTickNs;
            {
                QMutexLocker locker(&m_lossLock);
                if (lost > kNoticedNs)
                    m_losses.append({before.wall, now.wall, lost});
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
    if (!s_newest)
        g_main_context_set_poll_func(g_main_context_default(), s_poll);
}

void KelvoTest_GuiProbe::start()
{
    m_held.clear();
    m_waits.clear();
    {
        QMutexLocker locker(&m_lossLock);
        m_losses.clear();
    }
    m_atTick = Times::ofThisThread(m_waiting);
    m_timer.start();
}

qint64 KelvoTest_GuiProbe::longestHoldMs() const
{
    if (!m_timer.isActive())
        return 0;
    QVector<Stretch> held = m_held;
    const Times now = Times::ofThisThread(m_waiting);
    held.append({m_atTick.wall, now.wall, now.heldSince(m_atTick)});
    // A stop of the whole process just now is known to the probe's thread
    // only once it has run again: its sleep that spans now is waited for.
    QVector<Stretch> losses;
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
        qint64 machine = 0;
        for (int i = first; i < losses.size() && losses.at(i).from < stretch.to; ++i) {
            const Stretch& loss = losses.at(i);
            const qint64 from = qMax(stretch.from, loss.from);
            machine += qMin(loss.counted, outsideWaits(from, qMin(stretch.to, loss.to), wait));
        }
        longest = qMax(longest, stretch.counted - machine);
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

void KelvoTest_GuiProbe::tick()
{
    const Times now = Times::ofThisThread(m_waiting);
    const qint64 held = now.heldSince(m_atTick);
    if (held > kNoticedNs)
        m_held.append({m_atTick.wall, now.wall, held});
    m_atTick = now;
}
