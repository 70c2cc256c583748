#include "KelvoTest_GuiProbe.h"

#include "FunctionThread.h"
#include "KelvoTest_StolenTime.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <csignal>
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
// Far more wakes by SIGCONT than a test process meets.
constexpr int kWakesKept = 256;
// A probe thread that lost time up to this long before a wake was told of
// it lost it in the stop: the thread that takes the signal may stand ready
// a while before it does.
constexpr qint64 kWakeLatenessNs = 1000000000;
// More than a host holds a processor back: a loss this long is a stop.
constexpr qint64 kLongerThanHoldsNs = 150000000;

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// When the process was woken by SIGCONT while a probe lived, in order; the
// handler only reads the clock and stores.
std::atomic<qint64> sWakes[kWakesKept];
std::atomic<int> sWakeCount{0};
struct sigaction sContinueBefore;

void continued(int signal, siginfo_t* info, void* context)
{
    const int index = sWakeCount.fetch_add(1);
    if (index < kWakesKept)
        sWakes[index].store(monotonicNs(), std::memory_order_release);
    if (sContinueBefore.sa_flags & SA_SIGINFO)
        sContinueBefore.sa_sigaction(signal, info, context);
    else if (sContinueBefore.sa_handler != SIG_DFL && sContinueBefore.sa_handler != SIG_IGN)
        sContinueBefore.sa_handler(signal);
}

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
        times.wall = monotonicNs();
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
    KelvoTest_StolenTime::now(true);
    const gint result = s_poll(fds, count, timeout);
    KelvoTest_StolenTime::now();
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
        sWakeCount.store(0);
        for (std::atomic<qint64>& wake : sWakes)
            wake.store(0);
        struct sigaction onWake {};
        onWake.sa_sigaction = &continued;
        onWake.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&onWake.sa_mask);
        sigaction(SIGCONT, &onWake, &sContinueBefore);
        KelvoTest_StolenTime::begin();
    }
    m_older = s_newest;
    s_newest = this;
    tProbed = true;
    m_timer.setInterval(kTickMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &KelvoTest_GuiProbe::tick);
    // The probe counts from when its own threads took their first figures:
    // a stall before them, as a slow start on a busy machine may let come,
    // would otherwise pass for the GUI thread's own.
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
            [this, index, processor] { keepTime(index, processor); });
        m_references[index]->start();
    }
    m_measuring.acquire(m_referenceCount);
}

void KelvoTest_GuiProbe::keepTime(int index, int processor)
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
    m_measuring.release();
    // A loss is told only while no other thread holds the list (waiting for
    // it, held by one standing ready, would be a loss of its own); untold,
    // it waits for a later tick. It lies somewhere after the sleep of the
    // first tick that lost time, up to the tick that tells it: a stop may
    // find the thread standing ready or running as well as asleep.
    Loss untold;
    while (!m_stop.load(std::memory_order_relaxed)) {
        QThread::msleep(kTickMs);
        const Times now = Times::ofThisThread();
        const Times slept = now - before;
        const qint64 lost = slept.wall - slept.run - slept.ready - kTickNs;
        if (lost > kNoticedNs) {
            if (!untold.lost)
                untold.from = before.wall + kTickNs;
            untold.lost += lost;
        }
        before = now;
        if (!m_lossLock.tryLock())
            continue;
        if (untold.lost && losses.size() < kLossesKept)
            losses.append({untold.from, now.wall, untold.lost});
        untold = {};
        m_reckonedTo[index] = now.wall;
        m_lossLock.unlock();
        m_reckoned.wakeAll();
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
        sigaction(SIGCONT, &sContinueBefore, nullptr);
        KelvoTest_StolenTime::end();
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
    m_stolenAtTick = KelvoTest_StolenTime::now();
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
    held.append(sinceTick(now, KelvoTest_StolenTime::now()));
    // A stop of the whole process just now is known to the probe's threads
    // only once they have run again: their sleeps that span now are waited
    // for, and then its wake, which the thread the kernel gave it to notes
    // only once it runs.
    const QDeadlineTimer patience(kReckoningPatienceMs);
    QVector<Loss> losses[kMaxReferences];
    {
        QMutexLocker locker(&m_lossLock);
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
    while (awaitsWake(losses, m_referenceCount) && !patience.hasExpired())
        QThread::msleep(1);
    const QVector<Loss> stops = stopsOf(losses, m_referenceCount);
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
        // Off the processor, or on it while the host kept it.
        const qint64 other = spent.wall - spent.run - spent.ready;
        longest = qMax(longest, spent.run + stretch.yielded + qMax<qint64>(0, other - stopped - stretch.stolen));
    }
    return longest / 1000000;
}

bool KelvoTest_GuiProbe::awaitsWake(const QVector<Loss>* lists, int count)
{
    const int wakes = qMin(sWakeCount.load(), kWakesKept);
    const qint64 now = monotonicNs();
    for (int list = 0; list < count; ++list) {
        for (const Loss& loss : lists[list]) {
            if (loss.lost < kLongerThanHoldsNs || now > loss.to + kWakeLatenessNs)
                continue;
            bool woken = false;
            for (int wake = 0; wake < wakes && !woken; ++wake) {
                const qint64 at = sWakes[wake].load(std::memory_order_acquire);
                woken = at >= loss.from && at <= loss.to + kWakeLatenessNs;
            }
            if (!woken)
                return true;
        }
    }
    return false;
}

QVector<KelvoTest_GuiProbe::Loss> KelvoTest_GuiProbe::stopsOf(const QVector<Loss>* lists, int count)
{
    QVector<Loss> stops;
    const int wakes = qMin(sWakeCount.load(), kWakesKept);
    for (int wake = 0; wake < wakes; ++wake) {
        const qint64 at = sWakes[wake].load(std::memory_order_acquire);
        // The threads' losses that came up to the wake, and of them the
        // ones near the longest: each thread stopped lost about the whole
        // stop, from where it was last seen running (a tick after the stop
        // began at most, while it slept; long before, if it stood ready a
        // long while first) to when it ran again. One that lost time after
        // the stop, as the wake waited for a processor, lost no more than a
        // host holds one back.
        QVector<Loss> near;
        qint64 longest = 0;
        for (int list = 0; list < count; ++list) {
            const QVector<Loss>& losses = lists[list];
            const auto after = std::upper_bound(losses.cbegin(), losses.cend(), at,
                                                [](qint64 wakeAt, const Loss& loss) { return wakeAt < loss.from; });
            for (auto loss = after; loss != losses.cbegin() && (loss - 1)->to >= at - kWakeLatenessNs; --loss) {
                near.append(*(loss - 1));
                longest = qMax(longest, (loss - 1)->lost);
            }
        }
        Loss stop;
        for (const Loss& loss : near) {
            if (2 * loss.lost < longest)
                continue;
            stop.from = qMax(stop.from, loss.from);
            stop.to = qMax(stop.to, qMin(loss.to, at));
        }
        if (stop.from < stop.to)
            stops.append(stop);
    }
    // In order, and one where two meet.
    std::sort(stops.begin(), stops.end(), [](const Loss& one, const Loss& other) { return one.from < other.from; });
    QVector<Loss> apart;
    for (const Loss& stop : stops) {
        if (!apart.isEmpty() && apart.last().to >= stop.from)
            apart.last().to = qMax(apart.last().to, stop.to);
        else
            apart.append(stop);
    }
    return apart;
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

KelvoTest_GuiProbe::Stretch KelvoTest_GuiProbe::sinceTick(const Times& now, qint64 stolen) const
{
    return {m_atTick.wall, now.wall, (now - m_atTick) - (m_inPolls - m_pollsAtTick),
            m_inYields - m_yieldsAtTick, stolen - m_stolenAtTick};
}

void KelvoTest_GuiProbe::tick()
{
    const Times now = Times::ofThisThread();
    const qint64 stolen = KelvoTest_StolenTime::now();
    const Stretch stretch = sinceTick(now, stolen);
    if (stretch.spent.wall > kNoticedNs)
        m_held.append(stretch);
    m_atTick = now;
    m_stolenAtTick = stolen;
    m_pollsAtTick = m_inPolls;
    m_yieldsAtTick = m_inYields;
}
