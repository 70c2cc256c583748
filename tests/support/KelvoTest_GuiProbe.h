#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// How long the GUI thread keeps the program from answering: while running,
// a short timer ticks in the GUI thread and the longest time between two
// ticks is kept, less the time the thread stood ready while other processes
// had the processors. What holds the thread (a reply read, a text laid out,
// a wait on another thread) counts; a busy machine does not.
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

    // Starts anew: the longest hold so far is forgotten. Called in the GUI
    // thread, as longestHoldMs() is.
    void start();
    // The longest hold since start, the one still running included.
    qint64 longestHoldMs() const;

private:
    void tick();
    // How long the calling thread has stood ready to run without a
    // processor, in ns; 0 where the system does not say.
    static qint64 readyNs();

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_readyAtTick = 0;
    qint64 m_longestNs = 0;
};
