// Built into the tests of the threaded code in a ThreadSanitizer build
// (KELVO_TSAN) and nowhere else.
//
// Qt is not built with ThreadSanitizer, so what its mutex, wait condition,
// semaphore and thread join do inside the library is out of the
// sanitizer's sight: every access our code guards with them would be
// reported. These definitions take the place of Qt's entry points for the
// calls our code makes (a definition in the executable comes first in the
// dynamic symbol lookup), tell the sanitizer the order each establishes,
// and pass on to Qt's own. Calls Qt makes within itself are not seen here;
// what they leave unordered is Qt's own business (tests/tsan.supp).
//
// Events posted to another thread (queued calls and signals, deferred
// deletes) are ordered through one token: whatever a thread did before it
// posted happens before every queued call or deferred delete run
// afterwards, and what such a call on an object of ours did happens before
// a blocking call's return. It cannot tell the receivers apart, so a race whose two
// sides are each ordered with some unrelated posted event goes unseen.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMetaObject>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>
#include <QWidget>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

// The sanitizer's annotations of reads it is not to check.
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);

namespace {

// Qt's own definition of the entry point named `symbol`.
template <typename Fn>
Fn qtEntry(const char* symbol)
{
    void* entry = dlsym(RTLD_NEXT, symbol);
    if (!entry)
        qFatal("ThreadSanitizer shim: Qt has no %s", symbol);
    return reinterpret_cast<Fn>(entry);
}

// What every posting thread releases and every queued call acquires.
char sPosted;

// A thread's end, as the threads joining it see it: everything the thread
// did before finished() happens before a wait() that saw it end.
void releaseAtFinish(QThread* thread)
{
    static const char* const kMarked = "_kelvo_tsan_finish";
    if (thread->property(kMarked).toBool())
        return;
    thread->setProperty(kMarked, true);
    // The calls still queued to the thread's objects are destroyed after
    // this, undelivered, when the thread goes.
    QObject::connect(
        thread, &QThread::finished, thread,
        [thread] {
            __tsan_release(thread);
            __tsan_acquire(&sPosted);
        },
        Qt::DirectConnection);
}

// What a queued call releases once it ran, for the blocking caller.
char sCallDone;
// What a new connection releases and every emission acquires: a slot made
// in one thread may be called by a signal of another at once.
char sConnected;

void posting()
{
    __tsan_release(&sPosted);
}

void afterCall(Qt::ConnectionType type)
{
    if (type == Qt::BlockingQueuedConnection)
        __tsan_acquire(&sCallDone);
}

// A queued call or deferred delete, posted by another thread. The event is
// Qt's, made by the poster: its type is read before the order is known.
bool isPosted(QEvent* event)
{
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    const QEvent::Type type = event->type();
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    return type == QEvent::MetaCall || type == QEvent::DeferredDelete;
}

// Every event Qt hands to any object, Qt's own too, passes here first.
bool beforeDelivery(void** data)
{
    if (isPosted(static_cast<QEvent*>(data[1])))
        __tsan_acquire(&sPosted);
    return false;
}

[[maybe_unused]] const bool sDeliveryWatched = QInternal::registerCallback(QInternal::EventNotifyCallback, beforeDelivery);

// An object of ours handling `event` through the entry point `real`.
template <typename Object>
bool handleEvent(bool (*real)(Object*, QEvent*), Object* object, QEvent* event)
{
    const bool posted = isPosted(event);
    const bool handled = real(object, event);
    // A deferred delete has freed the object by now; only the address is
    // used.
    if (posted)
        __tsan_release(&sCallDone);
    return handled;
}

} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto real = qtEntry<void (*)(QMutex*)>("_ZN6QMutex4lockEv");
    real(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto real = qtEntry<bool (*)(QMutex*, int)>("_ZN6QMutex7tryLockEi");
    const bool locked = real(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    static const auto real = qtEntry<void (*)(QMutex*)>("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    real(this);
}

// The slow paths of a plain QBasicMutex; its fast paths are inline atomics
// the sanitizer sees on the same address.
void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto real = qtEntry<void (*)(QBasicMutex*)>("_ZN11QBasicMutex12lockInternalEv");
    real(this);
    __tsan_acquire(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto real = qtEntry<bool (*)(QBasicMutex*, int)>("_ZN11QBasicMutex12lockInternalEi");
    const bool locked = real(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept
{
    static const auto real = qtEntry<void (*)(QBasicMutex*)>("_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(this);
    real(this);
}

// Waiting gives the mutex up and takes it again.
bool QWaitCondition::wait(QMutex* mutex, QDeadlineTimer deadline)
{
    static const auto real
        = qtEntry<bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer)>("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(mutex);
    const bool woken = real(this, mutex, deadline);
    __tsan_acquire(mutex);
    return woken;
}

bool QWaitCondition::wait(QMutex* mutex, unsigned long time)
{
    static const auto real
        = qtEntry<bool (*)(QWaitCondition*, QMutex*, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(mutex);
    const bool woken = real(this, mutex, time);
    __tsan_acquire(mutex);
    return woken;
}

void QSemaphore::release(int n)
{
    static const auto real = qtEntry<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    real(this, n);
}

void QSemaphore::acquire(int n)
{
    static const auto real = qtEntry<void (*)(QSemaphore*, int)>("_ZN10QSemaphore7acquireEi");
    real(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n)
{
    static const auto real = qtEntry<bool (*)(QSemaphore*, int)>("_ZN10QSemaphore10tryAcquireEi");
    const bool taken = real(this, n);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    static const auto real = qtEntry<bool (*)(QSemaphore*, int, int)>("_ZN10QSemaphore10tryAcquireEii");
    const bool taken = real(this, n, timeout);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

void QThread::start(Priority priority)
{
    static const auto real = qtEntry<void (*)(QThread*, Priority)>("_ZN7QThread5startENS_8PriorityE");
    releaseAtFinish(this);
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static const auto real = qtEntry<bool (*)(QThread*, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = real(this, deadline);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

bool QThread::wait(unsigned long time)
{
    static const auto real = qtEntry<bool (*)(QThread*, unsigned long)>("_ZN7QThread4waitEm");
    const bool ended = real(this, time);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

bool QThread::isFinished() const
{
    static const auto real = qtEntry<bool (*)(const QThread*)>("_ZNK7QThread10isFinishedEv");
    const bool ended = real(this);
    if (ended)
        __tsan_acquire(const_cast<QThread*>(this));
    return ended;
}

void QMetaObject::activate(QObject* sender, const QMetaObject* meta, int localSignalIndex, void** argv)
{
    static const auto real
        = qtEntry<void (*)(QObject*, const QMetaObject*, int, void**)>("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    posting();
    __tsan_acquire(&sConnected);
    real(sender, meta, localSignalIndex, argv);
}

void QMetaObject::activate(QObject* sender, int signalOffset, int localSignalIndex, void** argv)
{
    static const auto real = qtEntry<void (*)(QObject*, int, int, void**)>("_ZN11QMetaObject8activateEP7QObjectiiPPv");
    posting();
    __tsan_acquire(&sConnected);
    real(sender, signalOffset, localSignalIndex, argv);
}

QMetaObject::Connection QObject::connectImpl(const QObject* sender, void** signal, const QObject* receiver,
                                             void** slotPtr, QtPrivate::QSlotObjectBase* slot,
                                             Qt::ConnectionType type, const int* types,
                                             const QMetaObject* senderMetaObject)
{
    using Real = QMetaObject::Connection (*)(const QObject*, void**, const QObject*, void**,
                                             QtPrivate::QSlotObjectBase*, Qt::ConnectionType, const int*,
                                             const QMetaObject*);
    static const auto real = qtEntry<Real>(
        "_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject");
    __tsan_release(&sConnected);
    return real(sender, signal, receiver, slotPtr, slot, type, types, senderMetaObject);
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    static const auto real = qtEntry<bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    posting();
    const bool invoked = real(object, slot, type, ret);
    afterCall(type);
    return invoked;
}

bool QMetaObject::invokeMethod(QObject* object, const char* member, Qt::ConnectionType type,
                               QGenericReturnArgument ret, QGenericArgument val0, QGenericArgument val1,
                               QGenericArgument val2, QGenericArgument val3, QGenericArgument val4,
                               QGenericArgument val5, QGenericArgument val6, QGenericArgument val7,
                               QGenericArgument val8, QGenericArgument val9)
{
    using Real = bool (*)(QObject*, const char*, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                          QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                          QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument);
    static const auto real = qtEntry<Real>("_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE"
                                           "22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
    posting();
    const bool invoked = real(object, member, type, ret, val0, val1, val2, val3, val4, val5, val6, val7, val8, val9);
    afterCall(type);
    return invoked;
}

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority)
{
    static const auto real
        = qtEntry<void (*)(QObject*, QEvent*, int)>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    posting();
    real(receiver, event, priority);
}

void QObject::deleteLater()
{
    static const auto real = qtEntry<void (*)(QObject*)>("_ZN7QObject11deleteLaterEv");
    posting();
    real(this);
}

bool QObject::event(QEvent* event)
{
    static const auto real = qtEntry<bool (*)(QObject*, QEvent*)>("_ZN7QObject5eventEP6QEvent");
    return handleEvent(real, this, event);
}

bool QThread::event(QEvent* event)
{
    static const auto real = qtEntry<bool (*)(QThread*, QEvent*)>("_ZN7QThread5eventEP6QEvent");
    return handleEvent(real, this, event);
}

bool QWidget::event(QEvent* event)
{
    static const auto real = qtEntry<bool (*)(QWidget*, QEvent*)>("_ZN7QWidget5eventEP6QEvent");
    return handleEvent(real, this, event);
}
