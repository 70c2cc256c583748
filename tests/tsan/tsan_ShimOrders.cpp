// Races between two of our threads beside Qt's queued calls, signals and
// connections, run one scenario per process under ThreadSanitizer (which
// halts on the first report). A scenario named "race..." leaves a plain
// race between its two threads, next to some unrelated use of Qt or of files
// and sockets: the sanitizer must report it, so that neither the shim's
// ordering nor the input and output around it (the event loops' wakeups
// included) reach threads it does not connect. A scenario named
// "ordered..." orders the same accesses through Qt as our code does: nothing
// may be reported.

#include "FunctionThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaType>
#include <QObject>
#include <QReadWriteLock>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The shared value the scenarios race on or order. Reads and writes go
// through functions that are never inlined, so that a report names them.
int sShared = 0;

__attribute__((noinline)) void tsanShimWrite(int value)
{
    sShared = value;
}

__attribute__((noinline)) int tsanShimRead()
{
    return sShared;
}

// Orders two threads in time without telling the sanitizer: relaxed
// atomics carry no happens-before.
std::atomic<int> sStep { 0 };

void reach(int step)
{
    sStep.store(step, std::memory_order_relaxed);
}

void await(int step)
{
    while (sStep.load(std::memory_order_relaxed) < step)
        QThread::yieldCurrentThread();
}

// A value a signal carries by copy, written by our code.
struct Carried {
    int value = 0;
    int spare[15] = {};
};

} // namespace

Q_DECLARE_METATYPE(Carried)

namespace {

class Emitter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void carried(const Carried& value);
    void happened();
    void other();
};

// A queued call's capture that does something as it goes (the live one,
// not those it was moved from).
class Guard
{
public:
    explicit Guard(void (*atEnd)())
        : mAtEnd(atEnd)
    {
    }
    Guard(Guard&& moved) noexcept
        : mAtEnd(moved.mAtEnd)
    {
        moved.mAtEnd = nullptr;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard()
    {
        if (mAtEnd)
            mAtEnd();
    }

private:
    void (*mAtEnd)();
};

// Runs `work` in a thread of its own, started at once and joined when this
// goes: a thread's start and join order everything around them, so the
// accesses a scenario looks at happen while it runs.
class Started
{
public:
    explicit Started(const std::function<void()>& work)
        : mThread(new FunctionThread(work))
    {
        mThread->start();
    }
    ~Started()
    {
        mThread->wait();
        delete mThread;
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

private:
    QThread* const mThread;
};

// A thread with an event loop, and two objects living there: one of ours
// (whose event handler is our code) and Qt's plain QObject (whose handler
// is Qt's own).
class LoopThread
{
public:
    LoopThread()
    {
        mHost.moveToThread(&mThread);
        mPlain.moveToThread(&mThread);
        mDoomed->moveToThread(&mThread);
        QObject::connect(&mThread, &QThread::finished, mDoomed, &QObject::deleteLater);
        mThread.start();
    }
    ~LoopThread()
    {
        mThread.quit();
        mThread.wait();
    }
    QObject* host() { return &mHost; }
    QObject* plain() { return &mPlain; }
    // An object there that its thread may delete (or its end does).
    QObject* doomed() { return mDoomed; }

private:
    class Host : public QObject
    {
    };
    QThread mThread;
    Host mHost;
    QObject mPlain;
    QObject* const mDoomed = new QObject;
};

// Delivers the main thread's posted events, deferred deletes included, until
// `done` holds, without waiting for them in the event loop.
void spinUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::yieldCurrentThread();
    }
}

// Where the call that reads is delivered, and what it is doing when the
// writer posts: the main thread busy outside its event loop until both posts
// are made, the main thread waiting for events in it, or a thread of its own
// with an event loop.
enum class Receiver { Busy, Idle, LoopThread };
// What the writer posts after its write to the receiving thread: a call to
// another object there, or the deletion of one.
enum class Later { EmissionToAnotherObject, DeleteLater };

// The writer emits a signal queued to the receiving thread, writes, then
// posts something else there; the first signal's call reads, whenever it
// comes. Each post wakes the receiving thread (the event loop's wakeup file),
// which orders nothing of ours.
void raceBetweenTwoPosts(Receiver receiver, Later later)
{
    std::unique_ptr<LoopThread> loopThread;
    QObject* reading = nullptr;
    QObject* another = nullptr;
    if (receiver == Receiver::LoopThread) {
        loopThread.reset(new LoopThread);
        reading = loopThread->host();
        another = later == Later::DeleteLater ? loopThread->doomed() : loopThread->plain();
    } else {
        reading = new QObject;
        another = new QObject;
    }
    QEventLoop loop;
    Emitter sender;
    QObject::connect(
        &sender, &Emitter::happened, reading,
        [&loop, receiver] {
            std::printf("%d\n", tsanShimRead());
            reach(2);
            if (receiver != Receiver::LoopThread)
                loop.quit();
        },
        Qt::QueuedConnection);
    QObject::connect(&sender, &Emitter::other, another, [] {}, Qt::QueuedConnection);
    const auto write = [&sender, another, later] {
        emit sender.happened();
        tsanShimWrite(1);
        if (later == Later::DeleteLater)
            another->deleteLater();
        else
            emit sender.other();
        reach(1);
    };
    switch (receiver) {
    case Receiver::Busy: {
        Started writer(write);
        await(1);
        loop.exec();
        break;
    }
    case Receiver::Idle: {
        std::unique_ptr<Started> writer;
        QTimer::singleShot(0, [&writer, &write] { writer.reset(new Started(write)); });
        loop.exec();
        break;
    }
    case Receiver::LoopThread: {
        Started writer(write);
        await(2);
        break;
    }
    }
    if (receiver != Receiver::LoopThread) {
        delete reading;
        if (later == Later::EmissionToAnotherObject)
            delete another;
    }
}

// A socket of the kind the program's links use (not a pair: the sanitizer
// orders a pair's two ends like a pipe's), on loopback and connected to
// itself, or a temporary file opened as the program opens files.
int opened(bool socket)
{
    if (socket) {
        const int made = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (made < 0 || ::bind(made, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::getsockname(made, reinterpret_cast<sockaddr*>(&address), &length) != 0
            || ::connect(made, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            qFatal("no loopback socket");
        return made;
    }
    char name[] = "/tmp/tsan_ShimOrders-XXXXXX";
    const int made = ::mkstemp(name);
    const int file = made < 0 ? -1 : ::open(name, O_RDWR);
    if (file < 0)
        qFatal("no temporary file");
    ::close(made);
    ::unlink(name);
    return file;
}

// The writer writes, then sends on a socket or writes a file of its own; the
// reader reads an unrelated socket or file, then reads.
void raceBesideUnrelatedIo(bool sockets)
{
    const int written = opened(sockets);
    const int read = opened(sockets);
    char byte = 'x';
    if (::write(read, &byte, 1) != 1 || (!sockets && ::lseek(read, 0, SEEK_SET) != 0))
        qFatal("cannot fill the reader's side");
    Started writer([written, &byte] {
        tsanShimWrite(1);
        if (::write(written, &byte, 1) != 1)
            qFatal("cannot write");
        reach(1);
    });
    await(1);
    if (::read(read, &byte, 1) != 1)
        qFatal("cannot read");
    std::printf("%d\n", tsanShimRead());
}

// The writer emits a queued signal of a sender, writes, then emits another
// signal of that sender, connected or not; the first signal's call is
// delivered once both emissions are done, and reads.
void raceBesideALaterEmission(bool laterConnected)
{
    Emitter sender;
    QObject receiver;
    bool read = false;
    QObject::connect(
        &sender, &Emitter::happened, &receiver,
        [&read] {
            std::printf("%d\n", tsanShimRead());
            read = true;
        },
        Qt::QueuedConnection);
    if (laterConnected)
        QObject::connect(&sender, &Emitter::other, &receiver, [] {}, Qt::QueuedConnection);
    Started writer([&sender] {
        emit sender.happened();
        tsanShimWrite(1);
        emit sender.other();
        reach(1);
    });
    await(1);
    spinUntil([&read] { return read; });
}

// The writer writes, then starts a single-shot timer whose functor the main
// thread's event loop calls.
void orderedByASingleShot(int ms)
{
    QEventLoop loop;
    QObject receiver;
    Started writer([ms, &receiver, &loop] {
        tsanShimWrite(1);
        QTimer::singleShot(ms, &receiver, [&loop] {
            std::printf("%d\n", tsanShimRead());
            loop.quit();
        });
    });
    loop.exec();
}

using Scenario = std::function<void()>;

const std::map<QString, Scenario>& scenarios()
{
    static const std::map<QString, Scenario> all {
        // The race alone: the harness sees it.
        { "racePlain",
          [] {
              Started writer([] {
                  tsanShimWrite(1);
                  reach(1);
              });
              await(1);
              std::printf("%d\n", tsanShimRead());
          } },
        // The writer then queues a call nobody serves; the reader, some time
        // later, has a queued call of its own delivered before it reads.
        { "raceBesideAnUnrelatedQueuedCall",
          [] {
              // Never started, never destroyed: its objects' calls stay
              // queued.
              auto* idle = new QThread;
              auto* unserved = new QObject;
              unserved->moveToThread(idle);
              Started writer([unserved] {
                  tsanShimWrite(1);
                  QMetaObject::invokeMethod(unserved, [] {}, Qt::QueuedConnection);
                  reach(1);
              });
              await(1);
              QObject own;
              bool delivered = false;
              QMetaObject::invokeMethod(&own, [&delivered] { delivered = true; }, Qt::QueuedConnection);
              spinUntil([&delivered] { return delivered; });
              std::printf("%d\n", tsanShimRead());
          } },
        // The reader reads and connects to one object; afterwards the writer
        // emits another object's signal and writes.
        { "raceBesideAnUnrelatedConnectAndEmit",
          [] {
              Emitter connectedTo;
              Emitter emitted;
              Started writer([&emitted] {
                  await(1);
                  emit emitted.happened();
                  tsanShimWrite(1);
              });
              std::printf("%d\n", tsanShimRead());
              QObject::connect(&connectedTo, &Emitter::happened, [] {});
              reach(1);
          } },
        // One thread changes the value a signal carries while another emits
        // it to a queued connection, which copies it.
        { "raceOnAQueuedArgument",
          [] {
              static Carried carried;
              Emitter emitter;
              QObject receiver;
              int seen = 0;
              QObject::connect(
                  &emitter, &Emitter::carried, &receiver, [&seen](const Carried& value) { seen = value.value; },
                  Qt::QueuedConnection);
              {
                  Started writer([] {
                      carried.value = 1;
                      reach(1);
                  });
                  await(1);
                  emit emitter.carried(carried);
              }
              spinUntil([&seen] { return seen == 1; });
          } },
        // Only what came before an emission goes with the calls it queued.
        { "raceBesideALaterEmissionOfTheSameSender",
          [] { raceBesideALaterEmission(true); } },
        { "raceBesideALaterUnconnectedEmission",
          [] { raceBesideALaterEmission(false); } },
        // The writer queues a call, writes, then queues another call to the
        // same object; the first call is delivered after both and reads.
        { "raceBesideALaterQueuedCallToTheSameObject",
          [] {
              QObject receiver;
              bool read = false;
              Started writer([&receiver, &read] {
                  QMetaObject::invokeMethod(
                      &receiver,
                      [&read] {
                          std::printf("%d\n", tsanShimRead());
                          read = true;
                      },
                      Qt::QueuedConnection);
                  tsanShimWrite(1);
                  QMetaObject::invokeMethod(&receiver, [] {}, Qt::QueuedConnection);
                  reach(1);
              });
              await(1);
              spinUntil([&read] { return read; });
          } },
        // The reader reads and connects to one signal of an object; the
        // writer then emits another signal of it and writes. A connection
        // orders with its own calls only.
        { "raceBesideAConnectToAnotherSignal",
          [] {
              Emitter sender;
              Started writer([&sender] {
                  await(1);
                  emit sender.other();
                  tsanShimWrite(1);
              });
              std::printf("%d\n", tsanShimRead());
              QObject::connect(&sender, &Emitter::happened, [] {});
              reach(1);
          } },
        // A queued call's capture writes as the delivered call goes; the
        // thread that queued it reads afterwards without any order.
        { "raceInAQueuedCallsCapture",
          [] {
              QObject receiver;
              Started poster([&receiver] {
                  QMetaObject::invokeMethod(
                      &receiver,
                      [guard = Guard([] {
                           tsanShimWrite(1);
                           reach(2);
                       })] {},
                      Qt::QueuedConnection);
                  reach(1);
                  await(2);
                  std::printf("%d\n", tsanShimRead());
              });
              // Delivered once the poster has let go of it: the capture goes
              // in this thread.
              await(1);
              spinUntil([] { return sStep.load(std::memory_order_relaxed) >= 2; });
          } },
        // A write between two posts to the thread that reads, whatever that
        // thread is doing as they come.
        { "raceBetweenTwoEmissionsToABusyThread",
          [] { raceBetweenTwoPosts(Receiver::Busy, Later::EmissionToAnotherObject); } },
        { "raceBetweenAnEmissionAndADeleteLaterToABusyThread",
          [] { raceBetweenTwoPosts(Receiver::Busy, Later::DeleteLater); } },
        { "raceBetweenTwoEmissionsToAnIdleThread",
          [] { raceBetweenTwoPosts(Receiver::Idle, Later::EmissionToAnotherObject); } },
        { "raceBetweenAnEmissionAndADeleteLaterToAnIdleThread",
          [] { raceBetweenTwoPosts(Receiver::Idle, Later::DeleteLater); } },
        { "raceBetweenTwoEmissionsToALoopThread",
          [] { raceBetweenTwoPosts(Receiver::LoopThread, Later::EmissionToAnotherObject); } },
        { "raceBetweenAnEmissionAndADeleteLaterToALoopThread",
          [] { raceBetweenTwoPosts(Receiver::LoopThread, Later::DeleteLater); } },
        // A send or a file written, and another socket or file read.
        { "raceBesideUnrelatedSockets", [] { raceBesideUnrelatedIo(true); } },
        { "raceBesideUnrelatedFiles", [] { raceBesideUnrelatedIo(false); } },
        // Two readers under a read lock are not ordered with each other.
        { "raceBetweenTwoReaders",
          [] {
              QReadWriteLock lock;
              Started reader([&lock] {
                  QReadLocker locked(&lock);
                  tsanShimWrite(1);
                  reach(1);
              });
              await(1);
              QReadLocker locked(&lock);
              std::printf("%d\n", tsanShimRead());
          } },
        // What a thread wrote before it emitted is seen by the queued slot,
        // and the copy of the argument by its reader.
        { "orderedByASignal",
          [] {
              Emitter emitter;
              QObject receiver;
              int seen = 0;
              QObject::connect(
                  &emitter, &Emitter::carried, &receiver,
                  [&seen](const Carried& value) { seen = value.value + tsanShimRead(); }, Qt::QueuedConnection);
              Started writer([&emitter] {
                  tsanShimWrite(1);
                  Carried value;
                  value.value = 1;
                  emit emitter.carried(value);
              });
              spinUntil([&seen] { return seen == 2; });
          } },
        // What a thread wrote before it queued a call is seen by the call.
        { "orderedByAQueuedCall",
          [] {
              QObject receiver;
              int seen = 0;
              Started writer([&receiver, &seen] {
                  tsanShimWrite(1);
                  QMetaObject::invokeMethod(&receiver, [&seen] { seen = tsanShimRead(); }, Qt::QueuedConnection);
              });
              spinUntil([&seen] { return seen == 1; });
          } },
        // What a blocking queued call did is seen by its caller.
        { "orderedByABlockingCall",
          [] {
              LoopThread loop;
              QMetaObject::invokeMethod(loop.host(), [] { tsanShimWrite(1); }, Qt::BlockingQueuedConnection);
              std::printf("%d\n", tsanShimRead());
          } },
        // What a blocking queued slot did is seen by the emitting thread once
        // the emission returns.
        { "orderedByABlockingConnection",
          [] {
              Emitter emitter;
              QObject receiver;
              QObject::connect(&emitter, &Emitter::happened, &receiver, [] { tsanShimWrite(1); },
                               Qt::BlockingQueuedConnection);
              Started emitting([&emitter] {
                  emit emitter.happened();
                  std::printf("%d\n", tsanShimRead());
                  reach(1);
              });
              spinUntil([] { return sStep.load(std::memory_order_relaxed) >= 1; });
          } },
        // What a blocking queued call to Qt's plain QObject did is seen by
        // its caller.
        { "orderedByABlockingCallToAPlainObject",
          [] {
              LoopThread loop;
              QMetaObject::invokeMethod(loop.plain(), [] { tsanShimWrite(1); }, Qt::BlockingQueuedConnection);
              std::printf("%d\n", tsanShimRead());
          } },
        // What a thread's run() did is seen by a queued slot of its finished
        // signal.
        { "orderedByThreadFinished",
          [] {
              FunctionThread thread([] { tsanShimWrite(1); });
              QObject receiver;
              int seen = 0;
              QObject::connect(&thread, &QThread::finished, &receiver, [&seen] { seen = tsanShimRead() + 1; });
              thread.start();
              spinUntil([&seen] { return seen == 2; });
              thread.wait();
          } },
        // A write lock orders with the read locks before and after it.
        { "orderedByAReadWriteLock",
          [] {
              QReadWriteLock lock;
              Started writer([&lock] {
                  await(1);
                  {
                      QWriteLocker locked(&lock);
                      tsanShimWrite(1);
                  }
                  reach(2);
              });
              {
                  QReadLocker locked(&lock);
                  std::printf("%d\n", tsanShimRead());
              }
              reach(1);
              await(2);
              QReadLocker locked(&lock);
              std::printf("%d\n", tsanShimRead());
          } },
        // A queued call never delivered (its object goes first, in another
        // thread) destroys its capture after what the poster did before.
        { "orderedByAnUndeliveredCallsEnd",
          [] {
              auto* idle = new QThread;
              auto* unserved = new QObject;
              unserved->moveToThread(idle);
              Started poster([unserved] {
                  tsanShimWrite(1);
                  QMetaObject::invokeMethod(
                      unserved, [guard = Guard([] { std::printf("%d\n", tsanShimRead()); })] {},
                      Qt::QueuedConnection);
                  reach(1);
                  await(2);
              });
              await(1);
              delete unserved;
              reach(2);
          } },
        // What a thread did before it started a single-shot timer for an
        // object of another thread is seen by the timer's functor, called at
        // once or once the time is up.
        { "orderedByASingleShotAtOnce", [] { orderedByASingleShot(0); } },
        { "orderedByASingleShotLater", [] { orderedByASingleShot(5); } },
        // What a thread did before it connected is seen by a slot that
        // another thread's emission calls directly.
        { "orderedByAConnection",
          [] {
              Emitter emitter;
              Started reader([&emitter] {
                  await(1);
                  emit emitter.happened();
              });
              tsanShimWrite(1);
              QObject::connect(&emitter, &Emitter::happened, [] { std::printf("%d\n", tsanShimRead()); });
              reach(1);
          } },
        // What a thread did before it asked for an object's deletion is seen
        // by the deletion.
        { "orderedByADeferredDelete",
          [] {
              struct Reading : QObject {
                  bool* gone;
                  explicit Reading(bool* g)
                      : gone(g)
                  {
                  }
                  ~Reading() override
                  {
                      std::printf("%d\n", tsanShimRead());
                      *gone = true;
                  }
              };
              bool gone = false;
              auto* reading = new Reading(&gone);
              Started writer([reading] {
                  tsanShimWrite(1);
                  reading->deleteLater();
              });
              spinUntil([&gone] { return gone; });
          } },
    };
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qRegisterMetaType<Carried>();
    const QStringList arguments = app.arguments();
    const auto found = arguments.size() == 2 ? scenarios().find(arguments[1]) : scenarios().end();
    if (found == scenarios().end()) {
        std::fprintf(stderr, "usage: %s <scenario>\n", argv[0]);
        return 2;
    }
    found->second();
    return 0;
}

#include "tsan_ShimOrders.moc"
