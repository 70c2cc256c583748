#include "KelvoDemo_Market.h"
#include "KelvoTest_QuotePicture.h"
#include "KelvoTest_WaitFor.h"
#include "Md5.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

// The shipped program and the demonstration centre as processes on an X
// display (the test runs on a virtual display of its own): the login typed in with an X input
// tool, the screen photographed from outside, and the quote page looked for
// in the picture by its colours alone. The processes know nothing of the
// test; both end by their pids.
class tst_WholeProgramOnX : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    // The login typed in, the quote table, then a row's menu and its chart
    // by real X mouse clicks.
    void demoLoginShowsARowPerCommodity();
    // Under a window manager: a double click on the caption restores the
    // maximized window to a usable place with the quotes in it, another
    // maximizes it again.
    void underAWindowManagerTheCaptionRestoresAndMaximizes();
    // run.sh's part without a display: the program logs in as demo by
    // itself and the screen's picture is written every few seconds.
    void headlessRunLeavesAPictureOfTheLoggedInProgram();
    // Under a window manager: the failed login's box opens centred on the
    // login dialog, wherever the user moved it.
    void underAWindowManagerTheBoxOpensOverTheDialog();
    // No tray when the program starts: a tray started later receives the
    // program's icon.
    void aTrayStartedLaterReceivesTheIcon();

private:
    // openbox on the test's display, once it manages the screen; otherwise
    // what stood in its way (the display, the screen's owner, its end).
    QString startWindowManager();
    // Types demo and the password into the focused login dialog and
    // presses keypad Enter.
    void typeDemoLogin(const QString& password = QStringLiteral("demo123"));
    QProcessEnvironment childEnvironment() const;
    bool startCentre();
    // The centre, the program, the demo login typed in, and the quote table
    // on the screen: its area there. The program's output goes to
    // <name>-KelvoAnalyst.log, the screen to <name>-screen.png.
    void logInAsDemo(const QString& name, QRect* area);
    QString focusWindow(qint64 pid);
    // The shown windows of the process whose corner lies within a few
    // pixels of `point`, as a menu opened there does. Other windows (a
    // notice sliding in meanwhile) do not count.
    QStringList windowsOpenedAt(qint64 pid, const QPoint& point);
    QImage photograph(const QString& path);
    void end(QProcess& process);
    bool startTray();
    QString trayWindow() const;
    void checkTrayIcon(const QString& window);

    QTemporaryDir m_home;
    QProcess m_centre;
    QProcess m_program;
    QProcess m_tray;
    QProcess m_windowManager;
};

namespace {

const QString kBin = QStringLiteral(KELVO_BIN_DIR);
const QString kFolder = QStringLiteral(KELVO_PICTURE_FOLDER);

// Runs a tool to its end; its standard output, null when it failed.
QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(kKelvoTestPatienceMs) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0)
        return QByteArray();
    const QByteArray out = tool.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// A window's place on the screen; empty when xdotool cannot tell.
QRect geometryOf(const QString& window)
{
    if (window.trimmed().isEmpty())
        return QRect();
    int x = 0, y = 0, width = 0, height = 0;
    const QByteArray shell = runTool(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", window.trimmed()});
    for (const QByteArray& line : shell.split('\n')) {
        const QList<QByteArray> pair = line.split('=');
        const int value = pair.value(1).toInt();
        if (pair.value(0) == "X")
            x = value;
        else if (pair.value(0) == "Y")
            y = value;
        else if (pair.value(0) == "WIDTH")
            width = value;
        else if (pair.value(0) == "HEIGHT")
            height = value;
    }
    return QRect(x, y, width, height);
}

bool xdotool(const QStringList& arguments)
{
    return !runTool(QStringLiteral("xdotool"), arguments).isNull();
}

// The quick chooser's colours: its list's header, its selected row.
const QRgb kChooserHeader = qRgb(65, 122, 175);
const QRgb kChooserSelected = qRgb(236, 233, 216);

// Where the picture has pixels of exactly this colour within `area`; empty
// when none.
QRect colourBox(const QImage& image, QRgb colour, const QRect& area)
{
    QRect box;
    const QRect within = area.intersected(image.rect());
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The window manager's hold on the test's display, asked of the display
// server itself: the screen's WM_S<n> selection and the root's pointer to
// the manager's window.
class WindowManagerProbe
{
public:
    WindowManagerProbe()
        : m_connection(xcb_connect(nullptr, &m_screen), xcb_disconnect)
    {
        if (xcb_connection_has_error(m_connection.get()))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get()));
        for (int i = 0; i < m_screen && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem > 0)
            m_root = screens.data->root;
        m_selection = atom("WM_S" + QByteArray::number(m_screen));
        m_check = atom("_NET_SUPPORTING_WM_CHECK");
    }

    bool isOpen() const { return m_root != XCB_NONE && m_selection != XCB_NONE && m_check != XCB_NONE; }
    // The connection's error (xcb_connection_has_error), 0 when there is none.
    int error() const { return xcb_connection_has_error(m_connection.get()); }

    xcb_window_t selectionOwner() const
    {
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> reply(
            xcb_get_selection_owner_reply(m_connection.get(), xcb_get_selection_owner(m_connection.get(), m_selection),
                                          nullptr),
            free);
        return reply ? reply->owner : XCB_NONE;
    }

    // A manager owns the selection and has named its window on the root:
    // it manages the windows mapped from now on.
    bool isManaged() const
    {
        const xcb_window_t owner = selectionOwner();
        if (owner == XCB_NONE)
            return false;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(m_connection.get(),
                                   xcb_get_property(m_connection.get(), 0, m_root, m_check, XCB_ATOM_WINDOW, 0, 1),
                                   nullptr),
            free);
        return reply && xcb_get_property_value_length(reply.get()) == int(sizeof(xcb_window_t))
            && *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get())) == owner;
    }

private:
    xcb_atom_t atom(const QByteArray& name) const
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(m_connection.get(),
                                  xcb_intern_atom(m_connection.get(), 0, uint16_t(name.size()), name.constData()),
                                  nullptr),
            free);
        return reply ? reply->atom : XCB_NONE;
    }

    int m_screen = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_selection = XCB_NONE;
    xcb_atom_t m_check = XCB_NONE;
};

} // namespace

void tst_WholeProgramOnX::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "run on X (scripts/with-xvfb.sh)");
    QVERIFY(m_home.isValid());
    QVERIFY(QFileInfo(kBin + "/KelvoAnalyst").isExecutable());
    QVERIFY(QFileInfo(kBin + "/KelvoDemoCentre").isExecutable());
}

void tst_WholeProgramOnX::cleanup()
{
    end(m_program);
    end(m_centre);
    end(m_tray);
    end(m_windowManager);
}

QProcessEnvironment tst_WholeProgramOnX::childEnvironment() const
{
    // Folders of their own, so neither meets a copy the user runs; the
    // display is the test's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"home", "runtime", "data", "config", "cache"})
        QDir().mkpath(m_home.filePath(QLatin1String(name)));
    QFile::setPermissions(m_home.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert("HOME", m_home.filePath("home"));
    environment.insert("XDG_RUNTIME_DIR", m_home.filePath("runtime"));
    environment.insert("XDG_DATA_HOME", m_home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
    environment.insert("XDG_CACHE_HOME", m_home.filePath("cache"));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    return environment;
}

bool tst_WholeProgramOnX::startCentre()
{
    m_centre.setProcessEnvironment(childEnvironment());
    m_centre.start(kBin + "/KelvoDemoCentre", QStringList());
    QByteArray said;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            said += m_centre.readAllStandardOutput();
            return said.contains("Log in as") || m_centre.state() == QProcess::NotRunning;
        },
        kKelvoTestPatienceMs));
    if (!said.contains("Log in as"))
        qWarning().noquote() << "the centre did not start:" << said << m_centre.readAllStandardError();
    return said.contains("Log in as");
}

QString tst_WholeProgramOnX::focusWindow(qint64 pid)
{
    // The program's visible window, once it holds the input focus. A window
    // can go again as soon as it appeared (a native window is made anew when
    // its flags change), so each try looks for it afresh.
    QString window;
    const auto focused = [&] {
        const QByteArray found
            = runTool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)});
        // Not the tray icon: a window of the program too.
        window.clear();
        for (const QByteArray& id : found.split('\n')) {
            if (geometryOf(QString::fromLatin1(id)).width() >= 100) {
                window = QString::fromLatin1(id);
                break;
            }
        }
        return !window.isEmpty() && xdotool({"windowfocus", window})
            && runTool(QStringLiteral("xdotool"), {"getwindowfocus"}).trimmed() == window.toLatin1();
    };
    return QTest::qWaitFor(focused, kKelvoTestPatienceMs) ? window : QString();
}

QStringList tst_WholeProgramOnX::windowsOpenedAt(qint64 pid, const QPoint& point)
{
    const QByteArray found
        = runTool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)});
    QStringList near;
    for (const QByteArray& id : found.trimmed().split('\n')) {
        const QRect geometry = geometryOf(QString::fromLatin1(id));
        if (geometry.isValid() && (geometry.topLeft() - point).manhattanLength() <= 40)
            near << QString::fromLatin1(id);
    }
    return near;
}

QImage tst_WholeProgramOnX::photograph(const QString& path)
{
    if (runTool(QStringLiteral("import"), {"-window", "root", "png:" + path}).isNull())
        return QImage();
    return QImage(path, "PNG");
}

void tst_WholeProgramOnX::end(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(kKelvoTestPatienceMs)) {
        process.kill();
        process.waitForFinished(kKelvoTestPatienceMs);
    }
}

bool tst_WholeProgramOnX::startTray()
{
    // An XEmbed tray at the top right, as wide as its icons.
    m_tray.setProcessEnvironment(childEnvironment());
    m_tray.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                                            "32", "--transparent", "false", "--tint", "0x404040", "--SetDockType",
                                            "false", "--SetPartialStrut", "false"});
    if (!m_tray.waitForStarted(kKelvoTestPatienceMs))
        return false;
    return QTest::qWaitFor([this] { return !trayWindow().isEmpty() || m_tray.state() == QProcess::NotRunning; },
                           kKelvoTestPatienceMs)
        && m_tray.state() == QProcess::Running;
}

QString tst_WholeProgramOnX::trayWindow() const
{
    return QString::fromLatin1(runTool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", "trayer"}))
        .section('\n', 0, 0)
        .trimmed();
}

void tst_WholeProgramOnX::logInAsDemo(const QString& name, QRect* area)
{
    QVERIFY(startCentre());
    m_program.setProcessEnvironment(childEnvironment());
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.setStandardOutputFile(kFolder + "/" + name + "-KelvoAnalyst.log");
    m_program.start(kBin + "/KelvoAnalyst", QStringList());
    QVERIFY(m_program.waitForStarted(kKelvoTestPatienceMs));

    // The login dialog is the program's first window.
    QVERIFY2(!focusWindow(m_program.processId()).isEmpty(), "no window of the program took the focus");
    typeDemoLogin();
    if (QTest::currentTestFailed())
        return;

    // The screen until it shows the first market's page with a white text
    // row per commodity, each with its columns filled.
    const int commodities = KelvoDemo_Market::markets().first().commodities.size();
    const QString shot = kFolder + "/" + name + "-screen.png";
    QImage screen;
    QRect found;
    QList<KelvoTest_QuotePicture::Row> rows;
    const bool shown = QTest::qWaitFor(
        [&] {
            screen = photograph(shot);
            const KelvoTest_QuotePicture picture(screen);
            found = picture.pageArea();
            rows = picture.rows(found);
            return KelvoTest_QuotePicture::isTableOf(rows, commodities) || m_program.state() == QProcess::NotRunning;
        },
        kKelvoTestPatienceMs);
    QVERIFY2(m_program.state() == QProcess::Running, "the program ended");
    QVERIFY2(shown, qPrintable(KelvoTest_QuotePicture::describe(rows)));
    // The page of a maximized window: most of the screen's width.
    QVERIFY2(found.width() * 2 > screen.width(),
             qPrintable(QStringLiteral("page area %1 x %2").arg(found.width()).arg(found.height())));
    *area = found;
}

void tst_WholeProgramOnX::typeDemoLogin(const QString& password)
{
    // As a user would: the name over the one remembered from an earlier
    // login, Tab, the password, keypad Enter.
    QVERIFY(xdotool({"key", "ctrl+a"}));
    QVERIFY(xdotool({"type", "--delay", "40", "demo"}));
    QVERIFY(xdotool({"key", "Tab"}));
    QVERIFY(xdotool({"key", "ctrl+a"}));
    QVERIFY(xdotool({"type", "--delay", "40", password}));
    QVERIFY(xdotool({"key", "KP_Enter"}));
}

QString tst_WholeProgramOnX::startWindowManager()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    const WindowManagerProbe probe;
    if (!probe.isOpen())
        return QStringLiteral("display %1 could not be opened (connection error %2)").arg(display).arg(probe.error());
    // An earlier test's manager lets go of the screen when the display
    // server has seen it end; the new one would find it still there.
    if (!QTest::qWaitFor([&] { return probe.selectionOwner() == XCB_NONE; }, kKelvoTestPatienceMs))
        return QStringLiteral("window 0x%1 still owns the screen of display %2")
            .arg(probe.selectionOwner(), 0, 16)
            .arg(display);
    m_windowManager.setProcessEnvironment(childEnvironment());
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager.start(QStringLiteral("openbox"), {"--sm-disable"});
    if (!m_windowManager.waitForStarted(kKelvoTestPatienceMs))
        return QStringLiteral("openbox did not start: ") + m_windowManager.errorString();
    static_cast<void>(QTest::qWaitFor(
        [&] { return probe.isManaged() || m_windowManager.state() == QProcess::NotRunning; }, kKelvoTestPatienceMs));
    if (m_windowManager.state() == QProcess::NotRunning)
        return QStringLiteral("openbox ended with %1 on display %2: %3")
            .arg(m_windowManager.exitCode())
            .arg(display, QString::fromLocal8Bit(m_windowManager.readAll()));
    if (!probe.isManaged())
        return QStringLiteral("openbox runs on display %1, the screen's owner is window 0x%2")
            .arg(display)
            .arg(probe.selectionOwner(), 0, 16);
    return QString();
}

void tst_WholeProgramOnX::demoLoginShowsARowPerCommodity()
{
    QVERIFY2(startTray(), "trayer did not start");
    QRect area;
    logInAsDemo(QStringLiteral("tst_WholeProgramOnX"), &area);
    if (QTest::currentTestFailed())
        return;
    const int commodities = KelvoDemo_Market::markets().first().commodities.size();
    QImage screen(kFolder + "/tst_WholeProgramOnX-screen.png", "PNG");

    // Live quotes: the rows change as they come in.
    const QImage before = KelvoTest_QuotePicture(screen).rowsPart(area);
    QVERIFY(QTest::qWaitFor(
        [&] {
            return KelvoTest_QuotePicture(photograph(kFolder + "/tst_WholeProgramOnX-later.png")).rowsPart(area)
                != before;
        },
        kKelvoTestPatienceMs));

    // Typed over the window: the quick chooser finds 白银 alone by its
    // initials, one selected row under its header at the bottom-right of
    // the page; Return opens its time-sharing chart in place of the table.
    QVERIFY2(!focusWindow(m_program.processId()).isEmpty(), "the main window did not take the focus");
    QVERIFY(xdotool({"type", "--delay", "80", "by"}));
    const QString chooserShot = kFolder + "/tst_WholeProgramOnX-chooser.png";
    QRect header;
    QRect selected;
    const bool chosen = QTest::qWaitFor(
        [&] {
            screen = photograph(chooserShot);
            header = colourBox(screen, kChooserHeader, screen.rect());
            selected = colourBox(screen, kChooserSelected, screen.rect());
            // The list's border covers the header's top line.
            return (header.width() >= 200 && header.height() == 25 && selected.isValid()
                    && selected.top() == header.bottom() + 1 && selected.height() < 30)
                || m_program.state() == QProcess::NotRunning;
        },
        kKelvoTestPatienceMs);
    QVERIFY2(chosen, qPrintable(QStringLiteral("header %1,%2 %3x%4, selected %5,%6 %7x%8")
                                    .arg(header.x()).arg(header.y()).arg(header.width()).arg(header.height())
                                    .arg(selected.x()).arg(selected.y()).arg(selected.width())
                                    .arg(selected.height())));
    QVERIFY2(header.right() > screen.width() / 2 && header.bottom() > screen.height() / 2,
             "the chooser is not at the bottom-right");

    QVERIFY(xdotool({"key", "Return"}));
    const QString chartShot = kFolder + "/tst_WholeProgramOnX-chooser-chart.png";
    const bool charted = QTest::qWaitFor(
        [&] {
            screen = photograph(chartShot);
            // The chooser gone, and the chart in the table's place.
            const KelvoTest_QuotePicture picture(screen);
            return (!colourBox(screen, kChooserHeader, screen.rect()).isValid()
                    && !KelvoTest_QuotePicture::isTableOf(picture.rows(area), commodities))
                || m_program.state() == QProcess::NotRunning;
        },
        kKelvoTestPatienceMs);
    QVERIFY2(charted, "no time-sharing chart after Return");
    QVERIFY2(m_program.state() == QProcess::Running, "the program ended");

    // Back (Escape) to the quote table.
    QVERIFY(xdotool({"key", "Escape"}));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     // Read afresh: panels that came in meanwhile (the forum's) take
                     // some of the page's height.
                     const KelvoTest_QuotePicture picture(photograph(kFolder + "/tst_WholeProgramOnX-back.png"));
                     return KelvoTest_QuotePicture::isTableOf(picture.rows(picture.pageArea()), commodities);
                 },
                 kKelvoTestPatienceMs),
             "Escape did not go back to the quote table");

    // A right click on a row opens its menu, a window of its own; Escape
    // closes it. A double click on a row opens its chart in place of the
    // table. Neither writes a script error.
    const int rowY = area.top() + 26 + 22 + 22 + 11;
    const QString rowX = QString::number(area.left() + 40);
    const QPoint row(rowX.toInt(), rowY);
    QVERIFY(windowsOpenedAt(m_program.processId(), row).isEmpty());
    QVERIFY(xdotool({"mousemove", rowX, QString::number(rowY), "click", "3"}));
    QVERIFY2(
        QTest::qWaitFor([&] { return !windowsOpenedAt(m_program.processId(), row).isEmpty(); }, kKelvoTestPatienceMs),
        "no menu opened");
    photograph(kFolder + "/tst_WholeProgramOnX-menu.png");
    QVERIFY(xdotool({"key", "Escape"}));
    QVERIFY(
        QTest::qWaitFor([&] { return windowsOpenedAt(m_program.processId(), row).isEmpty(); }, kKelvoTestPatienceMs));
    QVERIFY(xdotool({"mousemove", rowX, QString::number(rowY), "click", "--repeat", "2", "--delay", "80", "1"}));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const KelvoTest_QuotePicture picture(photograph(kFolder + "/tst_WholeProgramOnX-chart.png"));
                     return picture.rows(area).size() != commodities;
                 },
                 kKelvoTestPatienceMs),
             "the quote table stayed");

    checkTrayIcon(focusWindow(m_program.processId()));

    end(m_program);
    QFile log(kFolder + "/tst_WholeProgramOnX-KelvoAnalyst.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray output = log.readAll();
    QVERIFY2(!output.contains(".lua:"), output.constData());
    end(m_centre);
    QCOMPARE(m_centre.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_centre.exitCode(), 0);

    // A quiet terminal: no debug line of the program by default, no script
    // tracing, and nothing of the password in any form, although the trade
    // login sent it and its digest.
    const QByteArray password("demo123");
    const QByteArray md5 = QCryptographicHash::hash(password, QCryptographicHash::Md5).toHex();
    const QString dashed = md5HexDashed(QString::fromLatin1(password));
    for (const QByteArray& unwanted :
         {password, md5, md5.toUpper(), dashed.toLatin1(), md5HexDashed("demo" + dashed).toLatin1(), QByteArray("pwd="),
          QByteArray("initColumns \t")})
        QVERIFY2(!output.contains(unwanted), unwanted.constData());
    for (const char* folder :
         {"common", "shell", "script", "charttools", "marketdata", "mainwindow", "trade", "platform"})
        QVERIFY2(!output.contains("kelvo." + QByteArray(folder) + ": "), folder);
}

void tst_WholeProgramOnX::underAWindowManagerTheCaptionRestoresAndMaximizes()
{
    const QString managerFailure = startWindowManager();
    QVERIFY2(managerFailure.isEmpty(), qPrintable("openbox did not take the display: " + managerFailure));
    QRect area;
    logInAsDemo(QStringLiteral("tst_WholeProgramOnX-openbox"), &area);
    if (QTest::currentTestFailed())
        return;
    const QString window = focusWindow(m_program.processId());
    QVERIFY(!window.isEmpty());
    const QImage first(kFolder + "/tst_WholeProgramOnX-openbox-screen.png", "PNG");
    const QRect screen = first.rect();
    QTRY_COMPARE_WITH_TIMEOUT(geometryOf(window), screen, kKelvoTestPatienceMs);

    // The caption is the head bar's free part, right of the logo's start.
    QVERIFY(xdotool({"mousemove", "200", "10", "click", "--repeat", "2", "--delay", "80", "1"}));
    const QSize usable(screen.width() * 2 / 3, screen.height() * 2 / 3);
    QRect restored;
    const bool restoredInPlace = QTest::qWaitFor(
        [&] {
            restored = geometryOf(window);
            return restored.size() == usable && qAbs(restored.center().x() - screen.center().x()) <= 1
                && qAbs(restored.center().y() - screen.center().y()) <= 1;
        },
        kKelvoTestPatienceMs);
    QVERIFY2(restoredInPlace, qPrintable(QStringLiteral("restored to %1,%2 %3x%4")
                                             .arg(restored.x())
                                             .arg(restored.y())
                                             .arg(restored.width())
                                             .arg(restored.height())));
    // The quote table is still there, in the smaller window.
    const int commodities = KelvoDemo_Market::markets().first().commodities.size();
    QList<KelvoTest_QuotePicture::Row> rows;
    const bool table = QTest::qWaitFor(
        [&] {
            const QImage shot = photograph(kFolder + "/tst_WholeProgramOnX-openbox-restored.png");
            const KelvoTest_QuotePicture picture(shot.copy(restored));
            rows = picture.rows(picture.pageArea());
            return KelvoTest_QuotePicture::isTableOf(rows, commodities);
        },
        kKelvoTestPatienceMs);
    QVERIFY2(table, qPrintable(KelvoTest_QuotePicture::describe(rows)));

    QVERIFY(xdotool({"mousemove", QString::number(restored.x() + 200), QString::number(restored.y() + 10), "click",
                     "--repeat", "2", "--delay", "80", "1"}));
    QTRY_COMPARE_WITH_TIMEOUT(geometryOf(window), screen, kKelvoTestPatienceMs);
    QVERIFY2(m_program.state() == QProcess::Running, "the program ended");
}

void tst_WholeProgramOnX::headlessRunLeavesAPictureOfTheLoggedInProgram()
{
    QVERIFY(startCentre());
    const QString picture = kFolder + "/tst_WholeProgramOnX-headless/screen.png";
    QFile::remove(picture);
    m_program.setProcessEnvironment(childEnvironment());
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.setStandardOutputFile(kFolder + "/tst_WholeProgramOnX-headless-KelvoAnalyst.log");
    m_program.start(QStringLiteral("bash"), {QStringLiteral(KELVO_RUN_HEADLESS), picture, kBin + "/KelvoAnalyst"});
    QVERIFY(m_program.waitForStarted(kKelvoTestPatienceMs));

    const int commodities = KelvoDemo_Market::markets().first().commodities.size();
    QList<KelvoTest_QuotePicture::Row> rows;
    const bool shown = QTest::qWaitFor(
        [&] {
            const KelvoTest_QuotePicture shot{QImage(picture, "PNG")};
            rows = shot.rows(shot.pageArea());
            return KelvoTest_QuotePicture::isTableOf(rows, commodities) || m_program.state() == QProcess::NotRunning;
        },
        kKelvoTestPatienceMs);
    QVERIFY2(m_program.state() == QProcess::Running, "the run ended");
    QVERIFY2(shown, qPrintable(KelvoTest_QuotePicture::describe(rows)));
    // Written again and again while the program runs.
    const QDateTime first = QFileInfo(picture).lastModified();
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(picture).lastModified() > first; }, kKelvoTestPatienceMs));
}

void tst_WholeProgramOnX::underAWindowManagerTheBoxOpensOverTheDialog()
{
    const QString managerFailure = startWindowManager();
    QVERIFY2(managerFailure.isEmpty(), qPrintable("openbox did not take the display: " + managerFailure));
    // A wrong password fails whether a centre answers (other test runs may
    // hold the build's login port) or the port refuses.
    m_program.setProcessEnvironment(childEnvironment());
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.setStandardOutputFile(kFolder + "/tst_WholeProgramOnX-openbox-box-KelvoAnalyst.log");
    m_program.start(kBin + "/KelvoAnalyst", QStringList());
    QVERIFY(m_program.waitForStarted(kKelvoTestPatienceMs));
    const qint64 pid = m_program.processId();
    const QString dialog = focusWindow(pid);
    QVERIFY2(!dialog.isEmpty(), "no window of the program took the focus");

    // Away from the middle of the screen, where the window manager would
    // put a window of its own choice.
    QVERIFY(xdotool({"windowmove", dialog, "40", "60"}));
    QTRY_COMPARE_WITH_TIMEOUT(geometryOf(dialog).topLeft(), QPoint(40, 60), kKelvoTestPatienceMs);
    const QRect dialogPlace = geometryOf(dialog);
    QCOMPARE(focusWindow(pid), dialog);
    const QByteArray before
        = runTool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)});
    typeDemoLogin(QStringLiteral("not-the-password"));
    if (QTest::currentTestFailed())
        return;

    QString box;
    const bool opened = QTest::qWaitFor(
        [&] {
            const QByteArray now
                = runTool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)});
            for (const QByteArray& id : now.split('\n')) {
                if (!id.trimmed().isEmpty() && !before.split('\n').contains(id))
                    box = QString::fromLatin1(id.trimmed());
            }
            return !box.isEmpty() || m_program.state() == QProcess::NotRunning;
        },
        kKelvoTestPatienceMs);
    QVERIFY2(opened && !box.isEmpty(), "no box opened");
    photograph(kFolder + "/tst_WholeProgramOnX-openbox-box.png");
    const QRect boxPlace = geometryOf(box);
    QVERIFY2(boxPlace.width() < dialogPlace.width() && (boxPlace.center() - dialogPlace.center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box at %1,%2 %3x%4 over the dialog at %5,%6 %7x%8")
                            .arg(boxPlace.x()).arg(boxPlace.y()).arg(boxPlace.width()).arg(boxPlace.height())
                            .arg(dialogPlace.x()).arg(dialogPlace.y()).arg(dialogPlace.width())
                            .arg(dialogPlace.height())));

    // Return closes it; the dialog stays for another try.
    QVERIFY(xdotool({"key", "Return"}));
    QVERIFY(QTest::qWaitFor([&] { return geometryOf(box).isEmpty(); }, kKelvoTestPatienceMs));
    QCOMPARE(geometryOf(dialog), dialogPlace);
    QVERIFY2(m_program.state() == QProcess::Running, "the program ended");
}

void tst_WholeProgramOnX::checkTrayIcon(const QString& window)
{
    QVERIFY(!window.isEmpty());
    // The tray holds the program's icon: it has grown from nothing to an
    // icon's width.
    const QString tray = trayWindow();
    QVERIFY(!tray.isEmpty());
    QRect icon;
    const auto geometry = [&] {
        icon = geometryOf(tray);
        return icon.width() >= 16 && icon.height() >= 16;
    };
    QVERIFY(QTest::qWaitFor(geometry, kKelvoTestPatienceMs));

    // The focus elsewhere, a click on the icon brings the window to the
    // front with the focus (there is no window manager to minimize it).
    const auto focusIs = [](const QString& id) {
        return runTool(QStringLiteral("xdotool"), {"getwindowfocus"}).trimmed() == id.toLatin1();
    };
    // Without a window manager the maximized window covers the tray: the
    // tray comes up over it and takes the focus.
    QVERIFY(xdotool({"windowraise", tray}));
    QVERIFY(xdotool({"windowfocus", tray}));
    QVERIFY(QTest::qWaitFor([&] { return focusIs(tray); }, kKelvoTestPatienceMs));
    const QImage shot = photograph(kFolder + "/tst_WholeProgramOnX-tray.png");
    QVERIFY(!shot.isNull());
    QVERIFY(xdotool({"mousemove", QString::number(icon.center().x()), QString::number(icon.center().y())}));
    QVERIFY(xdotool({"click", "1"}));
    QVERIFY(QTest::qWaitFor([&] { return focusIs(window); }, kKelvoTestPatienceMs));
    photograph(kFolder + "/tst_WholeProgramOnX-raised.png");
}

void tst_WholeProgramOnX::aTrayStartedLaterReceivesTheIcon()
{
    QVERIFY(startCentre());
    m_program.setProcessEnvironment(childEnvironment());
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.setStandardOutputFile(kFolder + "/tst_WholeProgramOnX-late-tray-KelvoAnalyst.log");
    m_program.start(kBin + "/KelvoAnalyst", QStringList());
    QVERIFY(m_program.waitForStarted(kKelvoTestPatienceMs));
    QVERIFY2(!focusWindow(m_program.processId()).isEmpty(), "no window of the program took the focus");
    QVERIFY(trayWindow().isEmpty());

    QVERIFY2(startTray(), "trayer did not start");
    const QString tray = trayWindow();
    // The icon is a small window of the program inside the tray.
    const auto docked = [&] {
        const QRect place = geometryOf(tray);
        const QByteArray found = runTool(QStringLiteral("xdotool"),
                                         {"search", "--onlyvisible", "--pid", QString::number(m_program.processId())});
        for (const QByteArray& id : found.trimmed().split('\n')) {
            const QRect icon = geometryOf(QString::fromLatin1(id));
            if (icon.width() >= 16 && icon.width() < 100 && place.contains(icon.center()))
                return true;
        }
        return false;
    };
    QVERIFY2(QTest::qWaitFor(docked, kKelvoTestPatienceMs), "the tray holds no icon of the program");
    photograph(kFolder + "/tst_WholeProgramOnX-late-tray.png");
    QVERIFY2(m_program.state() == QProcess::Running, "the program ended");
}

QTEST_GUILESS_MAIN(tst_WholeProgramOnX)
#include "tst_WholeProgramOnX.moc"
