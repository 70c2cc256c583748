#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Runs a loop of many small steps on the GUI thread without holding it: a
// first batch of steps at once, so that a short loop is done when start()
// returns, then a slice of time per turn of the event loop until no step is
// left. What a step reads must stay valid between turns (keep copies).
// GUI thread only.
class KelvoTrade_SlicedLoop : public QObject
{
    Q_OBJECT

public:
    // A slice lasts about kSliceMs, beyond the steps start() always runs.
    static constexpr int kSliceMs = 15;

    // step does one step and returns false when none was left; sliceEnded,
    // when given, runs after every slice (the last one included). start()
    // runs at least firstSteps steps at once.
    KelvoTrade_SlicedLoop(int firstSteps, std::function<bool()> step, std::function<void()> sliceEnded = {},
                          QObject* parent = nullptr);

    // Runs the loop from wherever step stands; a loop already running goes
    // on from there too.
    void start();
    // No further step runs until the next start().
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

private:
    void runSlice(int atLeast);

    const int m_firstSteps;
    std::function<bool()> m_step;
    std::function<void()> m_sliceEnded;
    QTimer m_timer;
};
