#include "KelvoAnalyst_SingleProcessHandler.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_WaitFor.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

namespace {

using Guard = KelvoAnalyst_SingleProcessHandler;

const char kAlreadyRunning[] = "KelvoAnalyst is already running!";
const char kWorked[] = "WatchDog Worked!!!!!";

// Whether `later` is the first copy, asked as another process asks: on a
// thread of its own, while this thread's event loop lets a running guard
// here answer its knock.
bool isFirstBesideThisThread(Guard& later)
{
    std::atomic<int> first{-1};
    std::thread asking([&] { first = later.isFirstInstance() ? 1 : 0; });
    const bool asked = QTest::qWaitFor([&] { return first.load() >= 0; }, kKelvoTestPatienceMs);
    asking.join();
    return asked && first.load() == 1;
}

// A guard that was refused: it wrote its line and knocked.
bool secondCopyRefused(const QString& pinyin)
{
    QTest::ignoreMessage(QtDebugMsg, kAlreadyRunning);
    Guard later(pinyin, 100);
    return !isFirstBesideThisThread(later) && !later.gaveUp();
}

// A later copy at a first copy whose quiet time is over raises it.
bool laterCopyRaises(Guard& first, const QString& pinyin)
{
    KelvoTest_SignalWaiter raised(&first, &Guard::signal_OtherProcessStarted);
    QTest::ignoreMessage(QtDebugMsg, kWorked);
    return secondCopyRefused(pinyin) && raised.wait(1, kKelvoTestPatienceMs);
}

// A copy of the probe program with its own runtime folder.
class Probe
{
public:
    enum Start { AtOnce, Gated, Busy };

    Probe(const QString& runtime, const QString& pinyin, int quietMs, int lifetimeMs = kKelvoTestPatienceMs,
          int endMs = 0, int windowMs = 0, Start start = AtOnce)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime);
        environment.insert("QT_LOGGING_RULES", "kelvo.*.debug=true");
        m_process.setProcessEnvironment(environment);
        // Its debug lines too, in the order they came.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(KELVO_TEST_BIN_DIR "/singleprobe"),
                        {pinyin, QString::number(quietMs), QString::number(lifetimeMs), QString::number(endMs),
                         QString::number(windowMs),
                         start == Gated      ? QStringLiteral("gated")
                             : start == Busy ? QStringLiteral("busy")
                                             : QString()});
    }
    ~Probe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kKelvoTestPatienceMs);
        }
    }

    // Reads what came so far; waits up to timeoutMs for `line`.
    bool waitForLine(const QByteArray& line, int timeoutMs = kKelvoTestPatienceMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!lines().contains(line) && timer.elapsed() < timeoutMs)
            m_process.waitForReadyRead(kKelvoTestPatienceMs);
        return lines().contains(line);
    }
    QList<QByteArray> lines()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output.split('\n');
    }
    int raises() { return lines().count("raised"); }
    // Lets a gated copy, once "ready", ask for its guard; a busy one end.
    bool letGo() { return m_process.write("go\n") == 3 && m_process.waitForBytesWritten(kKelvoTestPatienceMs); }
    bool finishedWith(int exitCode, int timeoutMs = kKelvoTestPatienceMs)
    {
        return (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs))
            && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == exitCode;
    }
    void killHard()
    {
        m_process.kill();
        m_process.waitForFinished(kKelvoTestPatienceMs);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

class tst_SingleProcessHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void secondGuardIsRefusedAndWakesTheFirstOnce();
    void knocksWithinTheQuietTimeAreDropped();
    void differentPinyinsRunSideBySide();
    void afterTheFirstGuardGoesTheNextIsFirst();
    void floodGivesOneRaiseAndNoGrowth();
    void namesLiveInTheRuntimeFolderForTheUserOnly();
    void lockHolderTakesOverALeftoverName();
    void refusedGuardDoesNotListen();
    void oldLockOfARunningCopyHolds();

    void realSecondCopyWakesTheFirst();
    void realCopyKilledLeavesItsLockAndTheNextIsFirst();
    void realCopiesOfTwoPinyinsRunSideBySide();
    void realStartDuringTheEndComesUpAfterIt_data();
    void realStartDuringTheEndComesUpAfterIt();
    void realStartAtACopyTooBusyToAnswerComesUpAfterItsEnd();

private:
    QTemporaryDir m_runtime;
};

void tst_SingleProcessHandler::initTestCase()
{
    // The debug lines these cases expect are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvo.*.debug=true"));
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    QCOMPARE(Guard::runtimeFolder(), m_runtime.path());
}

void tst_SingleProcessHandler::secondGuardIsRefusedAndWakesTheFirstOnce()
{
    Guard first("one", 200);
    QVERIFY(first.isFirstInstance());
    first.startWatchDog();
    KelvoTest_SignalWaiter raised(&first, &Guard::signal_OtherProcessStarted);
    QTest::qWait(300);

    QTest::ignoreMessage(QtDebugMsg, kWorked);
    QVERIFY(secondCopyRefused("one"));
    QVERIFY(raised.wait(1, kKelvoTestPatienceMs));
    QVERIFY(raised.stays(1, 400));
    QCOMPARE(raised.threadOf(0), QThread::currentThread());
    // Asking again keeps the first copy first.
    QVERIFY(first.isFirstInstance());
}

void tst_SingleProcessHandler::knocksWithinTheQuietTimeAreDropped()
{
    // A knock is answered before the later copy is refused: a copy refused
    // within the quiet time of a clock started before the guard's own
    // knocked within the guard's, and one that knocks once a clock started
    // after the guard's is past the quiet time knocks past the guard's.
    // Where the machine was too slow for the first, the case runs again with
    // twice the quiet time.
    for (int quietMs = 500;; quietMs *= 2) {
        QVERIFY2(quietMs <= kKelvoTestPatienceMs, "no knock came within the quiet time");
        QElapsedTimer sinceRaise;
        sinceRaise.start();
        Guard first("quiet", quietMs);
        QVERIFY(first.isFirstInstance());
        first.startWatchDog();
        QElapsedTimer sinceListening;
        sinceListening.start();
        KelvoTest_SignalWaiter raised(&first, &Guard::signal_OtherProcessStarted);

        // Within the quiet time after the start.
        QVERIFY(secondCopyRefused("quiet"));
        if (sinceRaise.elapsed() >= quietMs)
            continue;
        QVERIFY(raised.stays(0, 200));

        QTest::qWait(qMax(0, int(quietMs - sinceListening.elapsed())) + 100);
        sinceRaise.restart();
        QTest::ignoreMessage(QtDebugMsg, kWorked);
        QVERIFY(secondCopyRefused("quiet"));
        QVERIFY(raised.wait(1, kKelvoTestPatienceMs));

        // Within the quiet time after that raise.
        QVERIFY(secondCopyRefused("quiet"));
        if (sinceRaise.elapsed() >= quietMs)
            continue;
        QVERIFY(raised.stays(1, 300));
        return;
    }
}

void tst_SingleProcessHandler::differentPinyinsRunSideBySide()
{
    Guard a("alpha", 100);
    Guard b("beta", 100);
    QVERIFY(a.isFirstInstance());
    QVERIFY(b.isFirstInstance());
    a.startWatchDog();
    b.startWatchDog();
    KelvoTest_SignalWaiter raisedA(&a, &Guard::signal_OtherProcessStarted);
    QTest::qWait(200);

    QVERIFY(laterCopyRaises(b, "beta"));
    QVERIFY(raisedA.stays(0, 200));
}

void tst_SingleProcessHandler::afterTheFirstGuardGoesTheNextIsFirst()
{
    auto first = std::make_unique<Guard>("again", 100);
    QVERIFY(first->isFirstInstance());
    first->startWatchDog();
    QTest::ignoreMessage(QtDebugMsg, "dog quit");
    first.reset();
    QVERIFY(!QFile::exists(Guard::lockFilePath("again")));

    Guard next("again", 100);
    QVERIFY(next.isFirstInstance());
    next.startWatchDog();
    QTest::qWait(200);
    QVERIFY(laterCopyRaises(next, "again"));
}

void tst_SingleProcessHandler::floodGivesOneRaiseAndNoGrowth()
{
    Guard first("flood", 1000);
    QVERIFY(first.isFirstInstance());
    first.startWatchDog();
    KelvoTest_SignalWaiter raised(&first, &Guard::signal_OtherProcessStarted);
    QTest::qWait(1100);

    QTest::ignoreMessage(QtDebugMsg, kWorked);
    const QByteArray junk(64 * 1024, 'x');
    QElapsedTimer flood;
    flood.start();
    for (int i = 0; i < 150; ++i) {
        QLocalSocket peer;
        peer.connectToServer(Guard::watchDogPath("flood"));
        QVERIFY(peer.waitForConnected(kKelvoTestPatienceMs));
        peer.write(junk);
        peer.flush();
        peer.abort();
        QCoreApplication::processEvents();
    }
    QTest::qWait(300);
    // One raise per quiet second at most, however many connections came (a
    // slow machine may stretch the flood over more than one second).
    QVERIFY(raised.count() >= 1);
    QVERIFY2(raised.count() <= 1 + flood.elapsed() / 1000,
             qPrintable(QStringLiteral("%1 raises in %2 ms").arg(raised.count()).arg(flood.elapsed())));
    // Every connection was closed and let go, unread.
    QTRY_COMPARE_WITH_TIMEOUT(first.findChildren<QLocalSocket*>().size(), 0, kKelvoTestPatienceMs);
}

void tst_SingleProcessHandler::namesLiveInTheRuntimeFolderForTheUserOnly()
{
    Guard first("perm", 100);
    QVERIFY(first.isFirstInstance());
    first.startWatchDog();

    const QString lock = Guard::lockFilePath("perm");
    const QString name = Guard::watchDogPath("perm");
    QCOMPARE(lock, m_runtime.path() + "/KelvoAnalyst_SingleProcessHandlerperm.lock");
    QCOMPARE(name, m_runtime.path() + "/KelvoAnalyst_WatchDog_Semperm");
    QVERIFY(QFile::exists(lock));
    const QFileInfo socket(name);
    QVERIFY(socket.exists());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(socket.permissions() & others, QFile::Permissions());
    QCOMPARE(QFileInfo(lock).permissions() & others, QFile::Permissions());
}

void tst_SingleProcessHandler::lockHolderTakesOverALeftoverName()
{
    // What a crashed copy leaves: a name nobody listens on.
    QFile leftover(Guard::watchDogPath("leftover"));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    Guard first("leftover", 100);
    QVERIFY(first.isFirstInstance());
    first.startWatchDog();
    QTest::qWait(200);
    QVERIFY(laterCopyRaises(first, "leftover"));
}

void tst_SingleProcessHandler::refusedGuardDoesNotListen()
{
    Guard first("holder", 100);
    QVERIFY(first.isFirstInstance());
    first.startWatchDog();
    KelvoTest_SignalWaiter raisedFirst(&first, &Guard::signal_OtherProcessStarted);

    {
        QTest::ignoreMessage(QtDebugMsg, kAlreadyRunning);
        Guard refused("holder", 100);
        QVERIFY(!isFirstBesideThisThread(refused));
        // Starting its watchdog anyway neither takes the name nor listens.
        refused.startWatchDog();
        KelvoTest_SignalWaiter raisedRefused(&refused, &Guard::signal_OtherProcessStarted);
        QTest::qWait(200);
        QTest::ignoreMessage(QtDebugMsg, kWorked);
        QVERIFY(secondCopyRefused("holder"));
        QVERIFY(raisedFirst.wait(1, kKelvoTestPatienceMs));
        QCOMPARE(raisedRefused.count(), 0);
    }
    QVERIFY(first.isFirstInstance());
    QVERIFY(QFile::exists(Guard::lockFilePath("holder")));
}

void tst_SingleProcessHandler::oldLockOfARunningCopyHolds()
{
    Guard first("days", 100);
    QVERIFY(first.isFirstInstance());
    first.startWatchDog();
    // A copy that has been running for three days.
    QFile lock(Guard::lockFilePath("days"));
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    lock.close();
    QVERIFY(secondCopyRefused("days"));
}

void tst_SingleProcessHandler::realSecondCopyWakesTheFirst()
{
    QTemporaryDir runtime;
    // The program's own quiet time.
    Probe first(runtime.path(), "real", 4000);
    QVERIFY(first.waitForLine("first"));
    // The third copy is up before the raise and knocks when let go: how long
    // a start takes on a loaded machine does not count against the quiet time.
    Probe third(runtime.path(), "real", 4000, kKelvoTestPatienceMs, 0, 0, Probe::Gated);
    QVERIFY(third.waitForLine("ready"));
    QTest::qWait(4100);

    Probe second(runtime.path(), "real", 4000);
    QVERIFY(second.finishedWith(3));
    QVERIFY(second.lines().contains("second"));
    QVERIFY(first.waitForLine("raised"));

    // Right after that raise another copy raises nothing.
    QVERIFY(third.letGo());
    QVERIFY(third.finishedWith(3));
    QVERIFY(third.lines().contains("second"));
    QTest::qWait(300);
    QCOMPARE(first.raises(), 1);
}

void tst_SingleProcessHandler::realCopyKilledLeavesItsLockAndTheNextIsFirst()
{
    QTemporaryDir runtime;
    const QString lock = runtime.path() + "/KelvoAnalyst_SingleProcessHandlerkill.lock";
    {
        Probe crashed(runtime.path(), "kill", 100);
        QVERIFY(crashed.waitForLine("first"));
        crashed.killHard();
    }
    QVERIFY(QFile::exists(lock));

    Probe next(runtime.path(), "kill", 100);
    QVERIFY(next.waitForLine("first"));
    QTest::qWait(200);
    Probe later(runtime.path(), "kill", 100);
    QVERIFY(later.finishedWith(3));
    QVERIFY(next.waitForLine("raised"));
}

void tst_SingleProcessHandler::realCopiesOfTwoPinyinsRunSideBySide()
{
    QTemporaryDir runtime;
    Probe one(runtime.path(), "left", 100);
    Probe other(runtime.path(), "right", 100);
    QVERIFY(one.waitForLine("first"));
    QVERIFY(other.waitForLine("first"));
}

void tst_SingleProcessHandler::realStartDuringTheEndComesUpAfterIt_data()
{
    QTest::addColumn<int>("windowMs");
    QTest::addColumn<int>("endMs");
    QTest::addColumn<bool>("comesUp");
    QTest::newRow("a quick end") << 0 << 100 << true;
    QTest::newRow("an end held by a hung keyring") << 0 << 1500 << true;
    // The copy has taken its lock to end and its window is still going: it
    // takes no knock it would not answer.
    QTest::newRow("a window slow to go") << 1500 << 100 << true;
    // An end of a few seconds, as a program's end is whatever its links
    // and readers are doing.
    QTest::newRow("an end of seconds") << 0 << 6000 << true;
    // Its watchdog gone and its lock kept: the later copy does not wait for
    // ever, never runs beside it, and says that it gave up.
    QTest::newRow("an end that does not end") << 0 << 60000 << false;
}

void tst_SingleProcessHandler::realStartDuringTheEndComesUpAfterIt()
{
    QFETCH(int, windowMs);
    QFETCH(int, endMs);
    QFETCH(bool, comesUp);
    QTemporaryDir runtime;
    Probe ending(runtime.path(), "ending", 100, 200, endMs, windowMs);
    QVERIFY(ending.waitForLine("first"));
    QVERIFY(ending.waitForLine("ending"));

    // Started while the running copy ends: its knock goes unanswered.
    Probe later(runtime.path(), "ending", 100);
    if (!comesUp) {
        QVERIFY(later.finishedWith(3));
        QVERIFY(later.lines().contains("second"));
        QVERIFY(later.lines().contains("gave up"));
        QVERIFY(!ending.lines().contains("released"));
        return;
    }
    QVERIFY(later.waitForLine("first", kKelvoTestPatienceMs));
    QVERIFY(ending.waitForLine("released"));
    QVERIFY(ending.finishedWith(0));
    QVERIFY(!later.lines().contains("second"));
    // It came up as the running copy: a copy after it wakes it.
    QTest::qWait(200);
    Probe third(runtime.path(), "ending", 100);
    QVERIFY(third.finishedWith(3));
    QVERIFY(later.waitForLine("raised"));
}

void tst_SingleProcessHandler::realStartAtACopyTooBusyToAnswerComesUpAfterItsEnd()
{
    QTemporaryDir runtime;
    // The running copy holds its thread: a knock waits in its queue, untaken.
    Probe running(runtime.path(), "busy", 100, 200, 0, 0, Probe::Busy);
    QVERIFY(running.waitForLine("first"));
    QVERIFY(running.waitForLine("busy"));
    Probe later(runtime.path(), "busy", 100);
    // The later copy has given up on its knock, or has ended believing it
    // was taken.
    QVERIFY(QTest::qWaitFor(
        [&later] {
            return later.lines().contains("kelvo.shell: no copy took the knock: waiting for the lock")
                || later.finishedWith(3, 0);
        },
        kKelvoTestPatienceMs));
    // The running copy ends without taking the knock: the later copy is
    // what the user started, and comes up.
    QVERIFY(running.letGo());
    QVERIFY(running.finishedWith(0));
    QVERIFY(later.waitForLine("first", kKelvoTestPatienceMs));
    QVERIFY(!later.lines().contains("second"));
}

QTEST_GUILESS_MAIN(tst_SingleProcessHandler)
#include "tst_SingleProcessHandler.moc"
