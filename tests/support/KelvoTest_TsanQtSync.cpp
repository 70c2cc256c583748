// Built into the tests of the threaded code in a ThreadSanitizer build
// (KELVO_TSAN) and nowhere else.
//
// Qt is not built with ThreadSanitizer, so what its mutexes, wait
// conditions, semaphores, thread joins and event queues do inside the
// library is out of the sanitizer's sight: every access our code orders
// with them would be reported. These definitions take the place of Qt's
// entry points for the calls our code makes (a definition in the executable
// comes first in the dynamic symbol lookup), or watch Qt through the hooks
// it offers (signal begin and end, event delivery) and the sanitizer's own
// (allocation), tell the sanitizer the order each establishes, and pass on
// to Qt's own.
//
// Each order is told per call, per connection and per object, never through
// one token for many: a token shared by several calls would order each with
// what its thread did before any of them, and hide the races between them.
// - A queued call or posted event: what the posting thread did before it
//   (before the emission that queued it, before invokeMethod, deleteLater,
//   postEvent, and Qt's copies of its arguments) happens before it is
//   delivered, and nothing that thread did later. Qt allocates each queued
//   call while it posts it: an allocation made while a signal is emitted
//   (outside its direct slots) or while a call is posted carries the
//   allocating thread's order, which the call's delivery takes. QThread's
//   finished() is emitted inside Qt after run() returned, so its queued
//   slots see what run() did.
// - A slot object (a functor or member function connected, invoked or given
//   to a single-shot timer): the connecting, invoking or starting thread's
//   order goes with each of its calls; its captures are destroyed after its
//   construction and every call, wherever Qt drops its last reference (a
//   call delivered, one never delivered, a connection gone).
// - A blocking queued call: what it did happens before the emission or the
//   invokeMethod waiting for it returns.
// - A read-write lock: a write lock orders with every lock before and after
//   it; two read locks do not order with each other.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMetaObject>
#include <QMutex>
#include <QReadWriteLock>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWaitCondition>
#include <QWidget>

#include <QtCore/private/qobject_p.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <future>
#include <utility>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

// The sanitizer's annotations of reads it is not to check.
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
// The sanitizer calls malloc_hook after each allocation it serves.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));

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

// The sanitizer's synchronization objects, each at its own address inside
// the memory it belongs to (the object's own address is a thread's end or a
// lock): an object, a slot object and an allocation are larger than these.
enum class Order {
    // Of a QObject: a blocking queued call it handled.
    Handled = 1,
    // Of a slot object: made and handed to Qt; called.
    Made = 2,
    Called = 3,
    // Of a read-write lock: its read locks released.
    Read = 4,
    // Of an allocation (a posted event, a queued argument's copy).
    Posted = 7,
};

void* orderOf(const volatile void* memory, Order order)
{
    return const_cast<char*>(static_cast<const volatile char*>(memory)) + static_cast<int>(order);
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

// Whether this thread's allocations now carry its order: while a signal is
// emitted (but not inside the slots it calls directly) and while our code
// posts a call. Kept per thread as a stack, with each emission's argument
// array (its blocking calls release there).
class Posting
{
public:
    static void push(bool posting, void** argv = nullptr)
    {
        if (tDepth >= kDepth)
            qFatal("ThreadSanitizer shim: signals nested %d deep", kDepth);
        tPosting[tDepth] = posting;
        tArgv[tDepth] = argv;
        ++tDepth;
    }
    static void** pop()
    {
        --tDepth;
        return tArgv[tDepth];
    }
    static bool now() { return tDepth > 0 && tPosting[tDepth - 1]; }

private:
    static constexpr int kDepth = 256;
    static thread_local int tDepth;
    static thread_local bool tPosting[kDepth];
    static thread_local void** tArgv[kDepth];
};

thread_local int Posting::tDepth = 0;
thread_local bool Posting::tPosting[Posting::kDepth] = {};
thread_local void** Posting::tArgv[Posting::kDepth] = {};

class PostingScope
{
public:
    explicit PostingScope(bool posting) { Posting::push(posting); }
    ~PostingScope() { Posting::pop(); }
    PostingScope(const PostingScope&) = delete;
    PostingScope& operator=(const PostingScope&) = delete;
};

void afterAllocation(const volatile void* block, std::size_t)
{
    if (block && Posting::now())
        __tsan_release(orderOf(block, Order::Posted));
}

// The sanitizer takes the two hooks together; what is freed takes its
// orders with it.
void beforeFree(const volatile void*) { }

// Every emission, Qt's own included, and every slot an emission calls
// directly by its index.
void signalBegins(QObject*, int, void** argv)
{
    Posting::push(true, argv);
}

void signalEnds(QObject*, int)
{
    // A blocking queued slot released its order at the emission's
    // argument array.
    if (void** argv = Posting::pop())
        __tsan_acquire(argv);
}

void slotBegins(QObject*, int, void**)
{
    Posting::push(false);
}

void slotEnds(QObject*, int)
{
    Posting::pop();
}

QSignalSpyCallbackSet sSignalCallbacks { signalBegins, slotBegins, signalEnds, slotEnds };

bool watchPosting()
{
    if (!__sanitizer_install_malloc_and_free_hooks(afterAllocation, beforeFree))
        qFatal("ThreadSanitizer shim: no room for an allocation hook");
    qt_register_signal_spy_callbacks(&sSignalCallbacks);
    return true;
}

[[maybe_unused]] const bool sPostingWatched = watchPosting();

// A queued call as Qt lays it out (qobject_p.h), for what its accessors do
// not give: whether a thread waits for it and how many arguments it holds.
struct MetaCallLayout : QEvent {
    int signalId;
    const QObject* sender;
    QSemaphore* semaphore;
    struct {
        QtPrivate::QSlotObjectBase* slotObj;
        void** args;
        QObjectPrivate::StaticMetaCallFunction callFunction;
        int nargs;
        ushort methodOffset;
        ushort methodRelative;
    } d;
    char prealloc[3 * (sizeof(void*) + sizeof(int))];
};
static_assert(sizeof(MetaCallLayout) == sizeof(QMetaCallEvent), "QMetaCallEvent is laid out otherwise");

// The queued call this thread is delivering: its arguments, and whether a
// thread waits for it.
struct Delivery {
    void** args = nullptr;
    bool blocking = false;
};
thread_local Delivery tDelivery;

Delivery deliveryOf(QEvent* event)
{
    return readUnordered<Delivery>([event] {
        Delivery delivery;
        if (event->type() != QEvent::MetaCall)
            return delivery;
        auto* call = dynamic_cast<QMetaCallEvent*>(event);
        if (!call)
            return delivery;
        const auto* layout = reinterpret_cast<const MetaCallLayout*>(call);
        if (layout->d.args != call->args())
            qFatal("ThreadSanitizer shim: QMetaCallEvent is laid out otherwise");
        delivery.args = call->args();
        delivery.blocking = layout->semaphore != nullptr;
        return delivery;
    });
}

// Every event Qt hands to any object, Qt's own too, passes here first.
bool beforeDelivery(void** data)
{
    QEvent* event = static_cast<QEvent*>(data[1]);
    __tsan_acquire(orderOf(event, Order::Posted));
    const Delivery delivery = deliveryOf(event);
    if (delivery.args && !delivery.blocking) {
        // The copies Qt made of the arguments (a blocking call's are the
        // emitter's own).
        const auto* layout = reinterpret_cast<const MetaCallLayout*>(event);
        const int count = readUnordered<int>([layout] { return layout->d.nargs; });
        for (int i = 1; i < count; ++i) {
            if (void* copy = readUnordered<void*>([&delivery, i] { return delivery.args[i]; }))
                __tsan_acquire(orderOf(copy, Order::Posted));
        }
    }
    tDelivery = delivery;
    return false;
}

[[maybe_unused]] const bool sDeliveryWatched = QInternal::registerCallback(QInternal::EventNotifyCallback, beforeDelivery);

// What a blocking queued call did, for the thread waiting for it: at the
// object that handled it, and at the argument array the emission passed.
void releaseBlockingCall(QObject* receiver, void** args)
{
    if (receiver)
        __tsan_release(orderOf(receiver, Order::Handled));
    if (args)
        __tsan_release(args);
}

// An object of ours handling `event` through the entry point `real`.
template <typename Object>
bool handleEvent(bool (*real)(Object*, QEvent*), Object* object, QEvent* event)
{
    const Delivery delivery = deliveryOf(event);
    const bool handled = real(object, event);
    if (delivery.blocking)
        releaseBlockingCall(object, delivery.args);
    return handled;
}

// A slot object as Qt lays it out (qobjectdefs_impl.h): its reference count
// and the function that calls, compares and destroys it.
using SlotImpl = void (*)(int which, QtPrivate::QSlotObjectBase* slot, QObject* receiver, void** args, bool* ret);
struct SlotLayout {
    QAtomicInt ref;
    SlotImpl impl;
};
static_assert(sizeof(SlotLayout) == sizeof(QtPrivate::QSlotObjectBase), "QSlotObjectBase is laid out otherwise");
constexpr std::size_t kSlotImplAt = offsetof(SlotLayout, impl);
enum SlotOperation { SlotDestroy, SlotCall, SlotCompare };

void slotDoes(SlotImpl real, int which, QtPrivate::QSlotObjectBase* slot, QObject* receiver, void** args, bool* ret)
{
    switch (which) {
    case SlotCall: {
        const Delivery delivery = tDelivery;
        const bool blocking = delivery.blocking && args && args == delivery.args;
        __tsan_acquire(orderOf(slot, Order::Made));
        {
            PostingScope inSlot(false);
            real(which, slot, receiver, args, ret);
        }
        __tsan_release(orderOf(slot, Order::Called));
        if (blocking)
            releaseBlockingCall(receiver, args);
        break;
    }
    case SlotDestroy: {
        __tsan_acquire(orderOf(slot, Order::Made));
        __tsan_acquire(orderOf(slot, Order::Called));
        PostingScope inSlot(false);
        real(which, slot, receiver, args, ret);
        break;
    }
    default:
        real(which, slot, receiver, args, ret);
        break;
    }
}

// Each slot object's own function is reached through a stand-in that tells
// the order. Kept with relaxed atomics, so that wrapping orders no thread
// with another.
constexpr std::size_t kSlotImpls = 4096;
std::atomic<SlotImpl> sSlotImpls[kSlotImpls];

template <std::size_t N>
void slotStandIn(int which, QtPrivate::QSlotObjectBase* slot, QObject* receiver, void** args, bool* ret)
{
    slotDoes(sSlotImpls[N].load(std::memory_order_relaxed), which, slot, receiver, args, ret);
}

template <std::size_t... N>
constexpr std::array<SlotImpl, sizeof...(N)> slotStandIns(std::index_sequence<N...>)
{
    return { { &slotStandIn<N>... } };
}

constexpr std::array<SlotImpl, kSlotImpls> kSlotStandIns = slotStandIns(std::make_index_sequence<kSlotImpls>());

SlotImpl slotStandInFor(SlotImpl real)
{
    if (std::find(kSlotStandIns.begin(), kSlotStandIns.end(), real) != kSlotStandIns.end())
        return real;
    const std::size_t first = std::hash<const void*>()(reinterpret_cast<const void*>(real)) % kSlotImpls;
    for (std::size_t step = 0; step < kSlotImpls; ++step) {
        const std::size_t at = (first + step) % kSlotImpls;
        SlotImpl held = sSlotImpls[at].load(std::memory_order_relaxed);
        if (!held && sSlotImpls[at].compare_exchange_strong(held, real, std::memory_order_relaxed))
            return kSlotStandIns[at];
        if (held == real)
            return kSlotStandIns[at];
    }
    qFatal("ThreadSanitizer shim: more than %zu slot types", kSlotImpls);
}

// A slot object our code hands to Qt: from now on it tells the order.
void handOver(QtPrivate::QSlotObjectBase* slot)
{
    if (!slot)
        return;
    char* at = reinterpret_cast<char*>(slot) + kSlotImplAt;
    SlotImpl impl;
    std::memcpy(&impl, at, sizeof impl);
    impl = slotStandInFor(impl);
    std::memcpy(at, &impl, sizeof impl);
    __tsan_release(orderOf(slot, Order::Made));
}

// A slot object of our own, to check at start that the layout holds.
class LayoutProbe : public QtPrivate::QSlotObjectBase
{
public:
    LayoutProbe()
        : QSlotObjectBase(&impl)
    {
    }
    static void impl(int, QSlotObjectBase*, QObject*, void**, bool*) { }
};

bool slotLayoutHolds()
{
    LayoutProbe probe;
    SlotImpl impl;
    std::memcpy(&impl, reinterpret_cast<const char*>(static_cast<QtPrivate::QSlotObjectBase*>(&probe)) + kSlotImplAt,
                sizeof impl);
    if (impl != &LayoutProbe::impl)
        qFatal("ThreadSanitizer shim: QSlotObjectBase is laid out otherwise");
    return true;
}

[[maybe_unused]] const bool sSlotLayoutChecked = slotLayoutHolds();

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

// A registered type's copy for a queued call runs in our code (its copy
// constructor), after Qt allocated it: each registered constructor is
// reached through a stand-in that releases the copy's order once made.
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
    if (copy && made && Posting::now())
        __tsan_release(orderOf(made, Order::Posted));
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

// Whether a call to `object` of this type is posted rather than made here.
bool posts(QObject* object, Qt::ConnectionType type)
{
    if (type == Qt::DirectConnection)
        return false;
    if (type != Qt::AutoConnection)
        return true;
    return readUnordered<QThread*>([object] { return object->thread(); }) != QThread::currentThread();
}

// A call to `object` through invokeMethod: a queued call carries the
// caller's order; a blocking caller sees what the call did.
template <typename Invoke>
bool invokeQueued(QObject* object, Qt::ConnectionType type, Invoke invoke)
{
    bool invoked;
    {
        PostingScope posting(posts(object, type));
        invoked = invoke();
    }
    if (type == Qt::BlockingQueuedConnection)
        __tsan_acquire(orderOf(object, Order::Handled));
    return invoked;
}

// The read-write locks this thread holds, and how, for unlock(), which does
// not say.
class HeldLocks
{
public:
    static void take(const QReadWriteLock* lock, bool read)
    {
        if (tCount >= kMost)
            qFatal("ThreadSanitizer shim: more than %d read-write locks held", kMost);
        tLocks[tCount] = lock;
        tRead[tCount] = read;
        ++tCount;
    }
    // Whether the lock was held for reading (the latest hold of it).
    static bool readHeld(const QReadWriteLock* lock)
    {
        for (int i = tCount - 1; i >= 0; --i) {
            if (tLocks[i] == lock)
                return tRead[i];
        }
        return false;
    }
    static void give(const QReadWriteLock* lock)
    {
        for (int i = tCount - 1; i >= 0; --i) {
            if (tLocks[i] == lock) {
                std::copy(tLocks + i + 1, tLocks + tCount, tLocks + i);
                std::copy(tRead + i + 1, tRead + tCount, tRead + i);
                --tCount;
                return;
            }
        }
    }

private:
    static constexpr int kMost = 64;
    static thread_local int tCount;
    static thread_local const QReadWriteLock* tLocks[kMost];
    static thread_local bool tRead[kMost];
};

thread_local int HeldLocks::tCount = 0;
thread_local const QReadWriteLock* HeldLocks::tLocks[HeldLocks::kMost] = {};
thread_local bool HeldLocks::tRead[HeldLocks::kMost] = {};

// A read lock sees the write locks before it; a write lock sees every lock
// before it.
void lockedForRead(QReadWriteLock* lock)
{
    __tsan_acquire(lock);
    HeldLocks::take(lock, true);
}

void lockedForWrite(QReadWriteLock* lock)
{
    __tsan_acquire(lock);
    __tsan_acquire(orderOf(lock, Order::Read));
    HeldLocks::take(lock, false);
}

void releaseHeld(QReadWriteLock* lock)
{
    __tsan_release(HeldLocks::readHeld(lock) ? orderOf(lock, Order::Read) : static_cast<void*>(lock));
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

void QReadWriteLock::lockForRead()
{
    static QtEntry<void (*)(QReadWriteLock*)> entry("_ZN14QReadWriteLock11lockForReadEv");
    entry.get()(this);
    lockedForRead(this);
}

bool QReadWriteLock::tryLockForRead()
{
    static QtEntry<bool (*)(QReadWriteLock*)> entry("_ZN14QReadWriteLock14tryLockForReadEv");
    const bool locked = entry.get()(this);
    if (locked)
        lockedForRead(this);
    return locked;
}

bool QReadWriteLock::tryLockForRead(int timeout)
{
    static QtEntry<bool (*)(QReadWriteLock*, int)> entry("_ZN14QReadWriteLock14tryLockForReadEi");
    const bool locked = entry.get()(this, timeout);
    if (locked)
        lockedForRead(this);
    return locked;
}

void QReadWriteLock::lockForWrite()
{
    static QtEntry<void (*)(QReadWriteLock*)> entry("_ZN14QReadWriteLock12lockForWriteEv");
    entry.get()(this);
    lockedForWrite(this);
}

bool QReadWriteLock::tryLockForWrite()
{
    static QtEntry<bool (*)(QReadWriteLock*)> entry("_ZN14QReadWriteLock15tryLockForWriteEv");
    const bool locked = entry.get()(this);
    if (locked)
        lockedForWrite(this);
    return locked;
}

bool QReadWriteLock::tryLockForWrite(int timeout)
{
    static QtEntry<bool (*)(QReadWriteLock*, int)> entry("_ZN14QReadWriteLock15tryLockForWriteEi");
    const bool locked = entry.get()(this, timeout);
    if (locked)
        lockedForWrite(this);
    return locked;
}

void QReadWriteLock::unlock()
{
    static QtEntry<void (*)(QReadWriteLock*)> entry("_ZN14QReadWriteLock6unlockEv");
    const auto real = entry.get();
    releaseHeld(this);
    HeldLocks::give(this);
    real(this);
}

// Waiting gives the lock up and takes it again, as it was held.
bool QWaitCondition::wait(QReadWriteLock* lock, QDeadlineTimer deadline)
{
    static QtEntry<bool (*)(QWaitCondition*, QReadWriteLock*, QDeadlineTimer)> entry("_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
    const auto real = entry.get();
    const bool read = HeldLocks::readHeld(lock);
    releaseHeld(lock);
    HeldLocks::give(lock);
    const bool woken = real(this, lock, deadline);
    read ? lockedForRead(lock) : lockedForWrite(lock);
    return woken;
}

bool QWaitCondition::wait(QReadWriteLock* lock, unsigned long time)
{
    static QtEntry<bool (*)(QWaitCondition*, QReadWriteLock*, unsigned long)> entry("_ZN14QWaitCondition4waitEP14QReadWriteLockm");
    const auto real = entry.get();
    const bool read = HeldLocks::readHeld(lock);
    releaseHeld(lock);
    HeldLocks::give(lock);
    const bool woken = real(this, lock, time);
    read ? lockedForRead(lock) : lockedForWrite(lock);
    return woken;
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
    handOver(slot);
    return real(sender, signal, receiver, slotPtr, slot, type, types, senderMetaObject);
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    static QtEntry<bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*)> entry("_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    const auto real = entry.get();
    handOver(slot);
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

// A single-shot timer's functor or member function, called once in the
// receiver's thread, at once or when the time is up.
void QTimer::singleShotImpl(int msec, Qt::TimerType timerType, const QObject* receiver,
                            QtPrivate::QSlotObjectBase* slot)
{
    using Real = void (*)(int, Qt::TimerType, const QObject*, QtPrivate::QSlotObjectBase*);
    static QtEntry<Real> entry("_ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE");
    const auto real = entry.get();
    handOver(slot);
    real(msec, timerType, receiver, slot);
}

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority)
{
    static QtEntry<void (*)(QObject*, QEvent*, int)> entry("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    const auto real = entry.get();
    __tsan_release(orderOf(event, Order::Posted));
    real(receiver, event, priority);
}

void QObject::deleteLater()
{
    static QtEntry<void (*)(QObject*)> entry("_ZN7QObject11deleteLaterEv");
    const auto real = entry.get();
    PostingScope posting(true);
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
