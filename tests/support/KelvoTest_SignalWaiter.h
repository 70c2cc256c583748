#pragma once

#include "KelvoTest_WaitFor.h"

#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QVariant>

// Records every emission of one signal, from whatever thread it comes, with
// its arguments (as QVariants; arguments of types the meta-type system does
// not know are recorded as invalid QVariants) and the emitting thread.
// wait() spins the caller's event loop until enough emissions came or the
// time is up, so it never hangs. Signals emitted after the waiter is gone
// are not its concern: stop the sender first.
//
//   KelvoTest_SignalWaiter ends(&link, &QThread::finished);
//   QVERIFY(ends.wait(1, kKelvoTestPatienceMs));
class KelvoTest_SignalWaiter : public QObject
{
public:
    template <typename Sender, typename Signal>
    KelvoTest_SignalWaiter(const Sender* sender, Signal signal)
    {
        connect(
            sender, signal, this, [this](auto... arguments) { record({toVariant(arguments)...}); },
            Qt::DirectConnection);
    }

    int count() const;
    // Arguments of emission i (empty when there is none).
    QVariantList at(int i) const;
    QThread* threadOf(int i) const;
    // Waits until at least count emissions in all were recorded.
    bool wait(int count = 1, int timeoutMs = kKelvoTestPatienceMs) const;
    // Waits timeoutMs, then true when exactly count emissions were recorded.
    bool stays(int count, int timeoutMs = 200) const;

private:
    template <typename T>
    static QVariant toVariant(const T& value)
    {
        if constexpr (QMetaTypeId2<T>::Defined)
            return QVariant::fromValue(value);
        else
            return QVariant();
    }

    void record(const QVariantList& arguments);

    mutable QMutex m_mutex;
    QList<QVariantList> m_arguments;
    QList<QThread*> m_threads;
};
