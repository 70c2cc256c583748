#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>

class QThread;

// How long the GUI thread keeps the program from answering: while running,
// a short timer ticks in the GUI thread, and a stretch between two ticks
// counts as held for the time the thread was not standing ready for a
// processor (it ran, or waited on another thread, or slept), beyond the
// longest such stretch a thread of the probe's own, which does nothing but
// sleep a tick at a time, saw in the same run. What the machine takes does
// not count: the time the thread stood ready while other processes ran,
// and the stalls in which a busy or shared machine runs no thread of the
// process at all (accounted to the thread as running or as sleeping); work
// and waits of the thread's own do.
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

    KelvoTest_GuiProbe();
    ~KelvoTest_GuiProbe() override;

    // Starts anew: the longest hold so far is forgotten. Called in the GUI
    // thread, as longestHoldMs() is.
    void start();
    // The longest hold since start, the one still running included.
    qint64 longestHoldMs() const;

private:
    // Of the calling thread, in ns: since a fixed moment, and standing ready
    // for a processor without one.
    struct Times
    {
        qint64 wall = 0;
        qint64 ready = 0;

        static Times ofThisThread();
        // Not standing ready since `earlier`.
        qint64 heldSince(const Times& earlier) const;
    };

    void tick();

    QTimer m_timer;
    Times m_atTick;
    // The longest stretch between two ticks, held as above.
    qint64 m_longestStretch = 0;
    // The longest stretch of the probe's own sleeping thread since start.
    std::atomic<qint64> m_machineStretch{0};
    std::atomic<bool> m_stop{false};
    QThread* m_reference = nullptr;
};
