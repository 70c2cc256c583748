#include "KelvoPlatform_EndSignals.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <csignal>

namespace {

volatile std::sig_atomic_t sEarlierHandlerRan = 0;

extern "C" void earlierHandler(int)
{
    sEarlierHandlerRan = 1;
}

// The signal sets of /proc/<pid>/status (and of each thread's) named by key,
// or'ed together.
quint64 signalSet(qint64 pid, const QByteArray& key)
{
    quint64 set = 0;
    const QString process = QStringLiteral("/proc/%1").arg(pid);
    QStringList files{process + QStringLiteral("/status")};
    for (const QString& task : QDir(process + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        files << process + QStringLiteral("/task/") + task + QStringLiteral("/status");
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith(key + ':'))
                set |= line.mid(key.size() + 1).trimmed().toULongLong(nullptr, 16);
        }
    }
    return set;
}

// Whether the process has taken the signal: none is pending, and no handler
// of it runs (a handler blocks its signal while it runs).
bool signalTaken(qint64 pid, int signalNumber)
{
    const quint64 bit = quint64(1) << (signalNumber - 1);
    return !((signalSet(pid, "ShdPnd") | signalSet(pid, "SigPnd") | signalSet(pid, "SigBlk")) & bit);
}

} // namespace

// The signals that ask for the end reach the GUI thread as one Qt signal,
// and the handlers from before come back afterwards.
class tst_EndSignals : public QObject
{
    Q_OBJECT

private slots:
    void endSignalsArriveOnceInTheGuiThread_data();
    void endSignalsArriveOnceInTheGuiThread();
    void aSignalDuringASlowEndEndsAtOnce_data();
    void aSignalDuringASlowEndEndsAtOnce();
    void askingAgainEndsAtOnceWhileTheGuiThreadIsHeld_data();
    void askingAgainEndsAtOnceWhileTheGuiThreadIsHeld();
};

void tst_EndSignals::endSignalsArriveOnceInTheGuiThread_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM: kill, the session's end") << int(SIGTERM);
    QTest::newRow("SIGINT: Ctrl+C in the terminal") << int(SIGINT);
    QTest::newRow("SIGHUP: the terminal closed") << int(SIGHUP);
}

void tst_EndSignals::endSignalsArriveOnceInTheGuiThread()
{
    QFETCH(int, signalNumber);
    sEarlierHandlerRan = 0;
    std::signal(signalNumber, earlierHandler);
    {
        KelvoPlatform_EndSignals catcher;
        QVERIFY(catcher.isCatching());
        KelvoTest_SignalWaiter ends(&catcher, &KelvoPlatform_EndSignals::endRequested);
        // With a session's SIGHUP after it, before the event loop runs: one
        // request, the first.
        QCOMPARE(::raise(signalNumber), 0);
        QCOMPARE(::raise(SIGHUP), 0);
        QCOMPARE(catcher.received(), 0);
        QVERIFY(ends.wait(1, kKelvoTestPatienceMs));
        QVERIFY(ends.stays(1, 200));
        QCOMPARE(ends.at(0).value(0).toInt(), signalNumber);
        QCOMPARE(ends.threadOf(0), QThread::currentThread());
        QCOMPARE(catcher.received(), signalNumber);
        QCOMPARE(sEarlierHandlerRan, std::sig_atomic_t(0));
    }
    // Gone, it gives the signal back to the handler from before.
    QCOMPARE(::raise(signalNumber), 0);
    QCOMPARE(sEarlierHandlerRan, std::sig_atomic_t(1));
    std::signal(signalNumber, SIG_DFL);
}

void tst_EndSignals::aSignalDuringASlowEndEndsAtOnce_data()
{
    // Sent one after another: the first (unless the program began its end)
    // once the probe is ready, the next once it is ending, each after that
    // once the one before was taken. The last ends the process at once.
    QTest::addColumn<bool>("begun");
    QTest::addColumn<QList<int>>("sent");
    QTest::newRow("SIGTERM after SIGTERM") << false << QList<int>{SIGTERM, SIGTERM};
    QTest::newRow("Ctrl+C twice") << false << QList<int>{SIGINT, SIGINT};
    QTest::newRow("SIGTERM in an end the program began") << true << QList<int>{SIGTERM};
    QTest::newRow("SIGINT in an end the program began") << true << QList<int>{SIGINT};
    // The session's SIGTERM may be handled after its SIGHUP was read.
    QTest::newRow("a session's SIGHUP read, its SIGTERM, then SIGTERM")
        << false << QList<int>{SIGHUP, SIGTERM, SIGTERM};
}

void tst_EndSignals::aSignalDuringASlowEndEndsAtOnce()
{
    QFETCH(bool, begun);
    QFETCH(QList<int>, sent);
    QProcess probe;
    probe.start(QStringLiteral(KELVO_TEST_BIN_DIR "/endsignalsprobe"),
                begun ? QStringList{QStringLiteral("begun")} : QStringList());
    const auto waitForLine = [&probe](const QByteArray& line) {
        return QTest::qWaitFor([&] { return probe.canReadLine() && probe.readLine().trimmed() == line; },
                               kKelvoTestPatienceMs);
    };
    QVERIFY(waitForLine("ready"));
    const qint64 pid = probe.processId();
    for (int i = 0; i + 1 < sent.size(); ++i) {
        QCOMPARE(::kill(pid_t(pid), sent.at(i)), 0);
        if (i == 0 && !begun) {
            QVERIFY(waitForLine("ending"));
            continue;
        }
        QVERIFY(QTest::qWaitFor([&] { return signalTaken(pid, sent.at(i)); }, kKelvoTestPatienceMs));
        QVERIFY(!probe.waitForFinished(200));
    }
    // The end takes a minute; this signal does not wait for it.
    QCOMPARE(::kill(pid_t(pid), sent.last()), 0);
    QVERIFY(probe.waitForFinished(kKelvoTestPatienceMs));
    QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
    QCOMPARE(probe.exitCode(), sent.last());
}

void tst_EndSignals::askingAgainEndsAtOnceWhileTheGuiThreadIsHeld_data()
{
    // Sent one after another once the one before was taken; the last ends
    // the process at once, the ones before it do not.
    QTest::addColumn<QList<int>>("sent");
    QTest::newRow("SIGTERM twice") << QList<int>{SIGTERM, SIGTERM};
    QTest::newRow("Ctrl+C twice") << QList<int>{SIGINT, SIGINT};
    QTest::newRow("Ctrl+C, then SIGTERM") << QList<int>{SIGINT, SIGTERM};
    // A session's end sends SIGTERM and SIGHUP together; either may be
    // handled first (the process has more than one thread).
    QTest::newRow("a session's SIGTERM and SIGHUP, then SIGTERM") << QList<int>{SIGTERM, SIGHUP, SIGTERM};
    QTest::newRow("a session's SIGHUP and SIGTERM, then SIGTERM") << QList<int>{SIGHUP, SIGTERM, SIGTERM};
    QTest::newRow("the terminal closed, then Ctrl+C twice") << QList<int>{SIGHUP, SIGINT, SIGINT};
}

void tst_EndSignals::askingAgainEndsAtOnceWhileTheGuiThreadIsHeld()
{
    QFETCH(QList<int>, sent);
    QProcess probe;
    probe.start(QStringLiteral(KELVO_TEST_BIN_DIR "/endsignalsprobe"), QStringList{QStringLiteral("held")});
    QVERIFY(QTest::qWaitFor([&] { return probe.canReadLine() && probe.readLine().trimmed() == "ready"; }, kKelvoTestPatienceMs));
    const qint64 pid = probe.processId();
    for (int i = 0; i + 1 < sent.size(); ++i) {
        QCOMPARE(::kill(pid_t(pid), sent.at(i)), 0);
        QVERIFY(QTest::qWaitFor([&] { return signalTaken(pid, sent.at(i)); }, kKelvoTestPatienceMs));
        // Nobody reads the request: the process stays.
        QVERIFY(!probe.waitForFinished(200));
    }
    // The GUI thread is held a minute more; this signal does not wait for it.
    QCOMPARE(::kill(pid_t(pid), sent.last()), 0);
    QVERIFY(probe.waitForFinished(kKelvoTestPatienceMs));
    QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
    QCOMPARE(probe.exitCode(), sent.last());
    QVERIFY(!probe.readAllStandardOutput().contains("ending"));
}

QTEST_GUILESS_MAIN(tst_EndSignals)
#include "tst_EndSignals.moc"
