#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

// Runs the calling thread's events until done() holds or timeoutMs have
// passed, and says whether it held. The servers wait with it rather than
// with the test library, so the demonstration centre links them without it.
template <typename Predicate>
bool kelvoTestWaitFor(Predicate done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(qMax<qint64>(1, deadline.remainingTime())));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!done())
            QThread::msleep(10);
    }
    return true;
}
