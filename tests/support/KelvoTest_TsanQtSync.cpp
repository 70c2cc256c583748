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
// Each order is told per object and per event, never through one token for
// every thread: a token shared by all would order any two threads that post
// or connect anything at all, and hide the races between them.
// - A signal: what the emitting thread did before the emission (and the
//   copies Qt makes of its arguments for a queued call) happens before each
//   queued call that emission posted is run; what a thread did before it
//   connected to an object happens before that object's later emissions.
// - A queued call posted with invokeMethod, a deferred delete, an event
//   posted with postEvent: what the posting thread did before happens
//   before that call, that delete, that event is delivered.
// - A queued call our code waits for (blocking): what it did happens before
//   the waiting call returns.

#include <QByteArray>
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

#include <QtCore/private/qobject_p.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <future>
#include <utility>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

// The sanitizer's annotations of reads it is not to check.
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);

namespace {

// Qt's own definition of an entry point, found by its symbol at the first
// call. A function-local static would order every later caller after the
// first one (its guard), and hide the races between them: the pointer is
// kept where the sanitizer sees no order.
template <typename Fn>
class QtEntry
{
public:
    explicit constexpr QtEntry(const char* symbol)
        : mSymbol(symbol)
    {
    }

    Fn get()
    {
        Fn found = mFound.load(std::memory_order_relaxed);
        if (!found) {
            found = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, mSymbol));
            if (!found)
                qFatal("ThreadSanitizer shim: Qt has no %s", mSymbol);
            mFound.store(found, std::memory_order_relaxed);
        }
        return found;
    }

private:
    const char* const mSymbol;
    std::atomic<Fn> mFound { nullptr };
};

// The sanitizer's synchronization objects of one QObject, apart from the
// object's own address (a thread's end, a mutex): an object is larger than
// the last of these.
enum class Order { Emitted = 1, Connected, Invoked, Deleted, Handled };

void* orderOf(const void* object, Order order)
{
    return const_cast<char*>(static_cast<const char*>(object)) + static_cast<int>(order);
}

// A thread's end, as the threads joining it see it: everything the thread
// did before finished() happens before a wait() that saw it end.
void releaseAtFinish(QThread* thread)
{
    static const char* const kMarked = "_kelvo_tsan_finish";
    if (thread->property(kMarked).toBool())
        return;
    thread->setProperty(kMarked, true);
    QObject::connect(
        thread, &QThread::finished, thread, [thread] { __tsan_release(thread); }, Qt::DirectConnection);
}

// The order the queued call being posted by this thread is delivered
// under, while Qt copies its arguments.
thread_local void* tPosting = nullptr;

// Releases `order` for a queued call about to be posted, and again after
// each copy of its arguments (made before Qt posts it).
class Posting
{
public:
    explicit Posting(void* order)
        : mOrder(order)
        , mOuter(tPosting)
    {
        __tsan_release(mOrder);
        tPosting = mOrder;
    }
    ~Posting() { tPosting = mOuter; }
    Posting(const Posting&) = delete;
    Posting& operator=(const Posting&) = delete;

private:
    void* const mOrder;
    void* const mOuter;
};

// A registered type's copy for a queued call runs in our code (its copy
// constructor), inside Qt after the posting was released: each registered
// constructor is reached through a stand-in that releases the posting's
// order once the copy is made.
using Constructor = QMetaType::Constructor;
constexpr std::size_t kConstructors = 512;
// Kept with relaxed atomics, so that registering a type orders no thread
// with another: Qt's own registry keeps the registrations in order.
std::atomic<Constructor> sConstructors[kConstructors];
std::atomic<std::size_t> sConstructorsGiven { 0 };

template <std::size_t N>
void* constructThenRelease(void* where, const void* copy)
{
    void* made = sConstructors[N].load(std::memory_order_relaxed)(where, copy);
    if (copy && tPosting)
        __tsan_release(tPosting);
    return made;
}

template <std::size_t... N>
constexpr std::array<Constructor, sizeof...(N)> standIns(std::index_sequence<N...>)
{
    return { { &constructThenRelease<N>... } };
}

Constructor standInFor(Constructor constructor)
{
    static constexpr std::array<Constructor, kConstructors> kStandIns = standIns(std::make_index_sequence<kConstructors>());
    const std::size_t given = std::min(sConstructorsGiven.load(std::memory_order_relaxed), kConstructors);
    for (std::size_t slot = 0; slot < given; ++slot) {
        if (sConstructors[slot].load(std::memory_order_relaxed) == constructor)
            return kStandIns[slot];
    }
    const std::size_t slot = sConstructorsGiven.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kConstructors)
        qFatal("ThreadSanitizer shim: more than %zu registered types", kConstructors);
    sConstructors[slot].store(constructor, std::memory_order_relaxed);
    return kStandIns[slot];
}

// What Qt made and another thread reads is read before the order is known.
template <typename Value, typename Read>
Value readUnordered(Read read)
{
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    const Value value = read();
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    return value;
}

bool isQueuedCall(QEvent* event)
{
    return readUnordered<QEvent::Type>([event] { return event->type(); }) == QEvent::MetaCall;
}

// Every event Qt hands to any object, Qt's own too, passes here first.
bool beforeDelivery(void** data)
{
    const QObject* receiver = static_cast<QObject*>(data[0]);
    QEvent* event = static_cast<QEvent*>(data[1]);
    // An event our code posted.
    __tsan_acquire(event);
    const QEvent::Type type = readUnordered<QEvent::Type>([event] { return event->type(); });
    if (type == QEvent::DeferredDelete) {
        __tsan_acquire(orderOf(receiver, Order::Deleted));
    } else if (type == QEvent::MetaCall) {
        const QObject* sender
            = readUnordered<const QObject*>([event] { return static_cast<QAbstractMetaCallEvent*>(event)->sender(); });
        __tsan_acquire(sender ? orderOf(sender, Order::Emitted) : orderOf(receiver, Order::Invoked));
    }
    return false;
}

[[maybe_unused]] const bool sDeliveryWatched = QInternal::registerCallback(QInternal::EventNotifyCallback, beforeDelivery);

// An object of ours handling `event` through the entry point `real`.
template <typename Object>
bool handleEvent(bool (*real)(Object*, QEvent*), Object* object, QEvent* event)
{
    const bool queued = isQueuedCall(event);
    const bool handled = real(object, event);
    if (queued)
        __tsan_release(orderOf(object, Order::Handled));
    return handled;
}

// A queued call to `object` posted with invokeMethod: a blocking caller
// sees what the call did.
template <typename Invoke>
bool invokeQueued(QObject* object, Qt::ConnectionType type, Invoke invoke)
{
    bool invoked;
    {
        Posting posting(orderOf(object, Order::Invoked));
        invoked = invoke();
    }
    if (type == Qt::BlockingQueuedConnection)
        __tsan_acquire(orderOf(object, Order::Handled));
    return invoked;
}

// An emission: what its thread did goes with the calls it queues, and it
// sees what the threads that connected to the sender did before.
template <typename Activate>
void emitting(QObject* sender, Activate activate)
{
    Posting posting(orderOf(sender, Order::Emitted));
    __tsan_acquire(orderOf(sender, Order::Connected));
    activate();
}

} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static QtEntry<void (*)(QMutex*)> entry("_ZN6QMutex4lockEv");
    const auto real = entry.get();
    real(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static QtEntry<bool (*)(QMutex*, int)> entry("_ZN6QMutex7tryLockEi");
    const auto real = entry.get();
    const bool locked = real(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    static QtEntry<void (*)(QMutex*)> entry("_ZN6QMutex6unlockEv");
    const auto real = entry.get();
    __tsan_release(this);
    real(this);
}

// The slow paths of a plain QBasicMutex; its fast paths are inline atomics
// the sanitizer sees on the same address.
void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    static QtEntry<void (*)(QBasicMutex*)> entry("_ZN11QBasicMutex12lockInternalEv");
    const auto real = entry.get();
    real(this);
    __tsan_acquire(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static QtEntry<bool (*)(QBasicMutex*, int)> entry("_ZN11QBasicMutex12lockInternalEi");
    const auto real = entry.get();
    const bool locked = real(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept
{
    static QtEntry<void (*)(QBasicMutex*)> entry("_ZN11QBasicMutex14unlockInternalEv");
    const auto real = entry.get();
    __tsan_release(this);
    real(this);
}

// Waiting gives the mutex up and takes it again.
bool QWaitCondition::wait(QMutex* mutex, QDeadlineTimer deadline)
{
    static QtEntry<bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer)> entry("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    const auto real = entry.get();
    __tsan_release(mutex);
    const bool woken = real(this, mutex, deadline);
    __tsan_acquire(mutex);
    return woken;
}

bool QWaitCondition::wait(QMutex* mutex, unsigned long time)
{
    static QtEntry<bool (*)(QWaitCondition*, QMutex*, unsigned long)> entry("_ZN14QWaitCondition4waitEP6QMutexm");
    const auto real = entry.get();
    __tsan_release(mutex);
    const bool woken = real(this, mutex, time);
    __tsan_acquire(mutex);
    return woken;
}

void QSemaphore::release(int n)
{
    static QtEntry<void (*)(QSemaphore*, int)> entry("_ZN10QSemaphore7releaseEi");
    const auto real = entry.get();
    __tsan_release(this);
    real(this, n);
}

void QSemaphore::acquire(int n)
{
    static QtEntry<void (*)(QSemaphore*, int)> entry("_ZN10QSemaphore7acquireEi");
    const auto real = entry.get();
    real(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n)
{
    static QtEntry<bool (*)(QSemaphore*, int)> entry("_ZN10QSemaphore10tryAcquireEi");
    const auto real = entry.get();
    const bool taken = real(this, n);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    static QtEntry<bool (*)(QSemaphore*, int, int)> entry("_ZN10QSemaphore10tryAcquireEii");
    const auto real = entry.get();
    const bool taken = real(this, n, timeout);
    if (taken)
        __tsan_acquire(this);
    return taken;
}

void QThread::start(Priority priority)
{
    static QtEntry<void (*)(QThread*, Priority)> entry("_ZN7QThread5startENS_8PriorityE");
    const auto real = entry.get();
    releaseAtFinish(this);
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static QtEntry<bool (*)(QThread*, QDeadlineTimer)> entry("_ZN7QThread4waitE14QDeadlineTimer");
    const auto real = entry.get();
    const bool ended = real(this, deadline);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

bool QThread::wait(unsigned long time)
{
    static QtEntry<bool (*)(QThread*, unsigned long)> entry("_ZN7QThread4waitEm");
    const auto real = entry.get();
    const bool ended = real(this, time);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

bool QThread::isFinished() const
{
    static QtEntry<bool (*)(const QThread*)> entry("_ZNK7QThread10isFinishedEv");
    const auto real = entry.get();
    const bool ended = real(this);
    if (ended)
        __tsan_acquire(const_cast<QThread*>(this));
    return ended;
}

// QThread::create runs its function through a deferred std::future, inside
// a once-call, where the sanitizer checks nothing the function does: our
// threads are FunctionThreads.
QThread* QThread::createThreadImpl(std::future<void>&&)
{
    qFatal("ThreadSanitizer shim: QThread::create hides its thread from the sanitizer; use FunctionThread");
}

void QMetaObject::activate(QObject* sender, const QMetaObject* meta, int localSignalIndex, void** argv)
{
    static QtEntry<void (*)(QObject*, const QMetaObject*, int, void**)> entry("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    const auto real = entry.get();
    emitting(sender, [&] { real(sender, meta, localSignalIndex, argv); });
}

void QMetaObject::activate(QObject* sender, int signalOffset, int localSignalIndex, void** argv)
{
    static QtEntry<void (*)(QObject*, int, int, void**)> entry("_ZN11QMetaObject8activateEP7QObjectiiPPv");
    const auto real = entry.get();
    emitting(sender, [&] { real(sender, signalOffset, localSignalIndex, argv); });
}

QMetaObject::Connection QObject::connectImpl(const QObject* sender, void** signal, const QObject* receiver,
                                             void** slotPtr, QtPrivate::QSlotObjectBase* slot,
                                             Qt::ConnectionType type, const int* types,
                                             const QMetaObject* senderMetaObject)
{
    using Real = QMetaObject::Connection (*)(const QObject*, void**, const QObject*, void**,
                                             QtPrivate::QSlotObjectBase*, Qt::ConnectionType, const int*,
                                             const QMetaObject*);
    static QtEntry<Real> entry("_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject");
    const auto real = entry.get();
    if (sender)
        __tsan_release(orderOf(sender, Order::Connected));
    return real(sender, signal, receiver, slotPtr, slot, type, types, senderMetaObject);
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    static QtEntry<bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*)> entry("_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    const auto real = entry.get();
    return invokeQueued(object, type, [&] { return real(object, slot, type, ret); });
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
    static QtEntry<Real> entry("_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE"
                                           "22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
    const auto real = entry.get();
    return invokeQueued(object, type, [&] {
        return real(object, member, type, ret, val0, val1, val2, val3, val4, val5, val6, val7, val8, val9);
    });
}

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority)
{
    static QtEntry<void (*)(QObject*, QEvent*, int)> entry("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    const auto real = entry.get();
    __tsan_release(event);
    real(receiver, event, priority);
}

void QObject::deleteLater()
{
    static QtEntry<void (*)(QObject*)> entry("_ZN7QObject11deleteLaterEv");
    const auto real = entry.get();
    __tsan_release(orderOf(this, Order::Deleted));
    real(this);
}

bool QObject::event(QEvent* event)
{
    static QtEntry<bool (*)(QObject*, QEvent*)> entry("_ZN7QObject5eventEP6QEvent");
    const auto real = entry.get();
    return handleEvent(real, this, event);
}

bool QThread::event(QEvent* event)
{
    static QtEntry<bool (*)(QThread*, QEvent*)> entry("_ZN7QThread5eventEP6QEvent");
    const auto real = entry.get();
    return handleEvent(real, this, event);
}

bool QWidget::event(QEvent* event)
{
    static QtEntry<bool (*)(QWidget*, QEvent*)> entry("_ZN7QWidget5eventEP6QEvent");
    const auto real = entry.get();
    return handleEvent(real, this, event);
}

int QMetaType::registerNormalizedType(const ::QByteArray& normalizedTypeName, Destructor destructor,
                                      Constructor constructor, int size, QMetaType::TypeFlags flags,
                                      const QMetaObject* metaObject)
{
    using Real = int (*)(const ::QByteArray&, Destructor, Constructor, int, QMetaType::TypeFlags, const QMetaObject*);
    static QtEntry<Real> entry("_ZN9QMetaType22registerNormalizedTypeERK10QByteArrayPFvPvEPFS3_S3_PKvEi6"
                                           "QFlagsINS_8TypeFlagEEPK11QMetaObject");
    const auto real = entry.get();
    return real(normalizedTypeName, destructor, constructor ? standInFor(constructor) : nullptr, size, flags,
                metaObject);
}
