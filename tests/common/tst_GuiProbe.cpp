#include "FunctionThread.h"
#include "KelvoTest_GuiProbe.h"
#include "KelvoTest_ProcessStall.h"
#include "KelvoTest_StolenTime.h"
#include "KelvoTest_WaitFor.h"

#include <QSemaphore>
#include <QtTest>

#include <glib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

// The probe that bounds how long the GUI thread holds the program counts
// what the thread itself does: a machine kept busy, one that stops the whole
// process a while as a shared machine does, a host that keeps the thread's
// processor from it, or one that wakes the event loop late, does not fail
// the bound; work and a wait of the thread's own (on
// another thread, a mutex, a pipe) still do, on such a machine too, read
// whole however late timer slack lets the threads' sleeps end. A loop of
// short sleeps, a busy wait on the clock and yielding are read as what the
// thread spent of them itself (its running, sleeping and yielding, not its
// standing ready for a processor between), which the thread reads itself.
class tst_GuiProbe : public QObject
{
    Q_OBJECT

public:
    enum Machine { Busy, Stalled };
    enum Thread {
        Light,
        Working,
        Waiting,
        Locked,
        Reading,
        Sleeping,
        BusyWaiting,
        Yielding,
        WokenLate,
        WorkingAfterStoppedWait,
        KeptByTheHost,
        WaitingAfterKeptByTheHost
    };
    Q_ENUM(Machine)
    Q_ENUM(Thread)

private slots:
    void holdsAreTheThreadsOwn_data();
    void holdsAreTheThreadsOwn();
    void aStopJustBeforeAskingIsTheMachines();
};

namespace {

constexpr qint64 kBoundMs = KelvoTest_GuiProbe::kReplyHoldBoundMs;
// Expected of a row: what the thread itself spent in its hold, as it read
// it.
constexpr qint64 kOwnShare = -1;

qint64 runNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Keeps this thread's processor busy for ms of its own running time.
void work(qint64 ms)
{
    const qint64 until = runNs() + ms * 1000000;
    volatile quint64 sum = 0;
    while (runNs() < until)
        sum = sum + 1;
}

// What the calling thread spends of a stretch itself: the time on the clock
// less what it stood ready for a processor and what the host took from its
// turns (its running and its sleeping), and what it stood ready within its
// yields, read beneath the probe at the scheduler's yield itself. The clock
// is read between two readings of the time ready that agree, so that a wait
// for a processor on the way counts on both or on neither.
class OwnShare
{
public:
    OwnShare() : m_start(ownNs()), m_yieldedAtStart(s_yieldedNs)
    {
        KelvoTest_GuiProbe::s_yieldBeneath = &OwnShare::yield;
    }
    ~OwnShare() { KelvoTest_GuiProbe::s_yieldBeneath = m_yieldBefore; }
    OwnShare(const OwnShare&) = delete;
    OwnShare& operator=(const OwnShare&) = delete;

    qint64 ms() const { return (ownNs() - m_start + s_yieldedNs - m_yieldedAtStart) / 1000000; }

private:
    static qint64 ownNs()
    {
        qint64 ready = KelvoTest_GuiProbe::readyNs();
        for (;;) {
            const qint64 clock = QDeadlineTimer::current().deadlineNSecs();
            const qint64 stolen = KelvoTest_StolenTime::now();
            const qint64 readyAfter = KelvoTest_GuiProbe::readyNs();
            if (readyAfter == ready)
                return clock - ready - stolen;
            ready = readyAfter;
        }
    }
    static int yield()
    {
        const qint64 before = KelvoTest_GuiProbe::readyNs();
        const int result = int(syscall(SYS_sched_yield));
        s_yieldedNs += KelvoTest_GuiProbe::readyNs() - before;
        return result;
    }

    static qint64 s_yieldedNs;
    int (*const m_yieldBefore)() = KelvoTest_GuiProbe::s_yieldBeneath;
    const qint64 m_start;
    const qint64 m_yieldedAtStart;
};

qint64 OwnShare::s_yieldedNs = 0;

// Keeps this thread from its events for ms of wall time, running all along
// (or yielding all along), and says how much of it was its own.
qint64 spin(qint64 ms, bool yielding)
{
    const OwnShare own;
    const QDeadlineTimer until(ms, Qt::PreciseTimer);
    while (!until.hasExpired()) {
        if (yielding)
            QThread::yieldCurrentThread();
    }
    return own.ms();
}

// Keeps this thread from its events for ms of wall time, sleeping 1 ms at a
// time, and says how much of it was its own.
qint64 sleepInSteps(qint64 ms)
{
    const OwnShare own;
    const QDeadlineTimer until(ms, Qt::PreciseTimer);
    while (!until.hasExpired())
        QThread::msleep(1);
    return own.ms();
}

// Whether the thread tid of this process is off its processor, waiting
// (sleeping or in an uninterruptible wait).
bool offProcessor(pid_t tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "tid (name) state ...": the name may hold anything but the last ')'.
    const QByteArray line = stat.readAll();
    const int name = line.lastIndexOf(')');
    return name >= 0 && line.size() > name + 2 && (line.at(name + 2) == 'S' || line.at(name + 2) == 'D');
}

// The calling thread waits for another one, on a semaphore, a mutex the
// other holds or a pipe the other writes: the other lets it go ms after it
// saw it off its processor in that wait, so it waits that long at least.
void waitForAnother(tst_GuiProbe::Thread how, qint64 ms)
{
    const pid_t waiter = pid_t(syscall(SYS_gettid));
    std::atomic<bool> waiting{false};
    QSemaphore released;
    QMutex mutex;
    QSemaphore locked;
    int pipe[2] = {-1, -1};
    if (how == tst_GuiProbe::Reading && ::pipe(pipe) != 0)
        qFatal("no pipe");
    FunctionThread other([&] {
        if (how == tst_GuiProbe::Locked) {
            mutex.lock();
            locked.release();
        }
        while (!(waiting.load() && offProcessor(waiter)))
            QThread::msleep(1);
        QThread::msleep(ms);
        if (how == tst_GuiProbe::Locked)
            mutex.unlock();
        else if (how == tst_GuiProbe::Reading)
            static_cast<void>(::write(pipe[1], "x", 1));
        else
            released.release();
    });
    other.start();
    if (how == tst_GuiProbe::Locked)
        locked.acquire();
    waiting.store(true);
    if (how == tst_GuiProbe::Locked) {
        mutex.lock();
        mutex.unlock();
    } else if (how == tst_GuiProbe::Reading) {
        char byte = 0;
        static_cast<void>(::read(pipe[0], &byte, 1));
    } else {
        released.acquire();
    }
    other.wait();
    for (const int end : pipe) {
        if (end >= 0)
            ::close(end);
    }
}

// The calling thread sleeps ms, told all along that it stays on its
// processor, as it reads when the host keeps the processor from it: the
// sleep is the host's. It samples itself on either side, as the timer on its
// running does at the scheduler's ticks.
void keptByTheHost(qint64 ms)
{
    static qint64 s_turn = 0;
    s_turn = KelvoTest_StolenTime::s_turnsBeneath() + 1;
    qint64 (*const before)() = KelvoTest_StolenTime::s_turnsBeneath;
    KelvoTest_StolenTime::s_turnsBeneath = [] { return s_turn; };
    KelvoTest_StolenTime::now();
    QThread::msleep(ms);
    KelvoTest_StolenTime::now();
    KelvoTest_StolenTime::s_turnsBeneath = before;
}

// The timer slack of this thread, and of the threads it starts meanwhile:
// the kernel may end their sleeps and polls that much late.
class TimerSlack
{
public:
    explicit TimerSlack(unsigned long ns)
        : m_before(static_cast<unsigned long>(prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL)))
    {
        if (ns)
            prctl(PR_SET_TIMERSLACK, ns, 0UL, 0UL, 0UL);
    }
    ~TimerSlack() { prctl(PR_SET_TIMERSLACK, m_before, 0UL, 0UL, 0UL); }
    TimerSlack(const TimerSlack&) = delete;
    TimerSlack& operator=(const TimerSlack&) = delete;

private:
    const unsigned long m_before;
};

// Threads that keep every processor busy while they live.
class BusyThreads
{
public:
    BusyThreads()
    {
        for (int i = 0; i < QThread::idealThreadCount(); ++i) {
            m_threads.emplace_back(new FunctionThread([this] {
                volatile quint64 sum = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    sum = sum + 1;
            }));
            m_threads.back()->start();
        }
    }
    ~BusyThreads()
    {
        m_stop.store(true, std::memory_order_relaxed);
        for (const auto& thread : m_threads)
            thread->wait();
    }
    BusyThreads(const BusyThreads&) = delete;
    BusyThreads& operator=(const BusyThreads&) = delete;

private:
    std::atomic<bool> m_stop { false };
    std::vector<std::unique_ptr<QThread>> m_threads;
};

// Stands beneath the GUI thread's event loop, as the machine does: once told,
// it does what the machine may do right after the loop's next wait for events
// (a poll given time; a poll that only looks is left alone), before the loop
// goes on.
class AfterAWait
{
public:
    AfterAWait()
    {
        s_poll = g_main_context_get_poll_func(g_main_context_default());
        g_main_context_set_poll_func(g_main_context_default(), &AfterAWait::poll);
    }
    ~AfterAWait() { g_main_context_set_poll_func(g_main_context_default(), s_poll); }
    AfterAWait(const AfterAWait&) = delete;
    AfterAWait& operator=(const AfterAWait&) = delete;

    void once(std::function<void()> act) { s_act = std::move(act); }
    // Whether it was done: an event loop that waits elsewhere than in GLib's
    // poll never gives it the chance.
    bool done() const { return s_done; }

private:
    static gint poll(GPollFD* fds, guint count, gint timeout)
    {
        const gint result = s_poll(fds, count, timeout);
        if (s_act && timeout != 0) {
            const std::function<void()> act = std::move(s_act);
            s_act = nullptr;
            act();
            s_done = true;
        }
        return result;
    }

    static GPollFunc s_poll;
    static std::function<void()> s_act;
    static bool s_done;
};

GPollFunc AfterAWait::s_poll = nullptr;
std::function<void()> AfterAWait::s_act;
bool AfterAWait::s_done = false;

} // namespace

void tst_GuiProbe::holdsAreTheThreadsOwn_data()
{
    QTest::addColumn<Machine>("machine");
    QTest::addColumn<Thread>("thread");
    QTest::addColumn<unsigned long>("slackNs");
    // The thread's own hold, which the probe reads at least; none where the
    // probe reads less than a bound; kOwnShare for what the thread spent of
    // its hold itself, as it read it (on a busy machine its standing ready
    // for a processor between its sleeps, or in a busy wait, is the
    // machine's, as that of any work is).
    QTest::addColumn<qint64>("heldMs");
    const struct
    {
        const char* name;
        Machine machine;
        Thread thread;
        qint64 heldMs;
    } rows[] = {
        {"light work, busy machine", Busy, Light, 0},
        {"light work, process stopped a while", Stalled, Light, 0},
        {"work of four bounds, busy machine", Busy, Working, 4 * kBoundMs},
        {"work of four bounds, process stopped a while", Stalled, Working, 4 * kBoundMs},
        {"a wait of four bounds for another thread, busy machine", Busy, Waiting, 4 * kBoundMs},
        {"a mutex held by another thread for four bounds, busy machine", Busy, Locked, 4 * kBoundMs},
        {"a pipe read four bounds before it is written, busy machine", Busy, Reading, 4 * kBoundMs},
        {"yielding for four bounds on the clock, read as its own share, busy machine", Busy, Yielding, kOwnShare},
        {"sleeping 1 ms at a time for four bounds on the clock, read as its own share, busy machine", Busy, Sleeping,
         kOwnShare},
        {"a busy wait of four bounds on the clock, read as its own share, busy machine", Busy, BusyWaiting, kOwnShare},
        {"the event loop woken four bounds late, busy machine", Busy, WokenLate, 0},
        {"work of two bounds on waking from a stop, busy machine", Stalled, WorkingAfterStoppedWait, 2 * kBoundMs},
        {"its processor kept by the host for four bounds, busy machine", Busy, KeptByTheHost, 0},
        {"pipes read five half bounds before and after the host keeps its processor four bounds, after an earlier "
         "such hold, busy machine",
         Busy, WaitingAfterKeptByTheHost, 4 * kBoundMs},
    };
    // Slack the threads inherit ends every sleep of the probe's thread late
    // too.
    const struct
    {
        const char* name;
        unsigned long ns;
    } slacks[] = {{"", 0}, {", 20 ms timer slack", 20000000}};
    for (const auto& slack : slacks) {
        for (const auto& row : rows) {
            QTest::newRow(qPrintable(QString::fromLatin1(row.name) + QLatin1String(slack.name)))
                << row.machine << row.thread << slack.ns << row.heldMs;
        }
    }
}

void tst_GuiProbe::holdsAreTheThreadsOwn()
{
    QFETCH(Machine, machine);
    QFETCH(Thread, thread);
    QFETCH(unsigned long, slackNs);
    QFETCH(qint64, heldMs);

    const TimerSlack slack(slackNs);
    const BusyThreads busy;
    // The process stopped for two bounds, as a shared machine does when it
    // runs others.
    KelvoTest_ProcessStall stall(2 * kBoundMs);
    QVERIFY(stall.isReady());

    // Beneath the probe, as the machine is.
    AfterAWait afterAWait;
    KelvoTest_GuiProbe probe;
    probe.start();
    // Light work: 5 ms at a time, with the events served between.
    int slices = 0;
    QTimer slicer;
    connect(&slicer, &QTimer::timeout, [&slices] {
        work(5);
        ++slices;
    });
    slicer.start(20);
    bool stoppedWhileWaiting = false;
    // Whether the row's hold is over: light work is over after 50 slices.
    bool over = false;
    if (thread == WorkingAfterStoppedWait) {
        // The whole process stopped while the loop waits for events, and
        // work of two bounds the first thing it does on waking: the stop is
        // the machine's, the work after it the thread's own.
        afterAWait.once([&stall, &stoppedWhileWaiting, &over] {
            stall.begin();
            stoppedWhileWaiting = stall.waitUntilWoken();
            QMetaObject::invokeMethod(
                qApp,
                [&over] {
                    work(2 * kBoundMs);
                    over = true;
                },
                Qt::QueuedConnection);
        });
    } else if (machine == Stalled) {
        stall.begin();
    }
    qint64 ownMs = -1;
    if (thread == Working) {
        QTimer::singleShot(0, [&over] {
            work(4 * kBoundMs);
            over = true;
        });
    } else if (thread == Waiting || thread == Locked || thread == Reading) {
        QTimer::singleShot(0, [thread, &over] {
            waitForAnother(thread, 4 * kBoundMs);
            over = true;
        });
    } else if (thread == Sleeping) {
        QTimer::singleShot(0, [&ownMs, &over] {
            ownMs = sleepInSteps(4 * kBoundMs);
            over = true;
        });
    } else if (thread == BusyWaiting || thread == Yielding) {
        QTimer::singleShot(0, [thread, &ownMs, &over] {
            ownMs = spin(4 * kBoundMs, thread == Yielding);
            over = true;
        });
    } else if (thread == KeptByTheHost) {
        QTimer::singleShot(0, [&over] {
            keptByTheHost(4 * kBoundMs);
            over = true;
        });
    } else if (thread == WaitingAfterKeptByTheHost) {
        // Waits of the thread's own, five bounds in all, around a hold of
        // the host's, in a later stretch than another such hold (the
        // probe's tick, due first, comes between): the waits count, the
        // holds do not. The fake hold also hides the switch on waking from
        // its sleep, and with it the thread's standing ready then, which
        // the probe leaves out already: the waits read at four bounds at
        // least, not at five.
        QTimer::singleShot(0, [&over] {
            keptByTheHost(4 * kBoundMs);
            QTimer::singleShot(100, [&over] {
                waitForAnother(Reading, 5 * kBoundMs / 2);
                keptByTheHost(4 * kBoundMs);
                waitForAnother(Reading, 5 * kBoundMs / 2);
                over = true;
            });
        });
    } else if (thread == WokenLate) {
        // Woken four bounds late from a wait while idle in its event loop a
        // few ticks, as a program with nothing to do is.
        QTimer::singleShot(0, [&afterAWait, &over] {
            afterAWait.once([&over] {
                QThread::msleep(4 * kBoundMs);
                over = true;
            });
            QEventLoop idle;
            QTimer::singleShot(30, &idle, &QEventLoop::quit);
            idle.exec();
        });
    }
    QVERIFY(kelvoTestWaitFor(
        [&] { return (thread == Light ? slices >= 50 : over) && (machine != Stalled || stall.isOver()); }));
    if (heldMs == kOwnShare) {
        QVERIFY2(ownMs >= 0, "the hold did not run");
        qInfo("The thread's own share of its hold: %lld ms.", ownMs);
        heldMs = ownMs;
    }
    if (thread == WokenLate || thread == WorkingAfterStoppedWait)
        QVERIFY2(afterAWait.done(), "the event loop waited elsewhere than in GLib's poll");
    if (thread == WorkingAfterStoppedWait)
        QVERIFY2(stoppedWhileWaiting, "the process was not stopped while the event loop waited");
    const qint64 longest = probe.longestHoldMs();
    qInfo("The longest hold: %lld ms.", longest);
    if (heldMs)
        QVERIFY2(longest >= heldMs, qPrintable(QString::number(longest) + " ms for " + QString::number(heldMs)));
    else
        QVERIFY2(longest < kBoundMs, qPrintable(QString::number(longest) + " ms"));
}

void tst_GuiProbe::aStopJustBeforeAskingIsTheMachines()
{
    const BusyThreads busy;
    KelvoTest_GuiProbe probe;
    // The probe's thread learns of a stop only once it runs again, which may
    // be after the GUI thread asks; a few stops make that race come.
    for (int stop = 0; stop < 6; ++stop) {
        // Wakes the process twice, should it stop itself only after the first.
        QProcess waker;
        waker.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QStringLiteral("read go && sleep %1 && kill -CONT $0 && sleep 2 && kill -CONT $0")
                                               .arg(2 * kBoundMs / 1000.0),
                     QString::number(QCoreApplication::applicationPid())});
        QVERIFY(waker.waitForStarted(kKelvoTestPatienceMs));
        probe.start();
        waker.write("go\n");
        QVERIFY(waker.waitForBytesWritten(kKelvoTestPatienceMs));
        ::kill(::getpid(), SIGSTOP);
        const qint64 longest = probe.longestHoldMs();
        waker.kill();
        QVERIFY(waker.waitForFinished(kKelvoTestPatienceMs));
        QVERIFY2(longest < kBoundMs, qPrintable(QString::number(longest) + " ms"));
    }
}

QTEST_MAIN(tst_GuiProbe)
#include "tst_GuiProbe.moc"
