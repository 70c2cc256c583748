/*
 * Runs the load script through bash as a child process and judges it by its exit code and output.
 * Each run points it at a temporary directory holding a handwritten CTestTestfile.cmake, the file
 * from which ctest learns its tests, so no real build is needed. One test tries argument lists and
 * KELVO_LOAD_PROCESSES values; the other starts an endless test, terminates the script and watches
 * whether that test's process goes too.
 */
#include "KelvoTest_WaitFor.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

// scripts/test-under-load.sh over a tree of one test that passes: the
// arguments a hurried user gets wrong end it with an error, never with
// "every test passed" over no tests run.
class tst_LoadRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    // A terminate of the script alone ends the round's tests with it.
    void terminateEndsTheTests();

private:
    // Shared by the rows of arguments(), which only need the passing test. The terminate test
    // builds a tree of its own.
    QTemporaryDir m_tree;
};

void tst_LoadRunner::initTestCase()
{
    QVERIFY(m_tree.isValid());
    QFile tests(m_tree.filePath(QStringLiteral("CTestTestfile.cmake")));
    QVERIFY(tests.open(QIODevice::WriteOnly));
    tests.write("add_test(passes /bin/true)\n");
}

void tst_LoadRunner::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("busy");
    QTest::addColumn<bool>("passes");

    QTest::newRow("one round, the test run, passes") << QStringList{QStringLiteral("1")} << QStringLiteral("1") << true;
    QTest::newRow("rounds not a number") << QStringList{QStringLiteral("abc")} << QStringLiteral("1") << false;
    QTest::newRow("no rounds") << QStringList{QStringLiteral("0")} << QStringLiteral("1") << false;
    QTest::newRow("ctest arguments without --, taken for rounds")
        << QStringList{QStringLiteral("-R"), QStringLiteral("passes")} << QStringLiteral("1") << false;
    // The arguments are well formed here, but the round would run nothing, and that must not count
    // as a pass.
    QTest::newRow("a pattern no test matches")
        << QStringList{QStringLiteral("1"), QStringLiteral("--"), QStringLiteral("-R"), QStringLiteral("nosuchtest")}
        << QStringLiteral("1") << false;
    QTest::newRow("busy processes not a number") << QStringList{QStringLiteral("1")} << QStringLiteral("x") << false;
    QTest::newRow("no busy processes") << QStringList{QStringLiteral("1")} << QStringLiteral("0") << false;
}

void tst_LoadRunner::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, busy);
    QFETCH(bool, passes);

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KELVO_LOAD_PROCESSES"), busy);
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"), QStringList{QStringLiteral(KELVO_LOAD_RUNNER), m_tree.path()} + arguments);
    QVERIFY(kelvoTestWaitFor([&] { return run.state() == QProcess::NotRunning; }));
    const QByteArray output = run.readAll();
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    // The exit code and the closing line must agree: both report success in a passing row, and
    // neither does in a failing one.
    QVERIFY2((run.exitCode() == 0) == passes, output.constData());
    QVERIFY2(output.contains("Every test passed in every round under load.") == passes, output.constData());
}

void tst_LoadRunner::terminateEndsTheTests()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QString pidFile = tree.filePath(QStringLiteral("test.pid"));
    QFile tests(tree.filePath(QStringLiteral("CTestTestfile.cmake")));
    QVERIFY(tests.open(QIODevice::WriteOnly));
    // The shell writes its own process id and then execs sleep, which keeps that id. The number in
    // the file is thus that of the long-running test itself.
    tests.write(QStringLiteral("add_test(endless /bin/sh -c \"echo $$ > '%1'; exec sleep 100000\")\n").arg(pidFile).toUtf8());
    // Closing flushes the text to disk before the script reads it.
    tests.close();

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KELVO_LOAD_PROCESSES"), QStringLiteral("1"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"), QStringList{QStringLiteral(KELVO_LOAD_RUNNER), tree.path(), QStringLiteral("1")});
    qint64 test = 0;
    QVERIFY(kelvoTestWaitFor([&] {
        QFile file(pidFile);
        if (file.open(QIODevice::ReadOnly))
            test = file.readAll().trimmed().toLongLong();
        // An empty file reads as 0, so polling goes on until the id is written. A script that
        // ended early stops the wait as well.
        return test > 0 || run.state() == QProcess::NotRunning;
    }));
    QVERIFY2(test > 0, run.readAll().constData());
    // Signal 0 delivers nothing; kill only reports whether the process exists.
    const auto testRuns = [test] { return ::kill(pid_t(test), 0) == 0; };

    ::kill(pid_t(run.processId()), SIGTERM);
    const bool ended = kelvoTestWaitFor([&] { return run.state() == QProcess::NotRunning; });
    // Gone, once whoever it was handed to has reaped it.
    const bool testRan = !ended || !kelvoTestWaitFor([&] { return !testRuns(); });
    // This comes before the checks because a failing QVERIFY returns at once and would leave the
    // sleep running.
    if (testRan)
        ::kill(pid_t(test), SIGKILL);
    QVERIFY(ended);
    // 143 is 128 + 15, the shell's usual code for an end by SIGTERM.
    QCOMPARE(run.exitCode(), 143);
    QVERIFY(!testRan);
}

QTEST_GUILESS_MAIN(tst_LoadRunner)
#include "tst_LoadRunner.moc"
