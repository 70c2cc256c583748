#pragma once

#include <QObject>
#include <QTimer>

// How long the GUI thread works without answering: while running, a short
// timer ticks in the GUI thread and the longest stretch of the thread's own
// CPU time between two ticks is kept. What holds the thread with work (a
// reply read, a text laid out) shows as a long stretch; the time a loaded
// machine gives other processes does not count.
//
//   KelvoTest_GuiProbe probe;
//   probe.start();
//   ... act and wait for the outcome ...
//   QVERIFY(probe.longestWorkMs() < 1000);
class KelvoTest_GuiProbe : public QObject
{
public:
    KelvoTest_GuiProbe();

    // Starts anew: the longest stretch so far is forgotten. Called in the
    // GUI thread, as longestWorkMs() is.
    void start();
    // The longest stretch since start, the one still running included.
    qint64 longestWorkMs() const;

private:
    void tick();
    // The CPU time the calling thread has used, in ns.
    static qint64 threadCpuNs();

    QTimer m_timer;
    qint64 m_atTick = -1;
    qint64 m_longest = 0;
};
