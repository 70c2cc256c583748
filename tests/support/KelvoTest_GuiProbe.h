#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// How long the GUI thread keeps the program from answering: while running,
// a short timer ticks in the GUI thread and the longest time between two
// ticks is kept. What holds the thread (a reply read, a text laid out)
// shows as a long wait; a loaded machine adds milliseconds.
//
//   KelvoTest_GuiProbe probe;
//   probe.start();
//   ... act and wait for the outcome ...
//   QVERIFY(probe.longestWaitMs() < 1000);
class KelvoTest_GuiProbe : public QObject
{
public:
    KelvoTest_GuiProbe();

    // Starts anew: the longest wait so far is forgotten.
    void start();
    // The longest wait since start, the wait still running included.
    qint64 longestWaitMs() const;

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};
