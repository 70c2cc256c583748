#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoDemo_Market.h"
#include "KelvoDemo_Settings.h"
#include "KelvoTest_QuotePicture.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTest_XWindows.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>

// What run.sh runs once the tree is built (scripts/run-built.sh, which
// run.sh becomes), started as from a terminal: in a session and process
// group of its own, which Ctrl+C signals as a whole, without a display or
// a session bus, in a home of the test's own. It uses the build's own
// ports, so it holds their lock.
class tst_RunScript : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Each of the centre's ports taken in turn: the run says what could not
    // start and what moves it, and ends with 1 before the program starts;
    // a taken login port is taken for the centre, and Ctrl+C ends the
    // program run against it in its own order.
    void takenCentrePort_data();
    void takenCentrePort();
    // Two headless runs in one home: a commodity added to 自选 in the first
    // shows in the second. Ctrl+C ends the first, a terminate of the script
    // alone the second: the program first and in its own order, then the
    // display and the centre; the private bus and keyring leave nothing
    // behind.
    void headlessRunsKeepTheUsersData();

private:
    QProcessEnvironment userEnvironment() const;

    QTemporaryDir m_root;
    KelvoDemo_Settings m_settings;
    QString m_pinyin;
};

namespace {

const QString kBin = QStringLiteral(KELVO_BIN_DIR);
const QString kFolder = QStringLiteral(KELVO_PICTURE_FOLDER);

// A process's name, parent and process group, as /proc has them; empty
// when it is gone.
struct ProcessStat
{
    QByteArray name;
    qint64 parent = 0;
    qint64 group = 0;
};

ProcessStat processStat(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    // "<pid> (<name>) <state> <parent> <group> ...": the name may hold
    // blanks and brackets.
    const QByteArray line = file.readAll();
    const int open = line.indexOf('(');
    const int close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return {};
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    return {line.mid(open + 1, close - open - 1), fields.value(1).toLongLong(), fields.value(2).toLongLong()};
}

// A run of run-built.sh on the tree, with the given environment.
class Run
{
public:
    Run(const QString& tree, const QProcessEnvironment& environment)
        : m_temporary(environment.value(QStringLiteral("TMPDIR")))
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // setsid: a session and process group of its own, as a terminal
        // gives a command; not a group leader here, so its pid stays.
        m_process.start(QStringLiteral("setsid"), {QStringLiteral("bash"), QStringLiteral(KELVO_RUN_BUILT), tree});
    }

    ~Run()
    {
        // A failed check leaves it running: its traps still stop what it
        // started.
        if (m_process.state() == QProcess::NotRunning)
            return;
        signal(SIGTERM);
        if (!m_process.waitForFinished(kKelvoTestPatienceMs)) {
            signal(SIGKILL);
            m_process.waitForFinished(kKelvoTestPatienceMs);
        }
    }

    // Started, and once setsid has run, the leader of its own process group.
    bool started()
    {
        return m_process.waitForStarted(kKelvoTestPatienceMs)
            && kelvoTestWaitFor([&] { return group() == m_process.processId() || m_process.state() == QProcess::NotRunning; })
            && group() == m_process.processId();
    }

    QString output()
    {
        m_output += m_process.readAll();
        return QString::fromLocal8Bit(m_output);
    }

    bool saysOrEnds(const QString& words)
    {
        return kelvoTestWaitFor([&] { return output().contains(words) || m_process.state() == QProcess::NotRunning; })
            && output().contains(words);
    }

    bool ended() { return kelvoTestWaitFor([&] { return m_process.state() == QProcess::NotRunning; }); }
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }

    // As Ctrl+C in the terminal does: to the whole process group (to the
    // process alone before setsid has made the group).
    void signal(int number)
    {
        const pid_t pid = pid_t(m_process.processId());
        ::kill(group() == pid ? -pid : pid, number);
    }

    // As `kill <pid>` does: to the script alone.
    void signalScript(int number) { ::kill(pid_t(m_process.processId()), number); }

    qint64 group() const { return processStat(m_process.processId()).group; }

    // The program's pid: the process named KelvoAnalyst that the run
    // started, through the scripts between.
    qint64 programPid() const
    {
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& entry : entries) {
            if (processStat(entry.toLongLong()).name != "KelvoAnalyst")
                continue;
            for (qint64 pid = entry.toLongLong(); pid > 1; pid = processStat(pid).parent) {
                if (pid == m_process.processId())
                    return entry.toLongLong();
            }
        }
        return 0;
    }

    // Makes the virtual display the run made, as its server named it, the
    // test's own, with its key, which lies in the run's temporary folder:
    // false until both are there.
    bool useItsDisplay()
    {
        const QString display
            = QRegularExpression(QStringLiteral("with-xvfb\\.sh: display (:\\d+)\\n")).match(output()).captured(1);
        const QStringList folders
            = QDir(m_temporary).entryList({QStringLiteral("with-xvfb.*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        if (display.isEmpty() || folders.size() != 1)
            return false;
        qputenv("DISPLAY", display.toLocal8Bit());
        qputenv("XAUTHORITY", QString(m_temporary + "/" + folders.first() + "/auth").toLocal8Bit());
        return true;
    }

private:
    QString m_temporary;
    QProcess m_process;
    QByteArray m_output;
};

// The shown window of the program whose corner lies within a few pixels of
// `point`, as a menu opened there does; empty when there is none.
QRect windowOpenedAt(qint64 pid, const QPoint& point)
{
    const QByteArray found
        = KelvoTest_XWindows::run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)});
    for (const QByteArray& id : found.trimmed().split('\n')) {
        const QRect geometry = id.isEmpty() ? QRect() : KelvoTest_XWindows::geometry(id.toULongLong());
        if (geometry.isValid() && (geometry.topLeft() - point).manhattanLength() <= 40)
            return geometry;
    }
    return QRect();
}

// Photographs the run's screen into `path` until the quote page shows a
// table of `count` commodities; its area and rows then.
bool waitForTable(Run& run, const QString& path, int count, QRect* area, QList<KelvoTest_QuotePicture::Row>* rows)
{
    return kelvoTestWaitFor([&] {
        if (!run.useItsDisplay() || KelvoTest_XWindows::run(QStringLiteral("import"), {"-window", "root", "png:" + path}).isNull())
            return false;
        const KelvoTest_QuotePicture picture{QImage(path, "PNG")};
        *area = picture.pageArea();
        *rows = picture.rows(*area);
        return KelvoTest_QuotePicture::isTableOf(*rows, count);
    });
}

// The program's windows shown on the run's display; empty until the run has
// one.
QByteArray programWindows(Run& run)
{
    const qint64 program = run.programPid();
    if (program <= 0 || !run.useItsDisplay())
        return QByteArray();
    return KelvoTest_XWindows::run(QStringLiteral("xdotool"),
                                   {"search", "--onlyvisible", "--pid", QString::number(program)})
        .trimmed();
}

// How a run is ended: Ctrl+C in its terminal, which signals its whole
// process group, or a terminate sent to the script alone.
enum class Ending { CtrlC, Terminate };

// The run ended: the program logs its end on the signal and ends in its own
// order, with 0, before its display goes, then the centre it had stops; the
// private bus, keyring and display leave no folder behind.
void endAndCheckTheEnd(Run& run, Ending ending, const QString& temporary, bool withCentre)
{
    const int number = ending == Ending::CtrlC ? SIGINT : SIGTERM;
    if (ending == Ending::CtrlC)
        run.signal(number);
    else
        run.signalScript(number);
    QVERIFY2(run.ended(), qPrintable(run.output()));
    const QString output = run.output();
    QVERIFY2(run.exitCode() == 0, qPrintable(output));
    const int programEnd = output.indexOf(QStringLiteral("main: ending on signal %1").arg(number));
    const int displayEnd = output.indexOf(QRegularExpression(QStringLiteral("with-xvfb\\.sh: display :\\d+ stopped")));
    const int said = output.indexOf(QStringLiteral("The program ended (exit status 0)."));
    const int centreEnd = output.indexOf(QStringLiteral("Demonstration centre stopped."));
    QVERIFY2(programEnd >= 0 && displayEnd > programEnd && said > displayEnd, qPrintable(output));
    QVERIFY2(withCentre ? centreEnd > said : centreEnd < 0, qPrintable(output));
    const QStringList left = QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY2(left.filter(QRegularExpression(QStringLiteral("^(with-keyring|with-xvfb|run-headless)\\."))).isEmpty(),
             qPrintable(left.join(QLatin1Char(' '))));
}

} // namespace

void tst_RunScript::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QFileInfo(kBin + "/KelvoAnalyst").isExecutable());
    // A tree whose bin/ is the build's: what the runs write goes to its run/.
    QVERIFY(QDir().mkpath(m_root.filePath("tree")));
    QVERIFY(QFile::link(kBin, m_root.filePath("tree/bin")));
    for (const char* folder : {"home", "runtime", "tmp"})
        QVERIFY(QDir().mkpath(m_root.filePath(QLatin1String(folder))));
    QVERIFY(QFile::setPermissions(m_root.filePath("runtime"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    KelvoAnalyst_ConfigHelper built(QStringLiteral(KELVO_CONFIGS_XML));
    m_settings = KelvoDemo_Settings::fromConfig(built);
    m_pinyin = built.pinyin;
}

QProcessEnvironment tst_RunScript::userEnvironment() const
{
    // A terminal without a display or a session bus; the user's data in the
    // home's default places.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_DATA_HOME",
                             "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "QT_QPA_PLATFORM", "KELVO_CENTRE_OPTIONS"})
        environment.remove(QLatin1String(name));
    environment.insert("HOME", m_root.filePath("home"));
    environment.insert("XDG_RUNTIME_DIR", m_root.filePath("runtime"));
    environment.insert("TMPDIR", m_root.filePath("tmp"));
    // The program says when it ends on a signal.
    environment.insert("QT_LOGGING_RULES", "kelvo.shell.debug=true");
    return environment;
}

void tst_RunScript::takenCentrePort_data()
{
    QTest::addColumn<quint16>("port");
    QTest::addColumn<QString>("server");
    // What the run suggests: empty when the run goes on.
    QTest::addColumn<QString>("advice");
    const QString options = QStringLiteral("KELVO_CENTRE_OPTIONS=\"%1 0\" bash scripts/run.sh");
    const QString configs = QStringLiteral("bash scripts/run.sh --configs <file>");
    QTest::newRow("login: whatever listens there is the centre") << m_settings.loginPort << "login server" << QString();
    QTest::newRow("registration: a port of Configs.xml")
        << m_settings.registerPort << "registration server" << configs;
    QTest::newRow("trade: moved by an option") << m_settings.tradePort << "trade server" << options.arg("--trade-port");
    QTest::newRow("quotes: moved by an option") << m_settings.quotePort << "quote server" << options.arg("--quote-port");
    QTest::newRow("chart data: moved by an option")
        << m_settings.chartPort << "chart-data server" << options.arg("--chart-port");
    QTest::newRow("web: a port of Configs.xml") << m_settings.webPort << "web server" << configs;
}

void tst_RunScript::takenCentrePort()
{
    QFETCH(quint16, port);
    QFETCH(QString, server);
    QFETCH(QString, advice);
    QTcpServer taken;
    QVERIFY2(taken.listen(QHostAddress::LocalHost, port), qPrintable(taken.errorString()));
    Run run(m_root.filePath("tree"), userEnvironment());
    QVERIFY(run.started());
    if (advice.isEmpty()) {
        QVERIFY2(run.saysOrEnds(QStringLiteral("Something already listens on 127.0.0.1:%1; using it as the centre.")
                                    .arg(port)),
                 qPrintable(run.output()));
        // Ctrl+C once the program shows its login dialog.
        QVERIFY2(kelvoTestWaitFor([&] { return !programWindows(run).isEmpty(); }), qPrintable(run.output()));
        endAndCheckTheEnd(run, Ending::CtrlC, m_root.filePath("tmp"), false);
        return;
    }
    QVERIFY2(run.ended(), qPrintable(run.output()));
    const QString output = run.output();
    QCOMPARE(run.exitCode(), 1);
    QVERIFY2(output.contains(QStringLiteral("The demonstration centre did not start (exit status 1). It said:")),
             qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("the %1 cannot listen on 127.0.0.1:%2").arg(server).arg(port)),
             qPrintable(output));
    QVERIFY2(output.contains(advice), qPrintable(output));
    // Neither the centre said started nor the program run.
    QVERIFY2(!output.contains(QStringLiteral("Demonstration centre started")), qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("No display")), qPrintable(output));
}

void tst_RunScript::headlessRunsKeepTheUsersData()
{
    const QString tree = m_root.filePath("tree");
    const QString temporary = m_root.filePath("tmp");
    const int commodities = KelvoDemo_Market::markets().first().commodities.size();
    QRect area;
    QList<KelvoTest_QuotePicture::Row> rows;
    {
        Run first(tree, userEnvironment());
        QVERIFY(first.started());
        QVERIFY2(waitForTable(first, kFolder + "/tst_RunScript-first.png", commodities, &area, &rows),
                 qPrintable(first.output() + KelvoTest_QuotePicture::describe(rows)));
        // The first row's menu, by a right click; its last entry, 加入自选.
        const qint64 program = first.programPid();
        QVERIFY(program > 0);
        const QPoint row(rows.first().box.left() + 10, rows.first().box.center().y());
        QVERIFY(KelvoTest_XWindows::click(row, 3));
        QRect menu;
        QVERIFY2(kelvoTestWaitFor([&] { return (menu = windowOpenedAt(program, row)).isValid(); }), "no menu opened");
        KelvoTest_XWindows::run(QStringLiteral("import"), {"-window", "root", "png:" + kFolder + "/tst_RunScript-menu.png"});
        QVERIFY(KelvoTest_XWindows::click(QPoint(menu.center().x(), menu.bottom() - menu.height() / 10)));
        QVERIFY(kelvoTestWaitFor([&] { return !windowOpenedAt(program, row).isValid(); }));
        endAndCheckTheEnd(first, Ending::CtrlC, temporary, true);
        if (QTest::currentTestFailed())
            return;
    }
    // Written in the user's own data folder.
    const QDir data(m_root.filePath("home/.local/share/Analyst/" + m_pinyin));
    QVERIFY2(!data.entryList({QStringLiteral("selfselect.data*")}, QDir::Files).isEmpty(),
             qPrintable(data.entryList().join(QLatin1Char(' '))));

    Run second(tree, userEnvironment());
    QVERIFY(second.started());
    QVERIFY2(waitForTable(second, kFolder + "/tst_RunScript-second.png", commodities, &area, &rows),
             qPrintable(second.output() + KelvoTest_QuotePicture::describe(rows)));
    // A click gives the table the keys; Left goes round to the last tab, 自选.
    QVERIFY(KelvoTest_XWindows::click(QPoint(rows.first().box.left() + 10, rows.first().box.center().y())));
    QVERIFY(!KelvoTest_XWindows::run(QStringLiteral("xdotool"), {"key", "Left"}).isNull());
    QVERIFY2(waitForTable(second, kFolder + "/tst_RunScript-selfselect.png", 1, &area, &rows),
             qPrintable(KelvoTest_QuotePicture::describe(rows)));
    // Ended the other way, by a terminate of the script.
    endAndCheckTheEnd(second, Ending::Terminate, temporary, true);
}

QTEST_GUILESS_MAIN(tst_RunScript)
#include "tst_RunScript.moc"
