#include "KelvoPlatform_EndSignals.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_WaitFor.h"

#include <QProcess>
#include <QtTest>
#include <csignal>

namespace {

volatile std::sig_atomic_t sEarlierHandlerRan = 0;

extern "C" void earlierHandler(int)
{
    sEarlierHandlerRan = 1;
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
        // Twice before the event loop runs: one request.
        QCOMPARE(::raise(signalNumber), 0);
        QCOMPARE(::raise(signalNumber), 0);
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
    QTest::addColumn<bool>("begun");
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM after SIGTERM") << false << int(SIGTERM);
    QTest::newRow("Ctrl+C twice") << false << int(SIGINT);
    QTest::newRow("SIGTERM in an end the program began") << true << int(SIGTERM);
    QTest::newRow("SIGINT in an end the program began") << true << int(SIGINT);
}

void tst_EndSignals::aSignalDuringASlowEndEndsAtOnce()
{
    QFETCH(bool, begun);
    QFETCH(int, signalNumber);
    QProcess probe;
    probe.start(QStringLiteral(KELVO_TEST_BIN_DIR "/endsignalsprobe"),
                begun ? QStringList{QStringLiteral("begun")} : QStringList());
    const auto waitForLine = [&probe](const QByteArray& line) {
        return QTest::qWaitFor([&] { return probe.canReadLine() && probe.readLine().trimmed() == line; },
                               kKelvoTestPatienceMs);
    };
    QVERIFY(waitForLine("ready"));
    if (!begun) {
        QCOMPARE(::kill(pid_t(probe.processId()), signalNumber), 0);
        QVERIFY(waitForLine("ending"));
    }
    // The end takes a minute; this signal does not wait for it.
    QCOMPARE(::kill(pid_t(probe.processId()), signalNumber), 0);
    QVERIFY(probe.waitForFinished(kKelvoTestPatienceMs));
    QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
    QCOMPARE(probe.exitCode(), signalNumber);
}

QTEST_GUILESS_MAIN(tst_EndSignals)
#include "tst_EndSignals.moc"
