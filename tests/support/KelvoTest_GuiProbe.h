#pragma once

#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QTimer>
#include <QVector>
#include <QWaitCondition>

#include <atomic>

#include <glib.h>
#include <sched.h>

class QThread;

// How long the GUI thread keeps the program from answering: while running,
// a short timer ticks in the GUI thread, and a stretch between two ticks
// counts as held for the time the thread was neither waiting for events in
// its event loop nor standing ready for a processor the machine kept from
// it, less the time the process was stopped in that stretch outside those
// waits and the time a virtual machine's host was seen keeping the thread's
// processor while the thread was on it (KelvoTest_StolenTime). The GUI
// thread's running counts whole, and so do its waits off the processor (on
// other threads, a mutex, a pipe, a sleep) and its yielding (standing ready
// after it gave its processor away); a busy machine, a wait for events
// woken late, stops of the whole process and a host keeping the thread's
// processor do not count. Its standing ready for a processor the machine
// kept from it, after a wake or a preemption, is the machine's: a loop of
// short sleeps or a busy wait on the clock reads as the thread's running
// and sleeping in it, on a busy machine less than its clock time.
//
// A stop is one the process is woken from by SIGCONT, as a machine that
// stops and goes on with processes does (KelvoTest_ProcessStall too). The
// probe's own threads, one on each of up to four processors, sleep a tick
// at a time without timer slack and note where they lost time while neither
// running nor ready; a stop is where those of their losses that came up to
// its wake and lost about as much as the longest of them meet, ending at
// the wake at most. What one of them loses without a wake is no stop: a
// virtual machine's host holds back one processor, or two at once now and
// then, for up to a tenth of a second; and one of them may stand ready
// through a whole stop on a busy machine, losing nothing. While a probe
// lives, a stop ends a sleep or a poll in any thread of the process early
// with EINTR, as any signal's handler does, and the signal of the GUI
// thread's timer on its running may end one of that thread's. The event
// loop's waits are those of GLib's main context, which Qt's event loop uses
// on Linux (kelvoTestWaitFor waits there too).
//
//   KelvoTest_GuiProbe probe;
//   probe.start();
//   ... act and wait for the outcome ...
//   QVERIFY(probe.longestHoldMs() < KelvoTest_GuiProbe::kHoldBoundMs);
class KelvoTest_GuiProbe : public QObject
{
public:
    // Far above what reading and laying out cut server texts costs, far
    // below the seconds that whole ones held the program; sanitizer builds
    // run that code about three times slower.
#ifdef __SANITIZE_ADDRESS__
    static constexpr qint64 kHoldBoundMs = 3000;
#else
    static constexpr qint64 kHoldBoundMs = 1000;
#endif
    // A reply of many records read away from the GUI thread and shown as far
    // as a view holds: about the tenth of a second nobody notices, with room
    // for a slow machine; whole lists built held the program for seconds.
#ifdef __SANITIZE_ADDRESS__
    static constexpr qint64 kReplyHoldBoundMs = 900;
#else
    static constexpr qint64 kReplyHoldBoundMs = 300;
#endif

    // Made and destroyed in the GUI thread; probes made while another one
    // lives go before it.
    KelvoTest_GuiProbe();
    ~KelvoTest_GuiProbe() override;
    KelvoTest_GuiProbe(const KelvoTest_GuiProbe&) = delete;
    KelvoTest_GuiProbe& operator=(const KelvoTest_GuiProbe&) = delete;

    // Starts anew: the longest hold so far is forgotten. Called in the GUI
    // thread, as longestHoldMs() is.
    void start();
    // The longest hold since start, the one still running included.
    qint64 longestHoldMs() const;

    // The calling thread's time waited for a processor, in ns, as the
    // scheduler counts it: a wait is counted once it ends, so all of it is
    // there while the thread runs.
    static qint64 readyNs();
    // What a yield in the GUI thread does beneath the probes: the
    // scheduler's yield, unless a test stands there as the machine.
    static int (*s_yieldBeneath)();

private:
    // Of the calling thread, in ns, since a fixed moment or over a span: the
    // wall clock, time running, and time standing ready for a processor
    // without one.
    struct Times
    {
        qint64 wall = 0;
        qint64 run = 0;
        qint64 ready = 0;

        static Times ofThisThread();
        Times operator-(const Times& earlier) const;
        Times& operator+=(const Times& more);
    };

    // A span of wall time, in ns, and how the GUI thread spent it outside
    // its waits for events: running, standing ready (of which while it
    // yielded), and the rest (waiting on something else, stopped, or kept
    // from its processor by the host, of which that much was noted).
    struct Stretch
    {
        qint64 from = 0;
        qint64 to = 0;
        Times spent;
        qint64 yielded = 0;
        qint64 stolen = 0;
    };

    // A span, in ns, within which one of the probe's own threads lost time
    // beyond its ticks' sleep while neither running nor ready, or the
    // process was stopped.
    struct Loss
    {
        qint64 from = 0;
        qint64 to = 0;
        // How much of it was lost.
        qint64 lost = 0;
    };

    // Stands for GLib's poll in the GUI thread's main context: the time in
    // it is waiting for events.
    static gint pollForEvents(GPollFD* fds, guint count, gint timeout);
    // Stands for sched_yield in the GUI thread while a probe lives.
    friend int ::sched_yield() noexcept;

    // The GUI thread's stretch from the last tick to `now`, with the time
    // stolen from its turns so far.
    Stretch sinceTick(const Times& now, qint64 stolen) const;
    void tick();
    // The process's stops, in order, from the probe threads' `count` lists
    // of losses (each in order) and the wakes by SIGCONT.
    static QVector<Loss> stopsOf(const QVector<Loss>* lists, int count);
    // Whether a loss of the lists is too long for a host's hold and its wake
    // may still come.
    static bool awaitsWake(const QVector<Loss>* lists, int count);
    // How much of [from, to) the GUI thread spent outside its waits for
    // events.
    qint64 outsideWaits(qint64 from, qint64 to) const;
    // Sleeps a tick at a time and records what reference `index` lost.
    void keepTime(int index, int processor);

    // The poll that stood before the first probe, and the probes living, the
    // newest first.
    static GPollFunc s_poll;
    static KelvoTest_GuiProbe* s_newest;
    KelvoTest_GuiProbe* m_older = nullptr;

    QTimer m_timer;
    // The GUI thread's time in its waits for events and its yields since the
    // probe was made, and its times at the last tick, with those sums then.
    Times m_inPolls;
    qint64 m_inYields = 0;
    Times m_atTick;
    qint64 m_stolenAtTick = 0;
    Times m_pollsAtTick;
    qint64 m_yieldsAtTick = 0;
    // The GUI thread's stretches since start that it spent outside its waits
    // for events at all, and its waits for events that took time, in the
    // order they came.
    QVector<Stretch> m_held;
    QVector<Stretch> m_waits;
    // The probe's own threads (each on a processor of its own where the
    // process may run on several): each one's losses since start, in the
    // order they came, and when its last sleep was reckoned.
    static constexpr int kMaxReferences = 4;
    int m_referenceCount = 0;
    mutable QMutex m_lossLock;
    mutable QWaitCondition m_reckoned;
    QVector<Loss> m_losses[kMaxReferences];
    qint64 m_reckonedTo[kMaxReferences] = {};
    // Released by each of them once it has taken its first figures.
    QSemaphore m_measuring;
    std::atomic<bool> m_stop{false};
    QThread* m_references[kMaxReferences] = {};
};
