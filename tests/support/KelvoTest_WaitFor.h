#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>
#include <QTimer>

// The last guard of every wait for a state in the tests: how long a state
// may take to come before the test fails. One figure for all, far above what
// any state takes on a machine kept busy, so that load makes a test slower,
// never red; a state that never comes costs it once.
constexpr int kKelvoTestPatienceMs = 180000;

// Between two looks at a state, the calling thread waits for its events in
// its event loop, as a program with nothing to do does, for a tick at most;
// a thread without an event loop sleeps the tick.
inline void kelvoTestWaitForEvents(int ms)
{
    if (!QAbstractEventDispatcher::instance()) {
        QThread::msleep(ms);
        return;
    }
    QTimer tick;
    tick.setSingleShot(true);
    tick.start(ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs the calling thread's events until done() holds or timeoutMs have
// passed, and says whether it held. The servers wait with it rather than
// with the test library, so the demonstration centre links them without it.
template <typename Predicate>
bool kelvoTestWaitFor(Predicate done, int timeoutMs = kKelvoTestPatienceMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(qMax<qint64>(1, deadline.remainingTime())));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!done())
            kelvoTestWaitForEvents(int(qBound<qint64>(1, deadline.remainingTime(), 10)));
    }
    return true;
}
