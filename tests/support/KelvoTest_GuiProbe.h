#pragma once

#include <QMutex>
#include <QObject>
#include <QTimer>
#include <QVector>
#include <QWaitCondition>

#include <atomic>

#include <glib.h>

class QThread;

// How long the GUI thread keeps the program from answering: while running,
// a short timer ticks in the GUI thread, and a stretch between two ticks
// counts as held for the time the thread was neither waiting for events in
// its event loop nor standing ready for a processor (it ran, or waited on
// another thread, or slept), less what the machine took from a thread of the
// probe's own in the same stretch, outside the GUI thread's waits for events
// (those count for nothing already): that thread only sleeps a tick at a
// time, so all it loses beyond its ticks (woken late, or run by nobody while
// the machine stops the process) is the machine's. Work and waits of the GUI
// thread's own count; the time it stood ready while other processes ran, a
// wait for events woken late, and stalls of the whole process do not. The
// event loop's waits are those of GLib's main context, which Qt's event loop
// uses on Linux (kelvoTestWaitFor waits there too).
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

private:
    // Of the calling thread, in ns: since a fixed moment, standing ready for
    // a processor without one, and waiting for events (as counted by a probe).
    struct Times
    {
        qint64 wall = 0;
        qint64 ready = 0;
        qint64 waiting = 0;

        static Times ofThisThread(qint64 waiting = 0);
        // Neither standing ready nor waiting for events since `earlier`.
        qint64 heldSince(const Times& earlier) const;
    };

    // Stands for GLib's poll in the GUI thread's main context: the time in
    // it, less the time ready, is waiting for events.
    static gint pollForEvents(GPollFD* fds, guint count, gint timeout);

    // A span of wall time, in ns, and what in it counts.
    struct Stretch
    {
        qint64 from = 0;
        qint64 to = 0;
        qint64 counted = 0;
    };

    void tick();
    // How much of [from, to) the GUI thread spent outside its waits for
    // events; `next` is the first wait that may meet it and moves on.
    qint64 outsideWaits(qint64 from, qint64 to, int& next) const;

    // The poll that stood before the first probe, and the probes living, the
    // newest first.
    static GPollFunc s_poll;
    static KelvoTest_GuiProbe* s_newest;
    KelvoTest_GuiProbe* m_older = nullptr;

    QTimer m_timer;
    // The GUI thread's waiting for events since the probe was made.
    qint64 m_waiting = 0;
    Times m_atTick;
    // The GUI thread's stretches since start that held it at all, held as
    // above, and its waits for events that took time, in the order they came.
    QVector<Stretch> m_held;
    QVector<Stretch> m_waits;
    // The probe's own thread's losses since start, in the order they came,
    // and when its last sleep was reckoned.
    mutable QMutex m_lossLock;
    mutable QWaitCondition m_reckoned;
    QVector<Stretch> m_losses;
    qint64 m_reckonedTo = 0;
    std::atomic<bool> m_stop{false};
    QThread* m_reference = nullptr;
};
