#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Runs a loop of many small steps on the GUI thread without holding it: a
// first batch of steps at once, so that a short loop is done when start()
// returns, then a short slice of time per turn of the event loop until no
// step is left; the window answers between them, even with several loops
// running. What a step reads must stay valid between turns (keep copies).
// GUI thread only.
class KelvoTrade_SlicedLoop : public QObject
{
    Q_OBJECT

public:
    // A slice on a later turn lasts about kSliceMs.
    static constexpr int kSliceMs = 5;

    // step does one step and returns false when none was left; sliceEnded,
    // when given, runs after every slice (the last one included). start()
    // runs firstSteps steps at once.
    KelvoTrade_SlicedLoop(int firstSteps, std::function<bool()> step, std::function<void()> sliceEnded = {},
                          QObject* parent = nullptr);

    // Runs the loop from wherever step stands; a loop already running goes
    // on from there too.
    void start();
    // The same, from the next turn on.
    void startLater();
    // No further step runs until the next start().
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

private:
    // Runs steps steps, or while the slice lasts when steps is 0.
    void runSlice(int steps);

    const int m_firstSteps;
    std::function<bool()> m_step;
    std::function<void()> m_sliceEnded;
    QTimer m_timer;
};
