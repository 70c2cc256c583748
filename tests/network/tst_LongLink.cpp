/*
 * Runs a Tovi_LongLinkInterface, a thread that keeps one TCP connection, against a scripted local
 * server and checks connecting, reconnecting, sending, heartbeat and shutdown. RecordingLink notes
 * what the link's hooks see, StateLog the order of its signals and TestCommander the calls made to
 * a commander. The hooks run in the link's thread while the tests look on from their own, so
 * shared state is atomic, kept under a mutex or read after the thread has ended. What a link's
 * thread uses is declared before the link, which joins its thread on destruction.
 */
#include "FunctionThread.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_TcpServer.h"
#include "KelvoTest_WaitFor.h"
#include "Tovi_HttpDownload.h"
#include "Tovi_LongLinkInterface.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <functional>
#include <memory>

namespace {

using Server = KelvoTest_TcpServer;

// A link that records what its hooks saw. The handler decides what is
// consumed; without one every byte is taken.
class RecordingLink : public Tovi_LongLinkInterface
{
public:
    using Handler = std::function<void(RecordingLink&, QByteArray&)>;

    // One short countdown step before a new attempt keeps the tests that reconnect quick. Tests
    // that look at the countdown itself set their own number of steps.
    explicit RecordingLink(Handler handler = Handler())
        : m_handler(std::move(handler))
    {
        setReconnectStepMs(40);
        setReconnectSecs(1);
    }
    // The thread has to end here, not in the base destructor: by then m_handler, m_mutex and
    // m_entries would be gone while onReceive could still use them.
    ~RecordingLink() override
    {
        stop();
        wait();
    }

    void onReceive(QByteArray& buffer) override
    {
        {
            // The entry is taken before the handler changes the buffer. The lock ends with this
            // block, so a handler that blocks for long does not hold up a test calling entries().
            QMutexLocker lock(&m_mutex);
            m_entries.append(qMakePair(loopStarts.load(), buffer));
        }
        // Bytes a handler leaves in the buffer stay there, and the next read is added behind them.
        if (m_handler)
            m_handler(*this, buffer);
        else
            buffer.clear();
    }
    // Runs once for each connection made, so its count doubles as the connection number in
    // m_entries, beginning with 1. An attempt that fails does not raise it.
    void onLoopStart() override { ++loopStarts; }
    // Runs once as the whole loop ends, not with each connection: it stays at 0 across a
    // reconnect.
    void onLoopEnd() override { ++loopEnds; }

    // The buffer as each onReceive found it, with the connection number.
    QList<QPair<int, QByteArray>> entries() const
    {
        // Returns a copy made under the lock, so the caller can walk through it while the link
        // goes on receiving.
        QMutexLocker lock(&m_mutex);
        return m_entries;
    }
    QByteArray lastBuffer() const
    {
        QMutexLocker lock(&m_mutex);
        return m_entries.isEmpty() ? QByteArray() : m_entries.last().second;
    }

    std::atomic<int> loopStarts{0};
    std::atomic<int> loopEnds{0};

private:
    Handler m_handler;
    mutable QMutex m_mutex;
    QList<QPair<int, QByteArray>> m_entries;
};

// A link whose destructor forgets to end the thread that runs its hook.
class ForgetfulLink : public Tovi_LongLinkInterface
{
public:
    // Runs in the link's thread and writes a member of this class, which is gone before the base
    // destructor begins. That is why a subclass has to end the thread itself.
    void onReceive(QByteArray& buffer) override
    {
        received += buffer.size();
        buffer.clear();
    }
    std::atomic<int> received{0};
};

// The link-state signals, in the order they were emitted. The link's thread
// writes into the log, so declare the log before the link: the link stops
// and joins its thread before the log goes.
class StateLog : public QObject
{
public:
    // Call it before start(), or the first events are missed. The direct connections run the
    // lambdas in the emitting thread at the moment of the signal, which keeps the order and needs
    // no event loop; queued ones would arrive late.
    void watch(Tovi_LongLinkInterface* link)
    {
        QObject::connect(
            link, &Tovi_LongLinkInterface::signal_NetStateChanged, this,
            [this](int state) { add(QStringLiteral("net%1").arg(state)); }, Qt::DirectConnection);
        QObject::connect(
            link, &Tovi_LongLinkInterface::signal_ReconnectTimer, this,
            [this](int n) { add(QStringLiteral("timer%1").arg(n)); }, Qt::DirectConnection);
        // Comes after the countdown, as the new attempt begins.
        QObject::connect(
            link, &Tovi_LongLinkInterface::signal_Reconnect, this, [this] { add(QStringLiteral("reconnect")); },
            Qt::DirectConnection);
        QObject::connect(
            link, &Tovi_LongLinkInterface::signal_ReconnectError, this, [this] { add(QStringLiteral("error")); },
            Qt::DirectConnection);
    }
    QStringList events() const
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }
    // Waits for at least count events, since more may come between two looks. qWaitFor keeps the
    // test thread's events going meanwhile.
    bool waitForCount(const QString& event, int count, int timeoutMs = kKelvoTestPatienceMs) const
    {
        return QTest::qWaitFor([&] { return events().count(event) >= count; }, timeoutMs);
    }

private:
    // Called from the thread that emits, hence the lock shared with events().
    void add(const QString& event)
    {
        QMutexLocker lock(&m_mutex);
        m_events.append(event);
    }
    mutable QMutex m_mutex;
    QStringList m_events;
};

// Counts the calls its link makes. Unlike the link's own onLoopEnd, the commander's runs at the
// end of each connection, so after one reconnect starts is 2 and ends is 1.
class TestCommander : public Tovi_LongLinkCommander
{
public:
    void onLoopStart() override { ++starts; }
    void onLoop() override
    {
        ++loops;
        // exchange() lowers the flag as it reads it, so raising it once sends one request however
        // many ticks follow.
        if (sendOnLoop.exchange(false))
            link()->sendRequest("FROM-COMMANDER\n");
    }
    void onLoopEnd() override { ++ends; }
    // The answer decides what the loop does next: true keeps it ticking at a faster pace, false
    // lets it rest until it is woken.
    bool busy() override
    {
        if (waiting)
            return true;
        ++restingAnswers;
        return false;
    }

    std::atomic<bool> waiting{false};
    std::atomic<int> starts{0};
    std::atomic<int> loops{0};
    std::atomic<int> ends{0};
    std::atomic<bool> sendOnLoop{false};
    // Ticks that ended with nothing waiting: the loop went to rest after them.
    std::atomic<int> restingAnswers{0};
};

// 15 bytes: 11 of JSON and the blank line that ends a message.
const QByteArray kFirst("{\"cmd\":102}\r\n\r\n");

} // namespace

// Tests wait on the server's view or poll the link, because neither tells how far the other's
// thread has come. After a check on one side, the other side is therefore waited for as well.
class tst_LongLink : public QObject
{
    Q_OBJECT

private slots:
    void firstMessageOnEveryConnection();
    void countdownBeforeEachNewAttempt_data();
    void countdownBeforeEachNewAttempt();
    void reconnectsAtOnceWithoutCountdown();
    void failedConnectionWithoutReconnectEndsLoop();
    void stopInsideOnReceiveEndsLoopOnce();
    void endLoopInsideOnReceiveStartsNewConnection();
    void sendRequestFromAnotherThread();
    void sendRequestWithoutConnectionIsDropped();
    void requestsNameTheConnectionTheyWentOutOn();
    void deletingRunningLinkReturnsPromptly_data();
    void deletingRunningLinkReturnsPromptly();
    void subclassLeavingItsThreadRunningEndsTheProgram();
    void errorFlagDropsConnectionAndClearsBuffer();
    void peerClosingMidMessage();
    void floodingPeerIsDropped();
    void heartbeatAfterSilence();
    void commanderRunsPerConnectionAndOnWake();
};

void tst_LongLink::firstMessageOnEveryConnection()
{
    Server server;
    // The first connection is dropped once the first message is in.
    server.setHandler([](int connection, QByteArray& pending) {
        Server::Steps steps;
        // The close must come after the test has switched reconnection on further down; a drop
        // before that would end the loop for good.
        if (connection == 0 && pending.contains("\r\n\r\n"))
            steps << Server::close(300);
        pending.clear();
        return steps;
    });
    RecordingLink link;
    link.setFirstMsg(kFirst);
    // The port goes in as a short: one above 32767 turns negative, 50000 into -15536, but keeps
    // its 16 bits.
    link.start(QStringLiteral("127.0.0.1"), short(server.port()));
    QVERIFY(server.waitForReceived(0, kFirst));
    // Switched on while running, as the login link does after its login.
    link.setNeedReconnect(true);

    QVERIFY(server.waitForConnections(2));
    QVERIFY(server.waitForReceived(1, kFirst.size()));
    // Equality, not a prefix: the first message went out once and nothing came with it.
    QCOMPARE(server.received(0), kFirst);
    QCOMPARE(server.received(1).left(kFirst.size()), kFirst);
    QTRY_COMPARE_WITH_TIMEOUT(link.loopStarts.load(), 2, kKelvoTestPatienceMs);
}

void tst_LongLink::countdownBeforeEachNewAttempt_data()
{
    QTest::addColumn<bool>("peerListens");
    QTest::addColumn<int>("steps");
    // The events up to the second `waitFor`.
    QTest::addColumn<QString>("waitFor");
    QTest::addColumn<QStringList>("expected");
    // Nothing follows the expected events.
    QTest::addColumn<bool>("settled");

    // The script closes just the first connection. The second stays open, so the log comes to rest
    // and can be compared whole.
    QTest::newRow("connection closed by the peer")
        << true << 3 << "net1" << QStringList{"net1", "net0", "timer3", "timer2", "timer1", "reconnect", "net1"}
        << true;
    // No net event appears, as no connection ever stood. After the second error the next countdown
    // starts at once, so the log keeps growing.
    QTest::newRow("connection refused") << false << 2 << "error"
                                        << QStringList{"error", "timer2", "timer1", "reconnect", "error"} << false;
}

void tst_LongLink::countdownBeforeEachNewAttempt()
{
    QFETCH(bool, peerListens);
    QFETCH(int, steps);
    QFETCH(QString, waitFor);
    QFETCH(QStringList, expected);
    QFETCH(bool, settled);
    Server server;
    server.setConnectScript(0, {Server::close(50)});
    StateLog log;
    RecordingLink link;
    link.setNeedReconnect(true);
    // Replaces the single step set by RecordingLink: 3 gives timer3, timer2, timer1.
    link.setReconnectSecs(steps);
    log.watch(&link);
    link.start(QStringLiteral("127.0.0.1"), short(peerListens ? server.port() : Server::unusedPort()));

    if (peerListens)
        QVERIFY(server.waitForConnections(2));
    QVERIFY(log.waitForCount(waitFor, 2));
    // A single snapshot, since the refused link may add events between two calls.
    const QStringList events = log.events();
    // For the refused link only the first five events are compared; the timer events of the next
    // round may already be behind them.
    QCOMPARE(settled ? events : QStringList(events.mid(0, expected.size())), expected);
    QCOMPARE(link.loopStarts.load(), peerListens ? 2 : 0);
    QCOMPARE(link.isConnected(), peerListens);
}

void tst_LongLink::reconnectsAtOnceWithoutCountdown()
{
    Server server;
    server.setDefaultConnectScript({Server::whole("bye"), Server::close()});
    StateLog log;
    RecordingLink link;
    link.setNeedReconnect(true);
    link.setReconnectSecs(0);
    // Much longer than the bound checked below, so a link that sat out this time between attempts
    // would fail the test.
    link.setConnectTimeout(30000);
    log.watch(&link);
    QElapsedTimer clock;
    clock.start();
    link.start(QStringLiteral("127.0.0.1"), short(server.port()));
    QVERIFY(server.waitForConnections(4, kKelvoTestPatienceMs));
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    // With the thread joined the log is final and can be read without racing a further reconnect.
    link.stop();
    link.wait();
    const QStringList events = log.events();
    QVERIFY(!events.join(QLatin1Char(' ')).contains(QLatin1String("timer")));
    // Four connections need three reconnects; more may have happened before the stop.
    QVERIFY(events.count(QStringLiteral("reconnect")) >= 3);
}

void tst_LongLink::failedConnectionWithoutReconnectEndsLoop()
{
    RecordingLink link;
    // Set up before start(), because a refused attempt can end the thread at once.
    KelvoTest_SignalWaiter finished(&link, &QThread::finished);
    link.start(QStringLiteral("127.0.0.1"), short(Server::unusedPort()));
    QVERIFY(finished.wait(1, kKelvoTestPatienceMs));
    // onLoopEnd runs even though no connection, and so no onLoopStart, came before it.
    QCOMPARE(link.loopEnds.load(), 1);
    QCOMPARE(link.loopStarts.load(), 0);
}

void tst_LongLink::stopInsideOnReceiveEndsLoopOnce()
{
    Server server;
    // Both lines go out together, so that the handler finds the second one still in hand after its
    // first stop().
    server.setDefaultConnectScript({Server::whole("first\nsecond\n")});
    QList<QByteArray> handled;
    RecordingLink link([&handled](RecordingLink& self, QByteArray& buffer) {
        // Like the login link: stop, then go on with the messages in hand.
        while (buffer.contains('\n')) {
            const int end = buffer.indexOf('\n');
            handled.append(buffer.left(end));
            buffer.remove(0, end + 1);
            // Called once per line, so twice here. stop() only asks the loop to end: it returns
            // inside the hook, and a repeated call must not bring a second onLoopEnd.
            self.stop();
        }
    });
    link.setNeedReconnect(true);
    KelvoTest_SignalWaiter finished(&link, &QThread::finished);
    KelvoTest_SignalWaiter states(&link, &Tovi_LongLinkInterface::signal_NetStateChanged);
    link.start(QStringLiteral("127.0.0.1"), short(server.port()));

    QVERIFY(finished.wait(1, kKelvoTestPatienceMs));
    QCOMPARE(handled, (QList<QByteArray>{"first", "second"}));
    QCOMPARE(link.loopEnds.load(), 1);
    QVERIFY(!link.isConnected());
    QVERIFY(server.waitForClosed(0));
    // The last state reported is 0, disconnected.
    QCOMPARE(states.at(states.count() - 1), QVariantList{0});
    // Reconnection was on, yet nothing follows a stop.
    QTest::qWait(200);
    // 200 ms is five countdown steps of 40 ms, and the link is set to one, so a reconnect would
    // have shown by now.
    QCOMPARE(server.connectionCount(), 1);
    QCOMPARE(link.loopEnds.load(), 1);
}

// endLoop() gives up the connection, not the link: with reconnection on the thread goes on to a
// new one, where stop() would end it.
void tst_LongLink::endLoopInsideOnReceiveStartsNewConnection()
{
    Server server;
    server.setConnectScript(0, {Server::whole("out of step")});
    server.setConnectScript(1, {Server::whole("fine")});
    RecordingLink link([](RecordingLink& self, QByteArray& buffer) {
        // Only the first connection sends this text, so the second one is kept.
        if (buffer.startsWith("out of step"))
            self.endLoop();
        buffer.clear();
    });
    link.setNeedReconnect(true);
    link.start(QStringLiteral("127.0.0.1"), short(server.port()));
    QVERIFY(server.waitForConnections(2));
    QVERIFY(server.waitForClosed(0));
    QTRY_VERIFY_WITH_TIMEOUT(link.lastBuffer() == "fine", kKelvoTestPatienceMs);
    QVERIFY(link.isConnected());
    // The loop itself went on, so its end hook has not run.
    QCOMPARE(link.loopEnds.load(), 0);
}

void tst_LongLink::sendRequestFromAnotherThread()
{
    Server server;
    RecordingLink link;
    link.setFirstMsg(kFirst);
    link.start(QStringLiteral("127.0.0.1"), short(server.port()));
    // sendRequest() refuses while no connection stands, so the sender must not start before this.
    QTRY_VERIFY_WITH_TIMEOUT(link.isConnected(), kKelvoTestPatienceMs);

    QByteArray expected = kFirst;
    for (int i = 0; i < 200; ++i)
        expected += QByteArray("request ") + QByteArray::number(i) + '\n';
    std::atomic<int> accepted{0};
    std::unique_ptr<QThread> sender(new FunctionThread([&] {
        for (int i = 0; i < 200; ++i) {
            if (link.sendRequest(QByteArray("request ") + QByteArray::number(i) + '\n'))
                ++accepted;
        }
    }));
    sender->start();
    // Joins the sender, so accepted is final and the references its lambda captured are no longer
    // used.
    QVERIFY(sender->wait(30000));
    QCOMPARE(accepted.load(), 200);
    QVERIFY(server.waitForReceived(0, expected.size()));
    // 15 bytes of first message and 2290 of requests, 2305 in all. Equality shows that none was
    // lost, doubled, split by another or sent out of order, and that the first message led.
    QCOMPARE(server.received(0), expected);
}

void tst_LongLink::sendRequestWithoutConnectionIsDropped()
{
    Server server;
    RecordingLink link;
    // Refused, not kept for later: the exact comparison at the end would show it ahead of "now".
    QVERIFY(!link.sendRequest("too early\n"));
    link.start(QStringLiteral("127.0.0.1"), short(server.port()));
    QTRY_VERIFY_WITH_TIMEOUT(link.isConnected(), kKelvoTestPatienceMs);
    QVERIFY(link.sendRequest("now\n"));
    QVERIFY(server.waitForReceived(0, QByteArray("now\n")));
    QCOMPARE(server.received(0), QByteArray("now\n"));
}

void tst_LongLink::requestsNameTheConnectionTheyWentOutOn()
{
    Server server;
    RecordingLink link;
    link.setNeedReconnect(true);
    // A marker no connection has here, to show that a refused request leaves the variable alone.
    quint64 connection = 99;
    // No connection stands: nothing is queued, nothing named.
    QVERIFY(!link.sendRequest("too early\n", &connection));
    QCOMPARE(connection, quint64(99));
    // 0 stands for no connection, so real numbers start above it.
    QCOMPARE(link.standingConnection(), quint64(0));

    link.start(QStringLiteral("127.0.0.1"), short(server.port()));
    QTRY_VERIFY_WITH_TIMEOUT(link.isConnected(), kKelvoTestPatienceMs);
    const quint64 first = link.standingConnection();
    QVERIFY(first > 0);
    QVERIFY(link.sendRequest("one\n", &connection));
    QCOMPARE(connection, first);
    QVERIFY(server.waitForReceived(0, QByteArray("one\n")));

    // The peer drops the connection; the next one gets a greater number,
    // and a request on it names that one.
    server.drop(0);
    QVERIFY(server.waitForConnections(2));
    // isConnected() alone could still speak of the dropped connection; the greater number tells
    // that the new one stands.
    QTRY_VERIFY_WITH_TIMEOUT(link.isConnected() && link.standingConnection() > first, kKelvoTestPatienceMs);
    const quint64 second = link.standingConnection();
    QVERIFY(link.sendRequest("two\n", &connection));
    QCOMPARE(connection, second);
    QVERIFY(server.waitForReceived(1, QByteArray("two\n")));
    // The second request must not have reached the old connection as well.
    QCOMPARE(server.received(0), QByteArray("one\n"));
}

void tst_LongLink::deletingRunningLinkReturnsPromptly_data()
{
    QTest::addColumn<QString>("phase");
    QTest::newRow("connected") << "connected";
    QTest::newRow("counting down") << "counting down";
    QTest::newRow("handler in a blocking download") << "download";
}

void tst_LongLink::deletingRunningLinkReturnsPromptly()
{
    QFETCH(QString, phase);
    Server server;
    KelvoTest_HttpResponder web;
    KelvoTest_HttpResponder::Response slow = KelvoTest_HttpResponder::ok("late");
    // Twenty seconds, so a deletion within one second cannot be the download ending by itself.
    slow.delayMs = 20000;
    web.setResponse(QStringLiteral("/slow"), slow);
    QTemporaryDir dir;
    Tovi_LongLinkInterface* link = nullptr;
    std::atomic<bool> downloading{false};
    if (phase == QLatin1String("download")) {
        // Like the login link fetching its login file inside onReceive.
        link = new RecordingLink([&](RecordingLink& self, QByteArray& buffer) {
            buffer.clear();
            // Raised before the blocking call, as nothing after that call would run in time to
            // tell the test.
            downloading = true;
            // The link's abort flag is handed to the download, which is how stopping the link
            // reaches a hook blocked inside it.
            Tovi_HttpDownload(0).innerGetfile(web.url(QStringLiteral("/slow")), 0, dir.filePath(QStringLiteral("f")),
                                              self.abortFlag(), 0);
        });
        server.setDefaultConnectScript({Server::whole("go")});
    } else {
        // The base alone: its destructor's stop-and-wait.
        link = new Tovi_LongLinkInterface;
    }
    link->setNeedReconnect(true);
    // A countdown this long is still running when the link is deleted.
    link->setReconnectSecs(100);
    KelvoTest_SignalWaiter timer(link, &Tovi_LongLinkInterface::signal_ReconnectTimer);
    // Owned after the waiter: a check that fails below still ends the
    // link's thread before the waiter it emits into goes.
    std::unique_ptr<Tovi_LongLinkInterface> owned(link);
    if (phase == QLatin1String("connected")) {
        link->setHeartSecs(1);
        link->start(QStringLiteral("127.0.0.1"), short(server.port()));
        QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), kKelvoTestPatienceMs);
    } else if (phase == QLatin1String("counting down")) {
        link->start(QStringLiteral("127.0.0.1"), short(Server::unusedPort()));
        QVERIFY(timer.wait(1, kKelvoTestPatienceMs));
    } else {
        link->start(QStringLiteral("127.0.0.1"), short(server.port()));
        QTRY_VERIFY_WITH_TIMEOUT(downloading.load(), kKelvoTestPatienceMs);
        // The flag goes up just before the download starts; this gives it time to reach the server
        // and block there.
        QTest::qWait(100);
    }

    QElapsedTimer clock;
    clock.start();
    // Deletes through the base pointer. The destructor is virtual, so in the download phase
    // RecordingLink's own stop and wait come first.
    owned.reset();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // In the countdown phase the link was sent to an unused port, so this server has no connection
    // to see closed.
    if (phase != QLatin1String("counting down"))
        QVERIFY(server.waitForClosed(0));
}

void tst_LongLink::errorFlagDropsConnectionAndClearsBuffer()
{
    Server server;
    // The first connection sends a good message, then bytes out of step
    // that the handler leaves in the buffer.
    server.setConnectScript(0, {Server::whole("GOOD;BAD-")});
    server.setConnectScript(1, {Server::whole("NEXT;", 50)});
    RecordingLink link([](RecordingLink& self, QByteArray& buffer) {
        // Takes the complete messages off the front: "GOOD;BAD-" becomes "BAD-", which then raises
        // the flag.
        while (buffer.contains(';')) {
            const int end = buffer.indexOf(';');
            buffer.remove(0, end + 1);
        }
        if (buffer.startsWith("BAD"))
            self.setErrorFlag(1);
    });
    link.setNeedReconnect(true);
    link.start(QStringLiteral("127.0.0.1"), short(server.port()));

    QVERIFY(server.waitForConnections(2));
    QVERIFY(server.waitForClosed(0));
    QTRY_VERIFY_WITH_TIMEOUT(link.lastBuffer() == "NEXT;", kKelvoTestPatienceMs);
    // The new connection starts with the flag lowered, or it would be dropped in its turn.
    QCOMPARE(link.errorFlag(), qint16(0));
    // The second connection's first read starts with its own bytes only.
    const QList<QPair<int, QByteArray>> entries = link.entries();
    // Entries of the second connection carry the number 2. Had the old rest been kept, the first
    // of them would read "BAD-NEXT;".
    QPair<int, QByteArray> firstOfSecond;
    for (const auto& entry : entries) {
        if (entry.first == 2) {
            firstOfSecond = entry;
            break;
        }
    }
    QCOMPARE(firstOfSecond.second, QByteArray("NEXT;"));
}

void tst_LongLink::peerClosingMidMessage()
{
    Server server;
    server.setDefaultConnectScript(
        {Server::split(QByteArray("{\"cmd\":101,\"para\":{\"ti"), {5, 11}, 20), Server::close()});
    // A plain int will do: the link's thread writes it, and the test reads it after that thread
    // has finished.
    int messages = 0;
    RecordingLink link([&messages](RecordingLink&, QByteArray& buffer) {
        while (buffer.contains("\r\n\r\n")) {
            buffer.remove(0, buffer.indexOf("\r\n\r\n") + 4);
            ++messages;
        }
    });
    KelvoTest_SignalWaiter finished(&link, &QThread::finished);
    link.start(QStringLiteral("127.0.0.1"), short(server.port()));
    QVERIFY(finished.wait(1, kKelvoTestPatienceMs));
    QCOMPARE(messages, 0);
    // The pieces came apart and waited in the buffer for the rest.
    QVERIFY(link.entries().size() >= 2);
    // The last entry holds all the pieces joined, though no terminator ever came and the handler
    // took nothing.
    QCOMPARE(link.lastBuffer(), QByteArray("{\"cmd\":101,\"para\":{\"ti"));
    QCOMPARE(link.loopEnds.load(), 1);
}

void tst_LongLink::floodingPeerIsDropped()
{
    Server server;
    // A megabyte at a time, never a terminator.
    server.setDefaultConnectScript({Server::stream(QByteArray(1024 * 1024, 'x'), 64)});
    // Takes nothing, so the buffer grows with each read until it passes the limit of 4 MiB.
    RecordingLink link([](RecordingLink&, QByteArray&) {});
    link.setMaxBufferSize(4 * 1024 * 1024);
    KelvoTest_SignalWaiter finished(&link, &QThread::finished);
    link.start(QStringLiteral("127.0.0.1"), short(server.port()));
    // Reconnection is off, so dropping the connection also ends the thread.
    QVERIFY(finished.wait(1, kKelvoTestPatienceMs));
    QVERIFY(server.waitForClosed(0));
    QCOMPARE(link.loopEnds.load(), 1);
}

void tst_LongLink::heartbeatAfterSilence()
{
    Server server;
    RecordingLink link;
    link.setFirstMsg(kFirst);
    link.setHeartSecs(1);
    link.start(QStringLiteral("127.0.0.1"), short(server.port()));
    QVERIFY(server.waitForReceived(0, kFirst));
    QElapsedTimer clock;
    clock.start();
    // Two bytes beyond the 15 of the first message, 17 in all.
    QVERIFY(server.waitForReceived(0, kFirst.size() + 2, kKelvoTestPatienceMs));
    // The clock starts after the link began its silence, so somewhat less than the full second may
    // be measured. Half of it still rules out a heartbeat sent right behind the first message.
    QVERIFY(clock.elapsed() > 500);
    QCOMPARE(server.received(0), kFirst + Tovi_LongLinkInterface::heartbeat());

    // Switched off on the running link, it stays quiet.
    link.setHeartSecs(0);
    // Longer than the one-second interval that was set, so another heartbeat would have come by
    // now.
    QTest::qWait(1500);
    QCOMPARE(server.received(0), kFirst + Tovi_LongLinkInterface::heartbeat());
}

void tst_LongLink::commanderRunsPerConnectionAndOnWake()
{
    Server server;
    server.setConnectScript(0, {Server::close(300)});
    RecordingLink link;
    auto* commander = new TestCommander;
    // The link owns the commander and deletes it as a child, which happens after RecordingLink's
    // destructor has joined the thread that calls it.
    commander->setParent(&link);
    link.setCommander(commander);
    QCOMPARE(commander->link(), &link);
    link.setLoopInterval(10);
    link.setNeedReconnect(true);
    link.start(QStringLiteral("127.0.0.1"), short(server.port()));

    QVERIFY(server.waitForConnections(2));
    QTRY_COMPARE_WITH_TIMEOUT(commander->starts.load(), 2, kKelvoTestPatienceMs);
    QCOMPARE(commander->ends.load(), 1);
    // Nothing to do: the loop rests, however short its tick.
    int before = commander->loops;
    QTest::qWait(300);
    // 300 ms would hold 30 ticks of 10 ms; a resting loop makes none.
    QCOMPARE(commander->loops - before, 0);

    // A long tick: only the wake-up can make onLoop run soon.
    link.setLoopInterval(60000);
    QTest::qWait(50);
    // Raised before wake(), so that the onLoop it brings finds the flag.
    commander->sendOnLoop = true;
    commander->wake();
    QVERIFY(server.waitForReceived(1, QByteArray("FROM-COMMANDER\n"), kKelvoTestPatienceMs));

    // Work waiting: the tick runs ten times as often.
    link.setLoopInterval(200);
    commander->waiting = true;
    commander->wake();
    before = commander->loops;
    QElapsedTimer clock;
    clock.start();
    // Ten ticks come sooner than ten of 200 ms could.
    QTRY_VERIFY_WITH_TIMEOUT(commander->loops - before >= 10, kKelvoTestPatienceMs);
    // A tenth of 200 ms is 20 ms, so ten ticks take about 200 ms; at the plain interval they would
    // need 2000.
    QVERIFY2(clock.elapsed() < 10 * 200, qPrintable(QString::number(clock.elapsed())));
    // The work done, the loop rests again after the tick that finds so.
    const int rested = commander->restingAnswers;
    commander->waiting = false;
    // restingAnswers was read before the flag was lowered, so a rise means a tick has since found
    // nothing waiting. Counting loops earlier could catch that last tick.
    QTRY_VERIFY_WITH_TIMEOUT(commander->restingAnswers > rested, kKelvoTestPatienceMs);
    before = commander->loops;
    QTest::qWait(600);
    QCOMPARE(commander->loops - before, 0);
}

void tst_LongLink::subclassLeavingItsThreadRunningEndsTheProgram()
{
    Server server;
    // The test runs its own program again as a child, and this variable tells the two apart.
    // Without it the child would take the parent's path and start a child of its own.
    if (qEnvironmentVariableIsSet("KELVO_FORGETFUL_LINK")) {
        // Run as the child of the test below.
        auto* link = new ForgetfulLink;
        link->start(QStringLiteral("127.0.0.1"), short(server.port()));
        QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), kKelvoTestPatienceMs);
        // The program must end inside this delete; reaching the next line fails the child in the
        // ordinary way, which the parent does not take for a crash.
        delete link;
        QFAIL("the link went with its thread running");
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KELVO_FORGETFUL_LINK"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // The argument names a test function, so the child runs that one alone.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("subclassLeavingItsThreadRunningEndsTheProgram")});
    QVERIFY(child.waitForFinished(kKelvoTestPatienceMs));
    // Both streams are joined, so it does not matter which of them carries the message.
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    // An abort counts as CrashExit, while a failed check would end the child with a normal exit.
    // The message checked next ties the crash to the link's own guard.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY2(output.contains("ForgetfulLink destroyed with its link thread running"), output.constData());
}

QTEST_GUILESS_MAIN(tst_LongLink)
#include "tst_LongLink.moc"
