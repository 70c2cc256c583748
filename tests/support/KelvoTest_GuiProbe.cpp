#include "KelvoTest_GuiProbe.h"

#include "FunctionThread.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sched.h>

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kTickMs = 10;
constexpr qint64 kTickNs = kTickMs * 1000000;
// Less than this, held, is no matter to any bound.
constexpr qint64 kNoticedNs = 1000000;
// Far more stops than a test meets.
constexpr int kLossesKept = 4096;
// The probe's thread wakes each tick; on a machine kept busy it may stand
// ready a long while first.
constexpr int kReckoningPatienceMs = 60000;

} // namespace

GPollFunc KelvoTest_GuiProbe::s_poll = nullptr;
int (*KelvoTest_GuiProbe::s_yieldBeneath)() = [] { return int(syscall(SYS_sched_yield)); };
KelvoTest_GuiProbe* KelvoTest_GuiProbe::s_newest = nullptr;

// Read through a file each thread keeps open: reading takes no lock that
// another thread of the process, kept from a processor, may hold (nothing
// allocated, no file opened), so the probe's thread loses no time to the GUI
// thread's work.
qint64 KelvoTest_GuiProbe::readyNs()
{
    struct SchedulerFigures
    {
        const int file = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        ~SchedulerFigures()
        {
            if (file >= 0)
                ::close(file);
        }
    };
    thread_local const SchedulerFigures figures;
    // Time run and time waited (both in ns), periods run.
    char text[128];
    const ssize_t size = figures.file >= 0 ? ::pread(figures.file, text, sizeof text - 1, 0) : -1;
    if (size <= 0)
        return 0;
    text[size] = '\0';
    char* ready = nullptr;
    std::strtoll(text, &ready, 10);
    return std::strtoll(ready, nullptr, 10);
}

KelvoTest_GuiProbe::Times KelvoTest_GuiProbe::Times::ofThisThread()
{
    // The clocks are read between two readings of the time waited for a
    // processor that agree: a wait between the clocks and the figure, taken
    // from the processor on the way, would count in the figure and not on
    // the clock, and a span would read that much short at its end and long
    // at its start.
    Times times;
    qint64 ready = readyNs();
    do {
        times.ready = ready;
        times.wall = QDeadlineTimer::current().deadlineNSecs();
        // The time run to the moment (the scheduler's figures leave out the
        // thread's present turn on a processor).
        timespec run {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &run);
        times.run = qint64(run.tv_sec) * 1000000000 + run.tv_nsec;
        ready = readyNs();
    } while (ready != times.ready);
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
    // The figure read right at the call: a wait for a processor on the way
    // to it is no part of the yield.
    const qint64 before = KelvoTest_GuiProbe::readyNs();
    const int result = KelvoTest_GuiProbe::s_yieldBeneath();
    const qint64 spent = KelvoTest_GuiProbe::readyNs() - before;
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
    // On processors the process may run on, one each, where it has several.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const bool pinned = sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) >= 2;
    m_referenceCount = pinned ? qMin(CPU_COUNT(&allowed), kMaxReferences) : 2;
    int next = -1;
    for (int index = 0; index < m_referenceCount; ++index) {
        if (pinned) {
            do
                ++next;
            while (!CPU_ISSET(next, &allowed));
        }
        const int processor = pinned ? next : -1;
        m_references[index] = new FunctionThread(
            [this, index, processor, &measuring] { keepTime(index, processor, &measuring); });
        m_references[index]->start();
    }
    measuring.acquire(m_referenceCount);
}

void KelvoTest_GuiProbe::keepTime(int index, int processor, QSemaphore* measuring)
{
    if (processor >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    // Woken as soon as its tick is over, whatever slack the GUI thread gave
    // the threads it starts.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    QVector<Loss>& losses = m_losses[index];
    // Room for the losses of any test, taken now: the thread allocates
    // nothing as it goes.
    {
        QMutexLocker locker(&m_lossLock);
        losses.reserve(kLossesKept);
    }
    Times before = Times::ofThisThread();
    measuring->release();
    // Ticks slept since `before`. A loss is told only while no other thread
    // holds the list: waiting for it, held by the GUI thread or another one
    // standing ready, all would lose that time at once, as in a stop.
    // Untold, it is reckoned with the next tick's.
    qint64 ticks = 0;
    while (!m_stop.load(std::memory_order_relaxed)) {
        QThread::msleep(kTickMs);
        ++ticks;
        const Times now = Times::ofThisThread();
        if (!m_lossLock.tryLock())
            continue;
        const Times slept = now - before;
        const qint64 stopped = slept.wall - slept.run - slept.ready - ticks * kTickNs;
        // Somewhere after the ticks' sleep: a stop may come while the
        // thread stands ready or runs as well as while it sleeps, so the
        // whole rest of the span is where it may lie. All the threads'
        // rests meet only where they all lost time at once.
        if (stopped > kNoticedNs && losses.size() < kLossesKept)
            losses.append({before.wall + ticks * kTickNs, now.wall});
        m_reckonedTo[index] = now.wall;
        m_lossLock.unlock();
        m_reckoned.wakeAll();
        before = now;
        ticks = 0;
    }
}

KelvoTest_GuiProbe::~KelvoTest_GuiProbe()
{
    m_stop.store(true, std::memory_order_relaxed);
    for (int index = 0; index < m_referenceCount; ++index) {
        m_references[index]->wait();
        delete m_references[index];
    }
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
        for (int index = 0; index < m_referenceCount; ++index)
            m_losses[index].clear();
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
    // A stop of the whole process just now is known to the probe's threads
    // only once they have run again: their sleeps that span now are waited
    // for.
    QVector<Loss> losses[kMaxReferences];
    {
        QMutexLocker locker(&m_lossLock);
        const QDeadlineTimer patience(kReckoningPatienceMs);
        // Each thread's figure read anew after every wake: a copy would wait
        // out the whole patience.
        for (int index = 0; index < m_referenceCount; ++index) {
            while (m_reckonedTo[index] < now.wall && !patience.hasExpired())
                m_reckoned.wait(&m_lossLock, patience);
        }
        // Copies of their own: shared, a list would be copied when its
        // thread adds to it next.
        for (int index = 0; index < m_referenceCount; ++index)
            losses[index] = QVector<Loss>(m_losses[index].cbegin(), m_losses[index].cend());
    }
    const QVector<Loss> stops = lostByAll(losses, m_referenceCount);
    // Both in the order of time: a stop that ended before one stretch began
    // meets none of the later ones. A stop while the GUI thread waited for
    // events is no part of a stretch's count.
    qint64 longest = 0;
    int nextStop = 0;
    for (const Stretch& stretch : held) {
        while (nextStop < stops.size() && stops.at(nextStop).to <= stretch.from)
            ++nextStop;
        qint64 stopped = 0;
        for (int i = nextStop; i < stops.size() && stops.at(i).from < stretch.to; ++i)
            stopped += outsideWaits(qMax(stretch.from, stops.at(i).from), qMin(stretch.to, stops.at(i).to));
        const Times& spent = stretch.spent;
        const qint64 other = spent.wall - spent.run - spent.ready;
        longest = qMax(longest, spent.run + stretch.yielded + qMax<qint64>(0, other - stopped));
    }
    return longest / 1000000;
}

QVector<KelvoTest_GuiProbe::Loss> KelvoTest_GuiProbe::lostByAll(const QVector<Loss>* lists, int count)
{
    QVector<Loss> common = lists[0];
    for (int list = 1; list < count; ++list) {
        const QVector<Loss>& more = lists[list];
        QVector<Loss> both;
        int i = 0;
        int k = 0;
        while (i < common.size() && k < more.size()) {
            const qint64 from = qMax(common.at(i).from, more.at(k).from);
            const qint64 to = qMin(common.at(i).to, more.at(k).to);
            if (from < to)
                both.append({from, to});
            // The one that ends first meets nothing later in the other.
            if (common.at(i).to < more.at(k).to)
                ++i;
            else
                ++k;
        }
        common = both;
    }
    return common;
}

qint64 KelvoTest_GuiProbe::outsideWaits(qint64 from, qint64 to) const
{
    // The first wait that ends after `from`.
    const auto wait = std::upper_bound(m_waits.cbegin(), m_waits.cend(), from,
                                       [](qint64 at, const Stretch& each) { return at < each.to; });
    qint64 outside = to - from;
    for (auto each = wait; each != m_waits.cend() && each->from < to; ++each)
        outside -= qMin(to, each->to) - qMax(from, each->from);
    return outside;
}

KelvoTest_GuiProbe::Stretch KelvoTest_GuiProbe::sinceTick(const Times& now) const
{
    return {m_atTick.wall, now.wall, (now - m_atTick) - (m_inPolls - m_pollsAtTick),
            m_inYields - m_yieldsAtTick};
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
