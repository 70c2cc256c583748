#include "KelvoTest_WaitFor.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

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

private:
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
    QVERIFY2((run.exitCode() == 0) == passes, output.constData());
    QVERIFY2(output.contains("Every test passed in every round under load.") == passes, output.constData());
}

QTEST_GUILESS_MAIN(tst_LoadRunner)
#include "tst_LoadRunner.moc"
