/*
 * Drives a step callback in slices, with one zero-interval single-shot timer that both schedules
 * the next slice and marks the loop as running.
 */
#include "KelvoTrade_SlicedLoop.h"

#include <QElapsedTimer>

KelvoTrade_SlicedLoop::KelvoTrade_SlicedLoop(int firstSteps, std::function<bool()> step,
                                             std::function<void()> sliceEnded, QObject* parent)
    : QObject(parent)
    , m_firstSteps(firstSteps)
    , m_step(std::move(step))
    , m_sliceEnded(std::move(sliceEnded))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] { runSlice(0); });
}

void KelvoTrade_SlicedLoop::start()
{
    m_timer.stop();
    runSlice(m_firstSteps);
}

void KelvoTrade_SlicedLoop::startLater()
{
    m_timer.start();
}

void KelvoTrade_SlicedLoop::stop()
{
    m_timer.stop();
}

void KelvoTrade_SlicedLoop::runSlice(int steps)
{
    QElapsedTimer slice;
    slice.start();
    bool more = true;
    // A count above 0 bounds the slice, else the clock does; it is read between steps, so one long
    // step overruns it.
    for (int done = 0; more && (steps > 0 ? done < steps : slice.elapsed() < kSliceMs); ++done)
        more = m_step();
    // The rest waits for the events that came meanwhile.
    if (more)
        m_timer.start();
    // Comes after the timer is set, so a stop() from the callback still cancels the next slice.
    if (m_sliceEnded)
        m_sliceEnded();
}
