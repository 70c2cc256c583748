#include "KelvoAnalyst_SingleProcessHandler.h"
#include "KelvoAnalyst_WatchDog.h"
#include "KelvoPlatform_DesktopLauncher.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const char kAlreadyRunning[] = "KelvoAnalyst is already running!";
const char kWorked[] = "WatchDog Worked!!!!!";

// A copy of a program that keeps running: its output is gathered as it
// comes, and it is killed when the object goes.
class Running
{
public:
    Running(const QString& program, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(program, QStringList());
        m_process.waitForStarted(kKelvoTestPatienceMs);
    }
    ~Running() { kill(); }

    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kKelvoTestPatienceMs);
        }
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    // Waits for the end; true when the copy ended by itself (not killed by
    // a signal) with exitCode.
    bool endsWith(int exitCode)
    {
        return m_process.waitForFinished(kKelvoTestPatienceMs) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == exitCode;
    }
    QByteArray log()
    {
        m_log += m_process.readAllStandardError();
        return m_log;
    }
    // Waits until the copy listens for later copies (its watchdog's name
    // exists), while it keeps running.
    bool waitUntilListening(const QString& runtime, const QString& pinyin)
    {
        const QString name = runtime + QStringLiteral("/KelvoAnalyst_WatchDog_Sem") + pinyin;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kKelvoTestPatienceMs && running()) {
            if (QFileInfo::exists(name))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

private:
    QProcess m_process;
    QByteArray m_log;
};

} // namespace

class tst_Program : public QObject
{
    Q_OBJECT

private slots:
    void versionPrintsAndBuildsNothingElse_data();
    void versionPrintsAndBuildsNothingElse();
    void startsAndWaitsInTheLoginDialog();
    void theLoginRunsInAProcessThatLeavesNoCoreDump();
    void laterCopyWakesTheRunningOneAndEnds();
    void realLaterCopiesWakeTheFirstOnce();
    void afterTheFirstIsKilledTheNextIsFirst();
    void twoBuildsWithDifferentPinyinsRunSideBySide();
    void endSignalsEndThroughTheWholeEnd_data();
    void endSignalsEndThroughTheWholeEnd();

private:
    QProcessEnvironment environmentWithDataHome(const QTemporaryDir& home) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", home.path());
        // The single-copy lock and wake-up name of this start alone.
        environment.insert("XDG_RUNTIME_DIR", m_runtime.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // The debug lines these cases read are off by default.
        environment.insert("QT_LOGGING_RULES", "kelvo.*.debug=true");
        return environment;
    }

    // Runs the program to its end with `home` as its data folder; true when
    // it ended normally with exit code 0.
    bool runsToZero(QProcess& program, const QTemporaryDir& home, const QStringList& arguments = QStringList()) const
    {
        program.setProcessEnvironment(environmentWithDataHome(home));
        program.start(QStringLiteral(KELVO_BIN_DIR "/KelvoAnalyst"), arguments);
        // While events run: a running copy of this process answers a knock.
        return QTest::qWaitFor([&program] { return program.state() == QProcess::NotRunning; }, kKelvoTestPatienceMs)
            && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    }

    QString program() const { return QStringLiteral(KELVO_BIN_DIR "/KelvoAnalyst"); }
    QString otherBuild() const { return QStringLiteral(KELVO_TEST_BIN_DIR "/KelvoAnalystOtherBuild"); }

    QTemporaryDir m_runtime;
};

void tst_Program::versionPrintsAndBuildsNothingElse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--VERSION") << QStringList{"--VERSION"};
    QTest::newRow("--version after others") << QStringList{"-dbg", "--version"};
    QTest::newRow("--Version") << QStringList{"--Version"};
}

void tst_Program::versionPrintsAndBuildsNothingElse()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir home;
    QProcess program;
    QVERIFY(runsToZero(program, home, arguments));
    QCOMPARE(program.readAllStandardOutput(), QByteArray("00.00.00.11"));
    // Nothing that start-up would create later (the data folder) exists.
    QVERIFY(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

void tst_Program::startsAndWaitsInTheLoginDialog()
{
    QTemporaryDir home;
    Running copy(program(), environmentWithDataHome(home));
    QVERIFY(copy.waitUntilListening(m_runtime.path(), QStringLiteral("kelvo")));
    // The login dialog waits for the user: the program runs on.
    QTest::qWait(1500);
    QVERIFY(copy.running());
    QVERIFY(!copy.log().contains("main: no login completed"));
    // The script host made the per-user data folder on the way.
    QVERIFY(QDir(home.path() + "/Analyst/kelvo").exists());
    // The shipped build trades: the window bound the plug-in from plugins/
    // beside the program.
    const QByteArray log = copy.log();
    QVERIFY2(log.contains("TradeHelper: loaded"), log.constData());
    for (const char* failure : {"no plug-in file", "does not load", "does not answer"})
        QVERIFY2(!log.contains(failure), log.constData());
}

void tst_Program::theLoginRunsInAProcessThatLeavesNoCoreDump()
{
    // Started with core files as large as they may be, as a shell whose
    // user allows them starts it.
    struct rlimit core = {};
    QCOMPARE(getrlimit(RLIMIT_CORE, &core), 0);
    const struct rlimit own = core;
    const auto restore = qScopeGuard([own] { setrlimit(RLIMIT_CORE, &own); });
    if (core.rlim_max == 0)
        core.rlim_max = RLIM_INFINITY;
    core.rlim_cur = core.rlim_max;
    if (setrlimit(RLIMIT_CORE, &core) != 0)
        QSKIP("core files are not allowed to this test");
    QTemporaryDir home;
    Running copy(program(), environmentWithDataHome(home));
    // Once its script host has made the data folder, well into its start.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(home.path() + "/Analyst/kelvo").exists(), kKelvoTestPatienceMs);
    QVERIFY(copy.running());
    const QString proc = QStringLiteral("/proc/%1").arg(copy.pid());
    QFile limits(proc + QStringLiteral("/limits"));
    QVERIFY(limits.open(QIODevice::ReadOnly));
    QByteArray coreLine;
    for (const QByteArray& line : limits.readAll().split('\n')) {
        if (line.startsWith("Max core file size"))
            coreLine = line.mid(int(qstrlen("Max core file size"))).simplified();
    }
    // Soft limit, hard limit, unit: only the soft one is lowered.
    const QByteArray started = core.rlim_max == RLIM_INFINITY ? QByteArray("unlimited")
                                                              : QByteArray::number(quint64(core.rlim_max));
    QCOMPARE(coreLine, (KELVO_TEST_DEBUG_BUILD ? started : QByteArray("0")) + ' ' + started + " bytes");
    // Not dumpable, its memory is closed to other processes of its user,
    // its environment too (root reads it all the same).
    if (geteuid() != 0)
        QCOMPARE(QFile(proc + QStringLiteral("/environ")).open(QIODevice::ReadOnly), bool(KELVO_TEST_DEBUG_BUILD));
    QVERIFY(copy.running());
}

void tst_Program::laterCopyWakesTheRunningOneAndEnds()
{
    // This test holds the shipped build's lock as the running copy.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    KelvoAnalyst_SingleProcessHandler running(QStringLiteral("kelvo"), 100);
    QVERIFY(running.isFirstInstance());
    running.startWatchDog();
    KelvoTest_SignalWaiter raised(&running, &KelvoAnalyst_SingleProcessHandler::signal_OtherProcessStarted);
    QTest::qWait(200);

    QTemporaryDir home;
    QProcess program;
    QVERIFY(runsToZero(program, home));
    const QByteArray log = program.readAllStandardError();
    QVERIFY2(log.contains("KelvoAnalyst is already running!"), log.constData());
    QVERIFY(!log.contains("main: no login completed"));
    QVERIFY(raised.wait(1, kKelvoTestPatienceMs));
}

void tst_Program::realLaterCopiesWakeTheFirstOnce()
{
    QTemporaryDir home;
    Running first(program(), environmentWithDataHome(home));
    QVERIFY(first.waitUntilListening(m_runtime.path(), QStringLiteral("kelvo")));
    // The running copy raises itself at most once per 4 s, counted from its
    // start too.
    QTest::qWait(4200);
    // Two later copies at once: their knocks come within the quiet time,
    // unless the machine is so busy that starting them takes longer.
    QTemporaryDir laterHome;
    QProcess later[2];
    QElapsedTimer knocking;
    knocking.start();
    for (QProcess& copy : later) {
        copy.setProcessEnvironment(environmentWithDataHome(laterHome));
        copy.start(program(), QStringList());
    }
    for (QProcess& copy : later) {
        QVERIFY(copy.waitForFinished(kKelvoTestPatienceMs));
        QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy.exitCode(), 0);
        QVERIFY(copy.readAllStandardError().contains(kAlreadyRunning));
    }
    const bool together = knocking.elapsed() < KelvoAnalyst_WatchDog::kDefaultQuietMs;
    // The running copy answers the knocks in its own time: seconds, under
    // a sanitizer on a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(first.log().contains(kWorked), kKelvoTestPatienceMs);
    // Knocks within the quiet time: one raise; further apart, one each at
    // most.
    QTest::qWait(300);
    const int raises = first.log().count(kWorked);
    if (together)
        QCOMPARE(raises, 1);
    else
        QVERIFY2(raises == 1 || raises == 2, QByteArray::number(raises));
    QVERIFY(!first.log().contains(kAlreadyRunning));
    QVERIFY(first.running());
}

void tst_Program::afterTheFirstIsKilledTheNextIsFirst()
{
    QTemporaryDir home;
    Running first(program(), environmentWithDataHome(home));
    QVERIFY(first.waitUntilListening(m_runtime.path(), QStringLiteral("kelvo")));
    first.kill();

    Running next(program(), environmentWithDataHome(home));
    QVERIFY(next.waitUntilListening(m_runtime.path(), QStringLiteral("kelvo")));
    QTest::qWait(1000);
    QVERIFY(next.running());
    QVERIFY(!next.log().contains(kAlreadyRunning));
}

void tst_Program::twoBuildsWithDifferentPinyinsRunSideBySide()
{
    QTemporaryDir home;
    Running shipped(program(), environmentWithDataHome(home));
    Running other(otherBuild(), environmentWithDataHome(home));
    QVERIFY(shipped.waitUntilListening(m_runtime.path(), QStringLiteral("kelvo")));
    QVERIFY(other.waitUntilListening(m_runtime.path(), QStringLiteral("kelvoother")));
    QTest::qWait(1000);
    QVERIFY(shipped.running());
    QVERIFY(other.running());
    QVERIFY(!shipped.log().contains(kAlreadyRunning));
    QVERIFY(!other.log().contains(kAlreadyRunning));
    QVERIFY(QDir(home.path() + "/Analyst/kelvoother").exists());
}

void tst_Program::endSignalsEndThroughTheWholeEnd_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void tst_Program::endSignalsEndThroughTheWholeEnd()
{
    QFETCH(int, signalNumber);
    // A page a run of the build left a moment ago, killed before its end.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    const QStringList pattern{QStringLiteral("kelvo-page-*")};
    const QDir runtime(m_runtime.path());
    QString left;
    {
        KelvoPlatform_DesktopLauncher::setBuild(QStringLiteral("kelvo"));
        KelvoPlatform_DesktopLauncher launcher({QStringLiteral("/bin/true")});
        QVERIFY(launcher.openUrl(QUrl(QStringLiteral("http://127.0.0.1/p?username=demo&password=x")), {}));
        const QStringList pages = runtime.entryList(pattern, QDir::Files);
        QCOMPARE(pages.size(), 1);
        left = runtime.filePath(pages.first());
        QVERIFY(QFile::copy(left, left + QStringLiteral(".left")));
    }
    QVERIFY(QFile::rename(left + QStringLiteral(".left"), left));

    QTemporaryDir home;
    Running copy(program(), environmentWithDataHome(home));
    QVERIFY(copy.waitUntilListening(m_runtime.path(), QStringLiteral("kelvo")));
    // The copy that holds the lock took it at start, young as it was: once
    // it has built its window, seconds after it listens under a sanitizer
    // on a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(left), kKelvoTestPatienceMs);
    const QString lock = KelvoAnalyst_SingleProcessHandler::lockFilePath(QStringLiteral("kelvo"));
    QVERIFY(QFile::exists(lock));

    // In the login dialog, as the session ends or the terminal closes.
    QCOMPARE(::kill(pid_t(copy.pid()), signalNumber), 0);
    QVERIFY(copy.endsWith(0));
    const QByteArray log = copy.log();
    QVERIFY2(log.contains("main: ending on signal " + QByteArray::number(signalNumber)), log.constData());
    QVERIFY2(log.contains("dog quit"), log.constData());
    // A killed copy leaves its lock file; the end lets it go.
    QVERIFY(!QFile::exists(lock));
    QCOMPARE(runtime.entryList(pattern, QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(tst_Program)
#include "tst_Program.moc"
