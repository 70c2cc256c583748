#pragma once

#include "FunctionThread.h"

#include <QByteArray>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <functional>

// Holds `thread`, once started, where it has not yet entered run(), until
// released() holds; `held` is set when it got there. Connect before start().
inline void kelvoTestHoldBeforeRun(QThread* thread, std::function<bool()> released, std::atomic<bool>* held)
{
    QObject::connect(
        thread, &QThread::started, thread,
        [released, held] {
            *held = true;
            while (!released())
                QThread::msleep(1);
        },
        Qt::DirectConnection);
}

// Runs `destroy`; one that does not return within 20 s ends the test with
// `what` instead of holding it until its time-out.
inline void kelvoTestDestroyWatched(const std::function<void()>& destroy, const QByteArray& what)
{
    QSemaphore done;
    QThread* const watchdog = new FunctionThread([&done, what] {
        if (!done.tryAcquire(1, 20000))
            qFatal("%s: destroying it did not end", what.constData());
    });
    watchdog->start();
    destroy();
    done.release();
    watchdog->wait();
    delete watchdog;
}
