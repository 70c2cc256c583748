#include "KelvoAnalyst_SingleProcessHandler.h"
#include "KelvoTest_SignalWaiter.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class tst_Program : public QObject
{
    Q_OBJECT

private slots:
    void versionPrintsAndBuildsNothingElse_data();
    void versionPrintsAndBuildsNothingElse();
    void startsAndEndsWithoutLogin();
    void laterCopyWakesTheRunningOneAndEnds();

private:
    QProcessEnvironment environmentWithDataHome(const QTemporaryDir& home) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", home.path());
        // The single-copy lock and wake-up name of this start alone.
        environment.insert("XDG_RUNTIME_DIR", m_runtime.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }

    // Runs the program to its end with `home` as its data folder; true when
    // it ended normally with exit code 0.
    bool runsToZero(QProcess& program, const QTemporaryDir& home, const QStringList& arguments = QStringList()) const
    {
        program.setProcessEnvironment(environmentWithDataHome(home));
        program.start(QStringLiteral(KELVO_BIN_DIR "/KelvoAnalyst"), arguments);
        return program.waitForFinished(20000) && program.exitStatus() == QProcess::NormalExit
            && program.exitCode() == 0;
    }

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

void tst_Program::startsAndEndsWithoutLogin()
{
    QTemporaryDir home;
    QProcess program;
    QVERIFY(runsToZero(program, home));
    QVERIFY(program.readAllStandardOutput().isEmpty());
    // The script host made the per-user data folder on the way.
    QVERIFY(QDir(home.path() + "/Analyst/kelvo").exists());
    // The shipped build trades: the window bound the plug-in from plugins/
    // beside the program.
    const QByteArray log = program.readAllStandardError();
    QVERIFY2(log.contains("KelvoTradeSystem.dll is "), log.constData());
    QVERIFY2(!log.contains("TradeHelper"), log.constData());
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
    QVERIFY(raised.wait(1, 5000));
}

QTEST_GUILESS_MAIN(tst_Program)
#include "tst_Program.moc"
