/*
 * Keeps two parallel lists, arguments and threads, in which index i is the same emission; record()
 * extends both under one lock.
 */
#include "KelvoTest_SignalWaiter.h"

#include <QMutexLocker>
#include <QTest>

int KelvoTest_SignalWaiter::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_arguments.size();
}

QVariantList KelvoTest_SignalWaiter::at(int i) const
{
    QMutexLocker lock(&m_mutex);
    // value() returns a default for an index out of range, so no check is needed.
    return m_arguments.value(i);
}

QThread* KelvoTest_SignalWaiter::threadOf(int i) const
{
    QMutexLocker lock(&m_mutex);
    return m_threads.value(i);
}

bool KelvoTest_SignalWaiter::wait(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return this->count() >= count; }, timeoutMs);
}

bool KelvoTest_SignalWaiter::stays(int count, int timeoutMs) const
{
    QTest::qWait(timeoutMs);
    return this->count() == count;
}

void KelvoTest_SignalWaiter::record(const QVariantList& arguments)
{
    QMutexLocker lock(&m_mutex);
    m_arguments.append(arguments);
    // The connection is direct, so this is the emitting thread, not the waiter's.
    m_threads.append(QThread::currentThread());
}
