#include "KelvoTest_StolenTime.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Shorter than any scheduler tick: the timer fires at each tick in which
// the thread ran.
constexpr long kTimerNs = 1000000;

int tickSignal()
{
    return SIGRTMIN + 4;
}

qint64 clockNs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The sampled thread's state; only that thread and its signal's handler,
// which interrupts it, touch it.
int sFile = -1;
timer_t sTimer {};
bool sTimed = false;
volatile sig_atomic_t sActive = 0;
// An own sample is being taken: the handler leaves it alone.
volatile sig_atomic_t sInside = 0;
qint64 sStolen = 0;
qint64 sLastWall = 0;
qint64 sLastRun = 0;
qint64 sLastTurns = -1;
bool sLastPausing = false;
struct sigaction sBefore;

} // namespace

qint64 (*KelvoTest_StolenTime::s_turnsBeneath)() = &KelvoTest_StolenTime::schedulerTurns;

// The third figure of the thread's schedstat: its turns on a processor.
// Read through a file kept open: nothing allocated, safe in a handler.
qint64 KelvoTest_StolenTime::schedulerTurns()
{
    char text[128];
    const ssize_t size = sFile >= 0 ? ::pread(sFile, text, sizeof text - 1, 0) : -1;
    if (size <= 0)
        return -1;
    text[size] = '\0';
    char* next = text;
    std::strtoll(next, &next, 10);
    std::strtoll(next, &next, 10);
    return std::strtoll(next, nullptr, 10);
}

// The clocks between two readings of the turns that agree: a switch
// between them would put the clocks in neither turn.
KelvoTest_StolenTime::Sample KelvoTest_StolenTime::sample()
{
    Sample taken;
    qint64 turns = s_turnsBeneath();
    for (int attempt = 0; attempt < 4; ++attempt) {
        taken.wall = clockNs(CLOCK_MONOTONIC);
        taken.run = clockNs(CLOCK_THREAD_CPUTIME_ID);
        const qint64 after = s_turnsBeneath();
        if (after == turns) {
            taken.turns = turns;
            return taken;
        }
        turns = after;
    }
    return {};
}

void KelvoTest_StolenTime::note(bool pausing)
{
    const Sample taken = sample();
    if (taken.turns < 0)
        return;
    if (taken.turns == sLastTurns && !sLastPausing)
        sStolen += qMax<qint64>(0, (taken.wall - sLastWall) - (taken.run - sLastRun));
    sLastWall = taken.wall;
    sLastRun = taken.run;
    sLastTurns = taken.turns;
    sLastPausing = pausing;
}

void KelvoTest_StolenTime::onTick(int)
{
    if (!sActive || sInside)
        return;
    const int savedErrno = errno;
    // A pause the thread began stays one until it samples itself again.
    note(sLastPausing);
    errno = savedErrno;
}

qint64 KelvoTest_StolenTime::now(bool pausing)
{
    sInside = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    note(pausing);
    const qint64 stolen = sStolen;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    sInside = 0;
    return stolen;
}

void KelvoTest_StolenTime::begin()
{
    sFile = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    sStolen = 0;
    sLastTurns = -1;
    sLastPausing = false;
    struct sigaction onTick {};
    onTick.sa_handler = &KelvoTest_StolenTime::onTick;
    onTick.sa_flags = SA_RESTART;
    sigemptyset(&onTick.sa_mask);
    sigaction(tickSignal(), &onTick, &sBefore);
    sActive = 1;
    sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = tickSignal();
    event._sigev_un._tid = pid_t(syscall(SYS_gettid));
    sTimed = timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &sTimer) == 0;
    if (sTimed) {
        const itimerspec every {{0, kTimerNs}, {0, kTimerNs}};
        timer_settime(sTimer, 0, &every, nullptr);
    }
}

void KelvoTest_StolenTime::end()
{
    sActive = 0;
    if (sTimed)
        timer_delete(sTimer);
    sTimed = false;
    // A signal of the timer still pending is taken here, before the handler
    // that stood before (the default ends the process) stands again.
    sigset_t tick;
    sigemptyset(&tick);
    sigaddset(&tick, tickSignal());
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &tick, &before);
    const timespec atOnce {};
    while (sigtimedwait(&tick, nullptr, &atOnce) > 0) {
    }
    sigaction(tickSignal(), &sBefore, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (sFile >= 0)
        ::close(sFile);
    sFile = -1;
}
