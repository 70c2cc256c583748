#include "DemoProgram.h"
#include "KelvoAnalystLua_GraphWidget.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystLua_IndicantConfigHelper.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystForum_Line.h"
#include "KelvoAnalystForum_MainWindow.h"
#include "KelvoAnalystForum_Widget.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoAnalystUi_MerpClass.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoAnalystUi_UpdateDlg.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_DispatcherUi.h"
#include "KelvoAnalyst_Program.h"
#include "KelvoAnalyst_SelfConfHelper.h"
#include "KelvoDemo_Centre.h"
#include "KelvoMessageForm.h"
#include "KelvoMessageWidget.h"
#include "KelvoMessageWidgetItem.h"
#include "IndicantConfigFile.h"
#include "ItemGetter.h"
#include "KelvoTest_DialogWatch.h"
#include "KelvoTest_LauncherRecorder.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_QueuedCallCatcher.h"
#include "KelvoTest_QuotePicture.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalystUi_Login.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"
#include "tMerp.h"

#include <QAbstractAnimation>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>
#include <QWidgetAction>
#include <QtTest>
#include <algorithm>
#include <memory>

// The shipped program in this process: its real main window, login dialog
// and trading plug-in from the build folder, the demonstration scripts, and
// the demonstration centre on free loopback ports behind the build's own
// configuration.
class tst_WholeProgram : public QObject
{
    Q_OBJECT

private slots:
    // The centre, and the program logged in as demo with its main window
    // up; every scenario below goes on from where the one before left it.
    void initTestCase();
    // Leaves through the window's close button: the program asks, and ends
    // well.
    void cleanupTestCase();
    // A scenario that failed half-way leaves no menu or dialog up for the
    // next.
    void cleanup();

    void checkQuotePage();
    // Driven by mouse events through the window system, as a user's.
    void doubleClickOpensTheChart();
    void rightClickOnTheChartOpensItsMenu();
    void segmentDrawnWithThePalette();
    // A box and the retracement levels, through the palette and the mouse.
    void figuresDrawnWithThePalette();
    // 指标设置 → MA: the page's averages edited in their dialog.
    void averagesSetInTheirDialog();
    // 指标设置 → BOLL and → MACD: the bands over the candles, MACD below.
    void bandsAndMacdChosenInTheirDialogs();
    void rightClickOnARowAddsToTheSelfSelectList();
    void checkTitleButtons();
    void checkClassPage();
    void updateDialogFetchesTheCentrePackage();
    void checkTradeAccount();
    // "交易" on AG's row: buy 1 at the bid, agree, pending until the price
    // comes down to it, then held, the balance less the fee.
    void buyFromTheQuotePage();
    void quickBuyThenClose();
    // "交易" on AG's row again: the expanded dialog lists the centre's
    // system listings with three stars; the first offer to sell is taken
    // for 2, agreed, "下单成功" closes the dialog, and a position of 2 at
    // the listing's price is held.
    void takeAListing();
    void checkTradeActions();
    // The 消息 button's page, then a message the centre publishes: its
    // notice, and its viewer through "查看".
    void checkMessages();
    void checkForum();

private:
    QTemporaryDir m_runtime;
    DemoProgram m_demo;
    std::unique_ptr<KelvoTest_MessageBoxRecorder> m_boxes;
    std::unique_ptr<KelvoAnalyst_Program> m_program;
    KelvoAnalystUi_MainWindow* m_window = nullptr;
};

void tst_WholeProgram::initTestCase()
{
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    m_demo.load(QStringLiteral(KELVO_CONFIGS_XML));
    if (QTest::currentTestFailed())
        return;
    // Offered, not forced: the login goes on.
    m_demo.settings.update = KelvoDemo_Settings::UpdateNewer;
    // The test publishes the centre's messages itself.
    m_demo.settings.messageIntervalMs = 0;
    m_demo.start();
    if (QTest::currentTestFailed())
        return;
    KelvoAnalystUi_MainWindow::TradeHelper::setPluginFolder(QStringLiteral(KELVO_BIN_DIR "/plugins"));

    m_boxes.reset(new KelvoTest_MessageBoxRecorder(true));
    KelvoTest_LoginDriver driver({DemoProgram::typeDemoLogin});
    QTimer loginTimeout;
    DemoProgram::closeLoginAfter(loginTimeout, kKelvoTestPatienceMs);
    m_program.reset(new KelvoAnalyst_Program(QStringLiteral(KELVO_BIN_DIR "/scripts/")));
    QVERIFY(m_program->start());
    QCOMPARE(driver.done(), 1);
    QVERIFY(QTest::qWaitFor(
        [this] {
            m_window = KelvoAnalystUi_MainWindow::instance();
            return m_window && m_window->isVisible() && !KelvoAnalystUi_Login::instance();
        },
        kKelvoTestPatienceMs));
}

void tst_WholeProgram::cleanupTestCase()
{
    if (!m_program)
        return;
    const bool up = m_window;
    int exitCode = 0;
    if (up) {
        QTimer::singleShot(0, m_window, [this] { m_window->form()->btn_close->click(); });
        exitCode = QApplication::exec();
    }
    m_window = nullptr;
    m_program->finish();
    m_program.reset();
    if (!up)
        return;
    QCOMPARE(exitCode, 0);
    QCOMPARE(m_boxes->texts().value(m_boxes->count() - 1), QStringLiteral("是否确定退出？"));
}

void tst_WholeProgram::cleanup()
{
    if (!QTest::currentTestFailed())
        return;
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != m_window && widget->isVisible() && widget->isModal())
            widget->close();
    }
    QCoreApplication::sendPostedEvents();
}

namespace {

// The quote page's rows: below 26 pixels of tabs and a 22-pixel header,
// 22 pixels each.
QPoint rowCentre(QWidget* page, QWidget* window, int row)
{
    return page->mapTo(window, QPoint(40, 26 + 22 + (row - 1) * 22 + 11));
}

lua_State* interpreter()
{
    return KelvoAnalystLua_ScriptHost::instance()->interpreter();
}

QByteArray scriptValue(const QString& expression)
{
    return KelvoTest_Lua::valueText(interpreter(), expression);
}

// The chart area the chart page shows.
KelvoAnalystLua_GraphWidget* shownChart(KelvoAnalystUi_MainWindow* window)
{
    KelvoAnalystLua_GraphWidget* chart = nullptr;
    for (KelvoAnalystLua_GraphWidget* widget : window->form()->main->findChildren<KelvoAnalystLua_GraphWidget*>()) {
        if (widget->isVisible())
            chart = widget;
    }
    return chart;
}

// Waits until a grab of `page` reads as a quote table of `count` rows; the
// last grab, its page area and rows are left in the arguments.
bool waitForTable(QWidget* page, int count, QImage* picture, QRect* area, QList<KelvoTest_QuotePicture::Row>* rows,
                  int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            *picture = page->grab().toImage();
            const KelvoTest_QuotePicture reader(*picture);
            *area = reader.pageArea();
            *rows = reader.rows(*area);
            return KelvoTest_QuotePicture::isTableOf(*rows, count);
        },
        timeoutMs);
}

// What a popup menu offers: plain entries by their text, coloured ones by
// their label's.
QStringList entriesOf(const QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        const auto* widgetAction = qobject_cast<QWidgetAction*>(action);
        const auto* label = widgetAction ? qobject_cast<QLabel*>(widgetAction->defaultWidget()) : nullptr;
        texts << (label ? label->text() : action->text());
    }
    return texts;
}

// Right-clicks `at` in `window` and, once the menu is up, notes its entries
// and clicks the one reading `choose` (none: presses Escape). The menu
// runs its own event loop inside the click.
QStringList rightClickMenu(QWidget* window, const QPoint& at, const QString& choose)
{
    QStringList seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        watch.stop();
        seen = entriesOf(menu);
        const int index = seen.indexOf(choose);
        if (index < 0) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        const QPoint centre = menu->actionGeometry(menu->actions().at(index)).center();
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, centre);
    });
    watch.start(20);
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    static_cast<void>(QTest::qWaitFor([&] { return !seen.isEmpty(); }, kKelvoTestPatienceMs));
    return seen;
}

// Right-clicks `at` and clicks the entries of `path` in the menu and its
// submenus in turn; false when an entry was missing (the menus are closed).
bool rightClickMenuPath(QWidget* window, const QPoint& at, const QStringList& path)
{
    int level = 0;
    bool missing = false;
    QMenu* last = nullptr;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || menu == last)
            return;
        const int index = entriesOf(menu).indexOf(path.at(level));
        if (index < 0) {
            missing = true;
            watch.stop();
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        last = menu;
        if (++level == path.size())
            watch.stop();
        const QPoint centre = menu->actionGeometry(menu->actions().at(index)).center();
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, centre);
    });
    watch.start(20);
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    static_cast<void>(QTest::qWaitFor([&] { return missing || level == path.size(); }, kKelvoTestPatienceMs));
    return !missing && level == path.size();
}

// Clicks `button` from the event loop: the dialog that holds it runs its own
// loop, which a click made inside a watch's timeout would not return to.
void clickSoon(QAbstractButton* button)
{
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

// Agrees to the contract dialog `contract` once its agree button is enabled
// (the page has loaded); false before.
bool agreeSoon(QWidget* contract)
{
    auto* agree = contract->findChild<QPushButton*>(QStringLiteral("pushButton"));
    if (!agree || !agree->isEnabled())
        return false;
    clickSoon(agree);
    return true;
}

// Chooses `entry` in the row menu of the first quote row, again until the
// menu offers it (the page draws its rows a moment after it is shown).
void chooseInFirstRowMenu(QWidget* window, QWidget* quotes, const QString& entry)
{
    QStringList entries;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            entries = rightClickMenu(window, rowCentre(quotes, window, 1), entry);
            return entries.contains(entry);
        },
        kKelvoTestPatienceMs));
}

} // namespace

void tst_WholeProgram::checkQuotePage()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    QVERIFY(window->isMaximized());
    QCOMPARE(window->form()->btn_sysmenu->text(), QStringLiteral("您好,demo"));
    QWidget* page = window->form()->stack->currentWidget();
    QCOMPARE(page, static_cast<QWidget*>(window->form()->trend));

    // The first market's page: a white text row per commodity, each with
    // its columns filled.
    const int commodities = KelvoDemo_Market::markets().first().commodities.size();
    QImage first;
    QRect area;
    QList<KelvoTest_QuotePicture::Row> rows;
    const bool drawn = waitForTable(page, commodities, &first, &area, &rows, kKelvoTestPatienceMs);
    first.save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-quotes.png"));
    QVERIFY2(drawn, qPrintable(KelvoTest_QuotePicture::describe(rows)));
    // The page read from its colours: inside the page and most of it (the
    // first columns of a short page hold more text than background).
    QVERIFY2(page->rect().contains(area) && area.right() == page->rect().right() && area.width() * 4 >= page->width() * 3,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
    // One row under the other at the table's pitch (give or take the
    // heights of the glyphs a row happens to hold).
    const int pitch = (rows.last().box.top() - rows.first().box.top()) / (rows.size() - 1);
    QVERIFY2(pitch >= 16, qPrintable(KelvoTest_QuotePicture::describe(rows)));
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY2(qAbs(rows.at(i).box.top() - rows.at(i - 1).box.top() - pitch) <= 3,
                 qPrintable(KelvoTest_QuotePicture::describe(rows)));

    // The quotes are live: the rows change as they come in.
    const QImage before = KelvoTest_QuotePicture(first).rowsPart(area);
    QVERIFY(QTest::qWaitFor([&] { return KelvoTest_QuotePicture(page->grab().toImage()).rowsPart(area) != before; },
                            kKelvoTestPatienceMs));
    // The picture kept is the live one.
    page->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-quotes.png"));
}

void tst_WholeProgram::doubleClickOpensTheChart()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    // Row 2 of the first market is 黄金 (AU).
    QWidget* quotes = window->form()->trend;
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, rowCentre(quotes, window, 2));
    KelvoAnalystLua_GraphWindow* charts = window->form()->main;
    QVERIFY(QTest::qWaitFor([&] { return window->form()->stack->currentWidget() == charts; }, kKelvoTestPatienceMs));
    const tMerp* au = KelvoAnalyst_DataPool::instance()->findMerp(1, QStringLiteral("AU"));
    QVERIFY(au);
    KelvoAnalystLua_GraphWidget* chart = shownChart(window);
    QVERIFY(chart);
    QCOMPARE(chart->merpIndex(), au->merpIndex);

    // Once its bars have come, the crosshair follows the mouse.
    QVERIFY2(KelvoTest_Lua::exposePage(interpreter(), *charts, "chartPage"), "the chart page has no script object");
    QVERIFY(QTest::qWaitFor([&] { return scriptValue("#(chartPage.charts[1].shownBars or {})").toInt() > 0; },
                            kKelvoTestPatienceMs));
    const QPoint over = chart->mapTo(window, QPoint(chart->width() / 2, chart->height() / 3));
    QTest::mouseMove(window->windowHandle(), over);
    QVERIFY(QTest::qWaitFor([&] { return scriptValue("chartPage.charts[1].cross") != "nil"; }, kKelvoTestPatienceMs));
    charts->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-chart.png"));
}

void tst_WholeProgram::rightClickOnTheChartOpensItsMenu()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    KelvoAnalystLua_GraphWidget* chart = shownChart(window);
    QVERIFY(chart);
    const QPoint at = chart->mapTo(window, QPoint(chart->width() / 3, chart->height() / 2));
    QCOMPARE(rightClickMenu(window, at, QStringLiteral("分时图")),
             QStringList({QStringLiteral(" 快速交易"), QStringLiteral("交易"), QStringLiteral("分时图"),
                          QStringLiteral("K线图"), QStringLiteral("指标设置"), QStringLiteral("选择商品...")}));
    QVERIFY(QTest::qWaitFor([&] { return scriptValue("chartPage.charts[1].period") == "9"; }, kKelvoTestPatienceMs));
}

void tst_WholeProgram::segmentDrawnWithThePalette()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    KelvoAnalystLua_GraphWindow* charts = window->form()->main;
    KelvoAnalystLua_GraphWidget* chart = shownChart(window);
    QVERIFY(chart);
    QWidget* palette = charts->findChild<QWidget*>(QStringLiteral("KelvoAnalystLua_AnalysisAlgorithm"));
    QVERIFY(palette && palette->isVisible());
    // A pen colour the chart itself never uses.
    auto* colour = palette->findChild<QComboBox*>(QStringLiteral("comboBox"));
    QVERIFY(colour);
    colour->setCurrentText(QStringLiteral("magenta"));
    const auto magentaPixels = [&] {
        const QImage picture = chart->grab().toImage();
        int count = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                count += picture.pixel(x, y) == qRgb(255, 0, 255) ? 1 : 0;
        }
        return count;
    };
    QCOMPARE(magentaPixels(), 0);

    QWidget* segment = palette->findChild<QPushButton*>(QStringLiteral("SEGMENT"));
    QVERIFY(segment);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      segment->mapTo(window, segment->rect().center()));
    const QPoint from = chart->mapTo(window, QPoint(chart->width() / 5, chart->height() / 2));
    const QPoint to = chart->mapTo(window, QPoint(chart->width() * 3 / 5, chart->height() / 4));
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window->windowHandle(), from + (to - from) * step / 10);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, to);
    // Drawn from end to end: as many pixels as the longer side, at least.
    const int reach = qMax(qAbs(to.x() - from.x()), qAbs(to.y() - from.y()));
    QVERIFY(QTest::qWaitFor([&] { return magentaPixels() >= reach - 10; }, kKelvoTestPatienceMs));
    QCOMPARE(scriptValue("chartPage.lastChart == chartPage.charts[1]"), QByteArray("true"));
    charts->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-drawing.png"));
}

void tst_WholeProgram::figuresDrawnWithThePalette()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    KelvoAnalystLua_GraphWindow* charts = window->form()->main;
    KelvoAnalystLua_GraphWidget* chart = shownChart(window);
    QWidget* palette = charts->findChild<QWidget*>(QStringLiteral("KelvoAnalystLua_AnalysisAlgorithm"));
    QVERIFY(chart && palette);
    const auto drag = [&](const char* tool, const QPoint& from, const QPoint& to) {
        QWidget* button = palette->findChild<QPushButton*>(QLatin1String(tool));
        QVERIFY(button);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window, button->rect().center()));
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, chart->mapTo(window, from));
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(window->windowHandle(), chart->mapTo(window, from + (to - from) * step / 10));
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, chart->mapTo(window, to));
    };
    const int w = chart->width();
    const int h = chart->height();

    // The box inverts what lies under it: nearly all of its inside changes.
    const QRect box(QPoint(w * 30 / 100, h * 35 / 100), QPoint(w * 45 / 100, h * 55 / 100));
    const QImage before = chart->grab().toImage();
    drag("RECTANGLE", box.topLeft(), box.bottomRight());
    const QRect inside = box.adjusted(3, 3, -3, -3);
    const auto changedInside = [&] {
        const QImage after = chart->grab().toImage();
        int changed = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x)
                changed += after.pixel(x, y) != before.pixel(x, y) ? 1 : 0;
        }
        return changed;
    };
    const int area = inside.width() * inside.height();
    QVERIFY2(QTest::qWaitFor([&] { return changedInside() >= area * 9 / 10; }, kKelvoTestPatienceMs),
             qPrintable(QStringLiteral("%1 of %2").arg(changedInside()).arg(area)));

    // Six retracement levels, each a magenta row across the chart.
    drag("FIBONACCILINES", QPoint(w * 65 / 100, h * 25 / 100), QPoint(w * 75 / 100, h * 60 / 100));
    // Over the price axis: no crosshair line over a level.
    QTest::mouseMove(window->windowHandle(), chart->mapTo(window, QPoint(w - 10, h / 2)));
    const auto levelRows = [&] {
        const QImage picture = chart->grab().toImage();
        int rows = 0;
        for (int y = 0; y < picture.height(); ++y) {
            int count = 0;
            for (int x = 0; x < picture.width(); ++x)
                count += picture.pixel(x, y) == qRgb(255, 0, 255) ? 1 : 0;
            rows += count >= picture.width() / 2 ? 1 : 0;
        }
        return rows;
    };
    const bool six = QTest::qWaitFor([&] { return levelRows() == 6; }, kKelvoTestPatienceMs);
    charts->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-figures.png"));
    QVERIFY2(six, qPrintable(QString::number(levelRows())));
}

void tst_WholeProgram::averagesSetInTheirDialog()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    KelvoAnalystLua_GraphWindow* charts = window->form()->main;
    KelvoAnalystLua_GraphWidget* chart = shownChart(window);
    QVERIFY(chart);
    // Above the figures drawn before, whose own menu a press near one opens.
    const QPoint at = chart->mapTo(window, QPoint(chart->width() / 3, chart->height() * 15 / 100));
    QVERIFY(rightClickMenuPath(window, at, {QStringLiteral("K线图")}));
    QVERIFY(QTest::qWaitFor([&] { return scriptValue("chartPage.charts[1].period") == "6"; }, kKelvoTestPatienceMs));
    // The page's first average: 5 days, shown, drawn once the bars are in.
    QVERIFY(QTest::qWaitFor([&] { return scriptValue("chartPage.charts[1].overlayLines[1].name") == "MA5"; },
                            kKelvoTestPatienceMs));

    const QStringList path{QStringLiteral("指标设置"), QStringLiteral("MA 移动平均线")};
    QObject watches;
    // What the dialog showed: title, MA1 and MA3 periods, MA1 shown, MA1
    // after the clicks. The checks come after it closed.
    QStringList seen;
    KelvoTest_DialogWatch::whenOpens(&watches, [&](QDialog* dialog) {
        auto* first = dialog->findChild<QSpinBox*>(QStringLiteral("sp1"));
        seen << dialog->windowTitle() << QString::number(first->value())
             << QString::number(dialog->findChild<QSpinBox*>(QStringLiteral("sp3"))->value())
             << QString::number(dialog->findChild<QCheckBox*>(QStringLiteral("cob1"))->isChecked());
        // Five clicks on the spin box's up arrow, as a user raises it. The
        // clicks go to the widgets: the right button that opened the menu
        // is still down for the window system until this dialog returns.
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() - 6, first->height() / 4));
        seen << QString::number(first->value());
        dialog->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-indicators-dialog.png"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    });
    QVERIFY(rightClickMenuPath(window, at, path));
    QCOMPARE(seen, (QStringList{QStringLiteral("MA 移动平均线设置"), "5", "20", "1", "10"}));

    // Kept in the file under the page's key: five rows, MA1 now 10.0.
    QFile file(KelvoAnalystLua_IndicantConfigHelper::filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray ma = IndicantConfigFile::decode(file.readAll()).value(2001);
    QCOMPARE(ma.size(), 135);
    QDataStream in(ma);
    in.setVersion(QDataStream::Qt_4_6);
    in.skipRawData(11);
    double period = 0;
    in >> period;
    QCOMPARE(period, 10.0);
    QVERIFY(QTest::qWaitFor([&] { return scriptValue("chartPage.charts[1].overlayLines[1].name") == "MA10"; },
                            kKelvoTestPatienceMs));
    charts->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-indicators.png"));

    int shownAgain = 0;
    KelvoTest_DialogWatch::whenOpens(&watches, [&](QDialog* dialog) {
        shownAgain = dialog->findChild<QSpinBox*>(QStringLiteral("sp1"))->value();
        dialog->reject();
    });
    QVERIFY(rightClickMenuPath(window, at, path));
    QCOMPARE(shownAgain, 10);
}

void tst_WholeProgram::bandsAndMacdChosenInTheirDialogs()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    KelvoAnalystLua_GraphWindow* charts = window->form()->main;
    KelvoAnalystLua_GraphWidget* chart = shownChart(window);
    QVERIFY(chart);
    const QPoint at = chart->mapTo(window, QPoint(chart->width() / 3, chart->height() * 15 / 100));
    QObject watches;
    const auto accept = [](QDialog* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    };
    KelvoTest_DialogWatch::whenOpens(&watches, accept);
    QVERIFY(rightClickMenuPath(window, at, {QStringLiteral("指标设置"), QStringLiteral("BOLL 布林线")}));
    QVERIFY(QTest::qWaitFor([&] { return scriptValue("chartPage.charts[1].overlayLines[1].name") == "UPPER"; },
                            kKelvoTestPatienceMs));

    // The three bands in their colours over the price area, below the
    // legend and left of the axis.
    const int plotWidth = scriptValue("chartPage.charts[1].view.plotW").toInt();
    const int top = scriptValue("chartPage.charts[1].view.top").toInt();
    const int bottom = top + scriptValue("chartPage.charts[1].view.priceH").toInt();
    const auto bandPixels = [&] {
        const QImage picture = chart->grab().toImage();
        QList<int> counts{0, 0, 0};
        const QList<QRgb> colours{qRgb(255, 255, 255), qRgb(255, 200, 0), qRgb(0, 170, 255)};
        for (int y = top; y < std::min(bottom, picture.height()); ++y) {
            for (int x = 0; x < std::min(plotWidth, picture.width()); ++x) {
                const int band = colours.indexOf(picture.pixel(x, y) | 0xff000000);
                if (band >= 0)
                    ++counts[band];
            }
        }
        return counts;
    };
    const auto allDrawn = [&] {
        const QList<int> counts = bandPixels();
        return std::all_of(counts.cbegin(), counts.cend(), [](int count) { return count >= 100; });
    };
    const bool drawn = QTest::qWaitFor(allDrawn, kKelvoTestPatienceMs);
    chart->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-boll-bands.png"));
    QVERIFY2(drawn,
             qPrintable(QString("%1 %2 %3").arg(bandPixels().at(0)).arg(bandPixels().at(1)).arg(bandPixels().at(2))));

    KelvoTest_DialogWatch::whenOpens(&watches, accept);
    QVERIFY(
        rightClickMenuPath(window, at, {QStringLiteral("指标设置"), QStringLiteral("MACD 指数平滑异同移动平均线")}));
    QVERIFY(QTest::qWaitFor([&] { return scriptValue("chartPage.charts[1].oscillatorLines[2].name") == "DIF"; },
                            kKelvoTestPatienceMs));
    // Taller for the picture, so the oscillator has a pane of its own.
    const QSize size = window->size();
    window->resize(size.width(), 1000);
    QVERIFY(QTest::qWaitFor([&] { return chart->height() >= 300; }, kKelvoTestPatienceMs));
    charts->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-boll.png"));
    // The volume above the oscillator there.
    QVERIFY(scriptValue("chartPage.charts[1].view.volH").toInt() > 0);
    window->resize(size);
}

void tst_WholeProgram::rightClickOnARowAddsToTheSelfSelectList()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    window->form()->btn_trend->click();
    QWidget* quotes = window->form()->trend;
    QVERIFY(QTest::qWaitFor([&] { return window->form()->stack->currentWidget() == quotes; }, kKelvoTestPatienceMs));
    // Row 3 of the first market is 铂金 (PT).
    QCOMPARE(rightClickMenu(window, rowCentre(quotes, window, 3), QStringLiteral("加入自选")),
             QStringList({QStringLiteral(" 快速交易"), QStringLiteral("交易"), QStringLiteral("分时图"),
                          QStringLiteral("K线图"), QStringLiteral("加入自选")}));
    QVERIFY(KelvoAnalyst_DataPool::instance()->isSelfSelect(1, QStringLiteral("PT")));

    // "自选" shows the list: one row.
    window->form()->btn_selselect->click();
    QImage picture;
    QRect area;
    QList<KelvoTest_QuotePicture::Row> rows;
    const bool shown = waitForTable(quotes, 1, &picture, &area, &rows, kKelvoTestPatienceMs);
    picture.save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-selfselect.png"));
    QVERIFY2(shown, qPrintable(KelvoTest_QuotePicture::describe(rows)));
    KelvoAnalyst_DataPool::instance()->setSelfSelect(1, QStringLiteral("PT"), false);
}

void tst_WholeProgram::checkClassPage()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    // Function 13 shows the class page around the plug-in's class window.
    window->execFunc(FUNC_MERP_CLASS, QString());
    QWidget* page = window->form()->stack->currentWidget();
    QVERIFY(qobject_cast<KelvoAnalystUi_MerpClass*>(page));
    QWidget* classWindow = page->findChild<QWidget*>(QStringLiteral("QPeltClient_MerpClassShow"));
    QVERIFY(classWindow);
    QVERIFY(classWindow->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return classWindow->geometry() == page->rect(); }, kKelvoTestPatienceMs));
    page->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-class.png"));
}

void tst_WholeProgram::checkTitleButtons()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    Ui_KelvoAnalystUi_MainWindow* ui = window->form();
    QStringList row;
    for (int i = 0; i < ui->horizontalLayout_2->count(); ++i) {
        if (auto* button = qobject_cast<QPushButton*>(ui->horizontalLayout_2->itemAt(i)->widget()))
            row << button->text();
    }
    QCOMPARE(row, (QStringList{"返回", "行情", "K线", "自选", "出入金申请", "供货商注册", "加工商注册", "用户中心", "交易", "消息",
                               "快速交易", "交易面板"}));

    // The payment page opens with demo's token, and the centre takes it.
    KelvoTest_LauncherRecorder launcher;
    QPushButton* payment = nullptr;
    for (QPushButton* button : ui->title->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("出入金申请"))
            payment = button;
    }
    QVERIFY(payment);
    QTest::mouseClick(payment, Qt::LeftButton);
    QCOMPARE(launcher.urls.size(), 1);
    const QUrl url = launcher.urls.first();
    QCOMPARE(url.path(), QStringLiteral("/user/Payment.aspx"));
    QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("pwd")),
             KelvoAnalyst_SelfConfHelper::token(QStringLiteral("demo"), QStringLiteral("demo123")));
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, kKelvoTestPatienceMs));
    QVERIFY(reply->readAll().contains("accepted: signed in as demo"));

    // K线 brings the chart tabs.
    QTest::mouseClick(ui->btn_kline, Qt::LeftButton);
    QCOMPARE(ui->lbtn1->text(), QStringLiteral("K线图"));
    QVERIFY(ui->lbtn1->isChecked());
    QVERIFY(ui->lbtn3->isHidden());
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-titlebuttons.png"));
}

void tst_WholeProgram::updateDialogFetchesTheCentrePackage()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    KelvoTest_LauncherRecorder launcher;
    // 完成 queues the program's quit; caught here, the run goes on.
    KelvoTest_QueuedCallCatcher calls;
    bool walked = false;
    QTimer::singleShot(0, [&] {
        KelvoAnalystUi_UpdateDlg* update = KelvoAnalystUi_UpdateDlg::instance();
        QVERIFY(update && update->dialog());
        QTRY_COMPARE_WITH_TIMEOUT(update->currentPage(), int(KelvoAnalystUi_UpdateDlg::PageReleaseNote),
                                  kKelvoTestPatienceMs);
        QVERIFY(update->releaseNote()->toPlainText().startsWith(QStringLiteral("演示版本 12")));
        update->dialog()->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-update.png"));
        update->btnLeft()->click();
        QTRY_COMPARE_WITH_TIMEOUT(update->currentPage(), int(KelvoAnalystUi_UpdateDlg::PageFinish),
                                  kKelvoTestPatienceMs);
        QCOMPARE(update->labFinish()->text(), QStringLiteral("点击\"完成\"按钮打开更新文件夹并退出程序，请运行其中的安装文件完成更新"));
        update->btnLeft()->click();
        walked = true;
    });
    // The dialog stays until the quit, which the catcher holds back: it is
    // closed here once walked (or once a step failed).
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (walked || QTest::currentTestFailed()) {
            if (KelvoAnalystUi_UpdateDlg* update = KelvoAnalystUi_UpdateDlg::instance())
                update->dialog()->reject();
        }
    });
    closer.start(50);
    // The title bar's update function.
    window->execFunc(FUNC_UPDATE, QVariant());
    QVERIFY(walked);
    QTRY_COMPARE_WITH_TIMEOUT(calls.count, 1, kKelvoTestPatienceMs);
    QCOMPARE(launcher.urls.size(), 1);
    const QString folder = launcher.urls.first().toLocalFile();
    QVERIFY(QFileInfo(folder).isDir());
    QFile installer(folder + QStringLiteral("/Setup.exe"));
    QVERIFY(installer.open(QIODevice::ReadOnly));
    QSettings description(folder + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(installer.readAll(), QCryptographicHash::Md5).toHex()),
             description.value(QStringLiteral("update/md5")).toString());
}

namespace {

QWidget* topLevelNamed(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The texts of column `column` of a table, top to bottom.
QStringList columnTexts(const QTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

// The column of the table whose header reads text; -1 when none does.
int columnOf(const QTableWidget* table, const QString& text)
{
    for (int column = 0; column < table->columnCount(); ++column) {
        if (table->horizontalHeaderItem(column) && table->horizontalHeaderItem(column)->text() == text)
            return column;
    }
    return -1;
}

} // namespace

void tst_WholeProgram::checkMessages()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    QPushButton* button = nullptr;
    for (QPushButton* candidate : window->form()->title->findChildren<QPushButton*>()) {
        if (candidate->text() == QStringLiteral("消息"))
            button = candidate;
    }
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    KelvoMessageForm* page = window->messagePage();
    QCOMPARE(window->form()->stack->currentWidget(), page);
    QCOMPARE(window->form()->lbtn0->text(), QStringLiteral("消息"));
    QVERIFY(window->form()->lbtn0->isChecked());

    // The newest page of the centre's channel, newest first, the newest
    // message on show.
    const QSharedPointer<KelvoTest_MessageChannel> channel = m_demo.centre->messages().channels().first();
    const QList<KelvoTest_MessageChannel::Message> published = channel->messages();
    KelvoMessageWidget* list = page->findChild<KelvoMessageWidget*>();
    QVERIFY(list);
    QVERIFY(QTest::qWaitFor([&] { return list->getter()->items().size() == 10; }, kKelvoTestPatienceMs));
    QList<KelvoMessageWidgetItem*> items = list->findChildren<KelvoMessageWidgetItem*>();
    std::sort(items.begin(), items.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    QList<int> byPosition;
    for (KelvoMessageWidgetItem* row : items)
        byPosition.append(row->item()->id);
    QList<int> newestFirst = byPosition;
    std::sort(newestFirst.begin(), newestFirst.end(), std::greater<int>());
    QCOMPARE(byPosition, newestFirst);
    QCOMPARE(byPosition.first(), published.first().id);
    auto* title = page->findChild<QLabel*>(QStringLiteral("ftitle"));
    auto* content = page->findChild<QTextEdit*>(QStringLiteral("fcontent"));
    QVERIFY(QTest::qWaitFor([&] { return content->toPlainText().contains(QStringLiteral("各位用户")); },
                            kKelvoTestPatienceMs));
    QCOMPARE(title->text(), published.first().title);
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-messages.png"));

    // The centre publishes one more: the login link's push brings a notice.
    m_demo.centre->messages().publish();
    const KelvoTest_MessageChannel::Message newest = channel->messages().first();
    QWidget* notice = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (notice = topLevelNamed("KelvoMessageNotifyRightBottomWidget")); },
                            kKelvoTestPatienceMs));
    QCOMPARE(notice->findChild<QLabel*>(QStringLiteral("title"))->text(), newest.title);
    QVERIFY(QTest::qWaitFor([&] { return byPosition.size() < list->findChildren<KelvoMessageWidgetItem*>().size(); },
                            kKelvoTestPatienceMs));
    QVERIFY(QTest::qWaitFor([&] { return !notice->findChild<QAbstractAnimation*>(); }, kKelvoTestPatienceMs));
    notice->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-notice.png"));

    QPointer<QWidget> going = notice;
    QTest::mouseClick(notice->findChild<QPushButton*>(QStringLiteral("btn_view")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !going; }, kKelvoTestPatienceMs));
    QWidget* viewer = topLevelNamed("KelvoMessageNotifyWidget");
    QVERIFY(viewer);
    auto* body = viewer->findChild<QLabel*>(QStringLiteral("content"));
    QVERIFY(QTest::qWaitFor([&] { return body->text().contains(QString::number(newest.id)); }, kKelvoTestPatienceMs));
    QCOMPARE(viewer->findChild<QLabel*>(QStringLiteral("title"))->text(), newest.title);
    viewer->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-viewer.png"));
    viewer->close();
    QVERIFY(viewer->isHidden());
}

void tst_WholeProgram::checkForum()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    auto* page = window->findChild<KelvoAnalystForum_MainWindow*>();
    QVERIFY(page);
    QVERIFY(page->isVisible());
    QList<KelvoAnalystForum_Widget*> panels;
    for (const char* name : {"w0", "w1", "w2"})
        panels.append(page->findChild<KelvoAnalystForum_Widget*>(QLatin1String(name)));
    const auto rowsOf = [](KelvoAnalystForum_Widget* panel) {
        QList<KelvoAnalystForum_Line*> rows;
        for (KelvoAnalystForum_Line* row : panel->findChildren<KelvoAnalystForum_Line*>()) {
            if (!row->isHidden())
                rows.append(row);
        }
        return rows;
    };
    // The chosen boards and the news with rows; a private board's panel,
    // when the centre gives one, too.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !rowsOf(panels[0]).isEmpty() && !rowsOf(panels[1]).isEmpty()
                && (panels[2]->isHidden() || !rowsOf(panels[2]).isEmpty());
        },
        kKelvoTestPatienceMs));
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-forum.png"));

    // The centre's next post comes through the login link's push.
    m_demo.centre->forum().publish();
    const KelvoTest_ForumSite::Topic newest = m_demo.centre->forum().site().topics().last();
    QWidget* notice = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
            notice = topLevelNamed("KelvoMessageNotifyRightBottomWidget");
            return notice && notice->findChild<QLabel*>(QStringLiteral("title"))->text() == newest.title;
        },
        kKelvoTestPatienceMs));
    QVERIFY(QTest::qWaitFor([&] { return !notice->findChild<QAbstractAnimation*>(); }, kKelvoTestPatienceMs));
    notice->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-forum-notice.png"));
    KelvoTest_LauncherRecorder launcher;
    QTest::mouseClick(notice->findChild<QPushButton*>(QStringLiteral("btn_view")), Qt::LeftButton);
    const QString post = QStringLiteral("http://127.0.0.1:%1/forum/showtopic-%2.aspx").arg(m_demo.centre->webPort()).arg(newest.id);
    QCOMPARE(launcher.urls, QList<QUrl>{QUrl(post + "?username=demo&password=62cc2d8b4bf2d8728120d052163a77df")});
}

void tst_WholeProgram::checkTradeAccount()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    QWidget* panel = window->tradePanel();
    if (panel->isHidden()) {
        QPushButton* toggle = nullptr;
        for (QPushButton* button : window->form()->title->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("交易面板"))
                toggle = button;
        }
        QVERIFY(toggle);
        QTest::mouseClick(toggle, Qt::LeftButton);
    }
    QVERIFY(QTest::qWaitFor([&] { return panel->isVisible(); }, kKelvoTestPatienceMs));
    QTabWidget* tabs = panel->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    QVERIFY(tabs);
    QTableWidget* ordinary = panel->findChild<QTableWidget*>(QStringLiteral("m_positionTableWidget"));
    QTableWidget* insured = panel->findChild<QTableWidget*>(QStringLiteral("m_ValuepositionTableWidget"));
    QTableWidget* funds = panel->findChild<QTableWidget*>(QStringLiteral("BWTable"));
    QVERIFY(ordinary && insured && funds);

    // demo's seeded positions: AG, CU and AL and CF ordinary, AU, CU and SR
    // value-insured.
    const auto codes = [](const QTableWidget* table) {
        QStringList list = columnTexts(table, columnOf(table, QStringLiteral("分类码")));
        list.sort();
        return list;
    };
    QVERIFY(
        QTest::qWaitFor([&] { return ordinary->rowCount() == 4 && insured->rowCount() == 3; }, kKelvoTestPatienceMs));
    QCOMPARE(codes(ordinary), (QStringList{"AG", "AL", "CF", "CU"}));
    QCOMPARE(codes(insured), (QStringList{"AU", "CU", "SR"}));
    QCOMPARE(columnTexts(insured, columnOf(insured, QStringLiteral("保价数"))).size(), 3);
    QVERIFY(columnTexts(ordinary, columnOf(ordinary, QStringLiteral("距交割天数 "))).contains(QStringLiteral("0天")));

    // The funds page: the seeded balance and the holder.
    const auto clickTab = [tabs](int index) {
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(index).center());
    };
    clickTab(tabs->count() - 1);
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("资金信息"));
    QVERIFY(QTest::qWaitFor([&] { return funds->item(0, 0) && funds->item(0, 2); }, kKelvoTestPatienceMs));
    QCOMPARE(funds->item(0, 0)->text(), QStringLiteral("余额:1000000.00"));
    QCOMPARE(funds->item(0, 2)->text(), QStringLiteral("真实姓名:演示用户"));
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/trade-account-funds.png"));

    // A current price moves with the quotes.
    clickTab(1);
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("未保价订单"));
    const int now = columnOf(ordinary, QStringLiteral("现价"));
    const QStringList before = columnTexts(ordinary, now);
    QVERIFY(QTest::qWaitFor([&] { return columnTexts(ordinary, now) != before; }, kKelvoTestPatienceMs));
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/trade-account.png"));
}

namespace {

// The shown top-level window of the plug-in's class; null when none.
QWidget* shownWindow(const char* className)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->metaObject()->className() == QByteArray(className))
            return window;
    }
    return nullptr;
}

// The merchandise id of AG at the centre: its commodities are counted from 1
// in the order of the markets.
int agCommodity()
{
    int id = 0;
    for (const KelvoDemo_Market::Market& market : KelvoDemo_Market::markets()) {
        for (const KelvoDemo_Market::Commodity& commodity : market.commodities) {
            ++id;
            if (commodity.code == QLatin1String("AG"))
                return id;
        }
    }
    return -1;
}

// The row of the table whose column `column` reads text; -1 when none.
int rowOf(const QTableWidget* table, int column, const QString& text)
{
    return int(columnTexts(table, column).indexOf(text));
}

} // namespace

void tst_WholeProgram::checkTradeActions()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    KelvoTest_MessageBoxRecorder& boxes = *m_boxes;
    QWidget* panel = window->tradePanel();
    QTabWidget* tabs = panel->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    const auto clickTab = [tabs](const QString& title) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == title)
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(i).center());
        }
        QCOMPARE(tabs->tabText(tabs->currentIndex()), title);
    };
    const auto newTexts = [&boxes](int from) { return boxes.texts().mid(from); };

    // A pending order cancels after its confirmation.
    clickTab(QStringLiteral("挂牌信息"));
    QTableWidget* orders = panel->findChild<QTableWidget*>(QStringLiteral("m_orderTableWidget"));
    QVERIFY(orders);
    QVERIFY(QTest::qWaitFor([&] { return orders->rowCount() == 2; }, kKelvoTestPatienceMs));
    const int cancelColumn = columnOf(orders, QStringLiteral("撤单"));
    QPushButton* cancel = qobject_cast<QPushButton*>(orders->cellWidget(0, cancelColumn));
    QVERIFY(cancel);
    const QString cancelledId = orders->item(0, columnOf(orders, QStringLiteral("编号")))->text();
    QTest::mouseClick(cancel, Qt::LeftButton);
    QWidget* confirmation = shownWindow("QPeltClient_DeleteOrderWindow");
    QVERIFY(confirmation);
    QCOMPARE(confirmation->windowTitle(), QStringLiteral("撤单"));
    confirmation->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/trade-cancel-confirmation.png"));
    int seen = boxes.count();
    QTest::mouseClick(confirmation->findChild<QPushButton*>(QStringLiteral("m_okPushButton")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return orders->rowCount() == 1; }, kKelvoTestPatienceMs));
    QCOMPARE(newTexts(seen), QStringList{"撤单成功"});
    QVERIFY(orders->item(0, columnOf(orders, QStringLiteral("编号")))->text() != cancelledId);

    // AG's stop-loss moves to 90 % of its price.
    clickTab(QStringLiteral("未保价订单"));
    QTableWidget* ordinary = panel->findChild<QTableWidget*>(QStringLiteral("m_positionTableWidget"));
    const int codeColumn = columnOf(ordinary, QStringLiteral("分类码"));
    const int lossColumn = columnOf(ordinary, QStringLiteral("止损价"));
    const int heldColumn = columnOf(ordinary, QStringLiteral("持仓数"));
    int row = rowOf(ordinary, codeColumn, QStringLiteral("AG"));
    QVERIFY(row >= 0);
    const double price = ordinary->item(row, columnOf(ordinary, QStringLiteral("现价")))->text().toDouble();
    QVERIFY(price > 0);
    const QString loss = QString::number(price * 0.9, 'f', 2);
    QTest::mouseClick(ordinary->cellWidget(row, columnOf(ordinary, QStringLiteral("预约保价"))), Qt::LeftButton);
    QWidget* stopLoss = shownWindow("QPeltClient_ChangePositionPrice");
    QVERIFY(stopLoss);
    QLineEdit* edit = stopLoss->findChild<QLineEdit*>(QStringLiteral("m_lowePriceLineEdit"));
    edit->selectAll();
    QTest::keyClicks(edit, loss);
    seen = boxes.count();
    QTest::mouseClick(stopLoss->findChild<QPushButton*>(QStringLiteral("m_changePushButton")), Qt::LeftButton);
    const QString shownLoss = loss;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const int now = rowOf(ordinary, codeColumn, QStringLiteral("AG"));
            return now >= 0 && ordinary->item(now, lossColumn)->text() == shownLoss;
        },
        kKelvoTestPatienceMs));
    QCOMPARE(newTexts(seen), QStringList{"修改止损止盈成功!"});
    QVERIFY(!shownWindow("QPeltClient_ChangePositionPrice"));

    // One lot of the AL sale is delivered: the risk question is answered
    // yes, the held total falls.
    row = rowOf(ordinary, codeColumn, QStringLiteral("AL"));
    QVERIFY(row >= 0);
    const int held = ordinary->item(row, heldColumn)->text().toInt();
    QVERIFY(held > 1);
    seen = boxes.count();
    QTest::mouseClick(ordinary->cellWidget(row, columnOf(ordinary, QStringLiteral("申请提前交割"))), Qt::LeftButton);
    QWidget* delivery = shownWindow("QPeltClient_MerpDeliverWindow");
    QVERIFY(delivery);
    QSpinBox* quantity = delivery->findChild<QSpinBox*>(QStringLiteral("m_numberSpinBox"));
    QCOMPARE(quantity->value(), held);
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("1"));
    QCOMPARE(quantity->value(), 1);
    QTest::mouseClick(delivery->findChild<QPushButton*>(QStringLiteral("m_deliverPushButton")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor(
        [&] {
            const int now = rowOf(ordinary, codeColumn, QStringLiteral("AL"));
            return now >= 0 && ordinary->item(now, heldColumn)->text().toInt() == held - 1;
        },
        kKelvoTestPatienceMs));
    QVERIFY(QTest::qWaitFor([&] { return boxes.count() >= seen + 3; }, kKelvoTestPatienceMs));
    QCOMPARE(newTexts(seen).mid(0, 3),
             (QStringList{"\r交割会先扣除货物全额资金，可能造成风险率降低到爆仓，\n请先计算是否金额足够，确定是否进行货物交割？",
                          "交割成功", "保价已成功！"}));
    QVERIFY(!shownWindow("QPeltClient_MerpDeliverWindow"));

    // AG's contract: the centre's page of the commodity, a purchase.
    row = rowOf(ordinary, codeColumn, QStringLiteral("AG"));
    QTest::mouseClick(ordinary->cellWidget(row, columnOf(ordinary, QStringLiteral("查看买卖合同"))), Qt::LeftButton);
    QWidget* contract = shownWindow("QPeltClient_IndentureDialog");
    QVERIFY(contract);
    QWebView* page = contract->findChild<QWebView*>(QStringLiteral("webView"));
    QVERIFY(page);
    QVERIFY(
        QTest::qWaitFor([&] { return page->page()->mainFrame()->toPlainText().contains(QStringLiteral("电子合同")); },
                        kKelvoTestPatienceMs));
    const auto field = [page](const char* id) {
        return page->page()->mainFrame()->findFirstElement(QStringLiteral("#") + QLatin1String(id)).toPlainText();
    };
    QCOMPARE(field("t"), QStringLiteral("BL"));
    QCOMPARE(field("u"), QStringLiteral("demo"));
    QCOMPARE(field("n"), QStringLiteral("演示用户"));
    QCOMPARE(field("id"), QString::number(agCommodity()));
    contract->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/trade-contract.png"));
    QTest::mouseClick(contract->findChild<QPushButton*>(QStringLiteral("pushButton")), Qt::LeftButton);
    QVERIFY(!shownWindow("QPeltClient_IndentureDialog"));
}

void tst_WholeProgram::buyFromTheQuotePage()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    const KelvoTest_MessageBoxRecorder& boxes = *m_boxes;
    const int shown = boxes.count();
    // AG held at 5800.00: bid 5799.99, offer 5800.01.
    m_demo.centre->holdPrice(QStringLiteral("AG"), 5800.0);
    window->form()->btn_trend->click();
    QWidget* quotes = window->form()->trend;
    QVERIFY(QTest::qWaitFor([&] { return window->form()->stack->currentWidget() == quotes; }, kKelvoTestPatienceMs));
    QTableWidget* ordinary = window->tradePanel()->findChild<QTableWidget*>(QStringLiteral("m_positionTableWidget"));
    QTableWidget* funds = window->tradePanel()->findChild<QTableWidget*>(QStringLiteral("BWTable"));
    QVERIFY(ordinary && funds);
    const int held = ordinary->rowCount();
    QVERIFY(funds->item(0, 0));
    const double before = funds->item(0, 0)->text().mid(3).toDouble();
    QVERIFY(before > 0);

    // The dialogs run modally inside the menu's choice: act on them as they
    // come up, the order dialog, then the contract.
    int step = 0;
    double price = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (step == 0 && modal->objectName() == QLatin1String("QPeltClient_TradeWindow")) {
            auto* box = modal->findChild<QDoubleSpinBox*>(QStringLiteral("m_buyPriceDoubleSpinBox"));
            if (!box || qAbs(box->value() - 5799.99) > 0.001)
                return;
            step = 1;
            price = box->value();
            modal->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-order.png"));
            // Clicked after this handler returns: the click runs the nested
            // dialogs, and a timer's handler is not entered again meanwhile.
            QPushButton* buy = modal->findChild<QPushButton*>(QStringLiteral("m_buyPushButton"));
            clickSoon(buy);
        } else if (step == 1 && modal->objectName() == QLatin1String("QPeltClient_IndentureDialog")) {
            auto* agree = modal->findChild<QPushButton*>(QStringLiteral("pushButton"));
            if (!agree || !agree->isEnabled())
                return;
            step = 2;
            modal->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-contract.png"));
            clickSoon(agree);
        }
    });
    watch.start(50);
    // Back from the self-select list to the first market's table, whose
    // rows the page draws a moment after it is shown.
    auto* trend = qobject_cast<KelvoAnalystUi_TrendWindow*>(quotes);
    QVERIFY(trend);
    trend->setCurrentPage(0);
    chooseInFirstRowMenu(window, quotes, QStringLiteral("交易"));
    watch.stop();
    QCOMPARE(step, 2);
    QCOMPARE(price, 5799.99);
    QCOMPARE(boxes.texts().mid(shown), (QStringList{QStringLiteral("是否确定买入?"), QStringLiteral("下单成功")}));

    // Pending: listed, nothing held yet, until the offer comes down to the price.
    QTableWidget* orders = window->tradePanel()->findChild<QTableWidget*>(QStringLiteral("m_orderTableWidget"));
    QVERIFY(orders);
    QVERIFY(QTest::qWaitFor([&] { return !orders->findItems(QStringLiteral("5799.99"), Qt::MatchExactly).isEmpty(); },
                            kKelvoTestPatienceMs));
    QCOMPARE(ordinary->rowCount(), held);
    m_demo.centre->holdPrice(QStringLiteral("AG"), 5799.95);
    QVERIFY(QTest::qWaitFor([&] { return ordinary->rowCount() == held + 1; }, kKelvoTestPatienceMs));
    m_demo.centre->holdPrice(QStringLiteral("AG"), 0);
    // The fee: 0.5 per thousand of 5799.99.
    const auto balance = [funds] { return funds->item(0, 0)->text().mid(3).toDouble(); };
    QVERIFY(QTest::qWaitFor([&] { return qAbs(balance() - (before - 5799.99 * 0.5 / 1000)) < 0.006; },
                            kKelvoTestPatienceMs));
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-bought.png"));
}

void tst_WholeProgram::quickBuyThenClose()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    const KelvoTest_MessageBoxRecorder& boxes = *m_boxes;
    // AG held at 5800.00: bid 5799.99, offer 5800.01.
    m_demo.centre->holdPrice(QStringLiteral("AG"), 5800.0);
    QWidget* quotes = window->form()->trend;
    QTableWidget* ordinary = window->tradePanel()->findChild<QTableWidget*>(QStringLiteral("m_positionTableWidget"));
    QTableWidget* funds = window->tradePanel()->findChild<QTableWidget*>(QStringLiteral("BWTable"));
    const auto balance = [funds] { return funds->item(0, 0)->text().mid(3).toDouble(); };
    const int held = ordinary->rowCount();
    const double before = balance();
    const int codeColumn = columnOf(ordinary, QStringLiteral("分类码"));
    const int priceColumn = columnOf(ordinary, QStringLiteral("建仓价"));
    // The AG row opened at the offer: the only one at that price.
    const auto boughtRow = [&] {
        for (int row = 0; row < ordinary->rowCount(); ++row) {
            if (ordinary->item(row, codeColumn)->text() == QLatin1String("AG")
                && qAbs(ordinary->item(row, priceColumn)->text().toDouble() - 5800.01) < 0.001)
                return row;
        }
        return -1;
    };
    QCOMPARE(boughtRow(), -1);

    // " 快速交易" on the AG row: a quick buy of 1 at the offer, its contract,
    // the question.
    int step = 0;
    QString shownOffer;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (step == 0 && modal->objectName() == QLatin1String("QPeltClient_QuickTradeWindow")) {
            auto* offer = modal->findChild<QLabel*>(QStringLiteral("LblSell"));
            if (!offer || offer->text() != QLatin1String("5800.01"))
                return;
            step = 1;
            shownOffer = offer->text();
            modal->findChild<QSpinBox*>(QStringLiteral("Sbox_num"))->setValue(1);
            modal->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-quick.png"));
            QPushButton* buy = modal->findChild<QPushButton*>(QStringLiteral("mBtnBuy"));
            clickSoon(buy);
        } else if (step == 1 && modal->objectName() == QLatin1String("QPeltClient_IndentureDialog")) {
            if (!agreeSoon(modal))
                return;
            step = 2;
        }
    });
    watch.start(50);
    int shown = boxes.count();
    chooseInFirstRowMenu(window, quotes, QStringLiteral(" 快速交易"));
    watch.stop();
    QCOMPARE(step, 2);
    QCOMPARE(shownOffer, QStringLiteral("5800.01"));
    QCOMPARE(boxes.texts().mid(shown), (QStringList{QStringLiteral("是否确定买入?"), QStringLiteral("下单成功")}));

    // Filled at once at the offer, its fee paid.
    const double fee = 0.5 / 1000;
    QVERIFY(
        QTest::qWaitFor([&] { return ordinary->rowCount() == held + 1 && boughtRow() >= 0; }, kKelvoTestPatienceMs));
    QVERIFY(QTest::qWaitFor([&] { return qAbs(balance() - (before - 5800.01 * fee)) < 0.006; }, kKelvoTestPatienceMs));
    ordinary->scrollToItem(ordinary->item(boughtRow(), priceColumn));
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-quick-bought.png"));

    // Its "保价结算": the close-position dialog sells it at the bid, silently.
    step = 0;
    double closingPrice = 0;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (step != 0 || !modal || !modal->isVisible()
            || modal->objectName() != QLatin1String("QPeltClient_PingCanWindow"))
            return;
        auto* price = modal->findChild<QDoubleSpinBox*>(QStringLiteral("m_sellPriceDoubleSpinBox"));
        if (!price || qAbs(price->value() - 5799.99) > 0.001)
            return;
        step = 1;
        closingPrice = price->value();
        modal->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-close.png"));
        QPushButton* ok = modal->findChild<QPushButton*>(QStringLiteral("mOK"));
        clickSoon(ok);
    });
    watch.start(50);
    shown = boxes.count();
    const int row = boughtRow();
    QTest::mouseClick(ordinary->cellWidget(row, columnOf(ordinary, QStringLiteral("保价结算"))), Qt::LeftButton);
    watch.stop();
    QCOMPARE(step, 1);
    QCOMPARE(closingPrice, 5799.99);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(boxes.texts().mid(shown), QStringList());
    QVERIFY(QTest::qWaitFor([&] { return ordinary->rowCount() == held && boughtRow() < 0; }, kKelvoTestPatienceMs));
    // Both fees and the 0.02 lost between the offer and the bid.
    const double after = before - 5800.01 * fee - 5799.99 * fee - 0.02;
    QVERIFY(QTest::qWaitFor([&] { return qAbs(balance() - after) < 0.006; }, kKelvoTestPatienceMs));
    m_demo.centre->holdPrice(QStringLiteral("AG"), 0);
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-closed.png"));
}

void tst_WholeProgram::takeAListing()
{
    KelvoAnalystUi_MainWindow* const window = m_window;
    const KelvoTest_MessageBoxRecorder& boxes = *m_boxes;
    const int shown = boxes.count();
    m_demo.centre->holdPrice(QStringLiteral("AG"), 5800.0);
    QWidget* quotes = window->form()->trend;
    QTableWidget* ordinary = window->tradePanel()->findChild<QTableWidget*>(QStringLiteral("m_positionTableWidget"));
    QVERIFY(ordinary);
    const int held = ordinary->rowCount();

    // The order dialog, its take dialog and the contract come up modally
    // inside the menu's choice: act on each as it comes.
    int step = 0;
    QString price;
    QImage stars;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (step == 0 && modal->objectName() == QLatin1String("QPeltClient_TradeWindow")) {
            auto* sell = modal->findChild<QTableWidget*>(QStringLiteral("selltable"));
            if (!sell || sell->rowCount() != 3 || !sell->item(0, 5))
                return;
            step = 1;
            price = sell->item(0, 5)->text();
            stars = qobject_cast<QLabel*>(sell->cellWidget(0, 4))->pixmap(Qt::ReturnByValue).toImage();
            modal->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgram-listings.png"));
            QPushButton* take = qobject_cast<QPushButton*>(sell->cellWidget(0, 7));
            clickSoon(take);
        } else if (step == 1 && modal->objectName() == QLatin1String("QPeltClient_OrderPutup")) {
            step = 2;
            modal->findChild<QSpinBox*>(QStringLiteral("mOrdernumSpB"))->setValue(2);
            QPushButton* ok = modal->findChild<QPushButton*>(QStringLiteral("Btn_OK"));
            clickSoon(ok);
        } else if (step == 2 && modal->objectName() == QLatin1String("QPeltClient_IndentureDialog")) {
            if (!agreeSoon(modal))
                return;
            step = 3;
        }
    });
    watch.start(50);
    chooseInFirstRowMenu(window, quotes, QStringLiteral("交易"));
    watch.stop();
    QCOMPARE(step, 3);
    QCOMPARE(boxes.texts().mid(shown), QStringList{QStringLiteral("下单成功")});
    // Three stars: the centre's own listings.
    QCOMPARE(stars.size(), QSize(90, 18));
    QCOMPARE(stars.pixelColor(9 + 2 * 18, 9).red() > 150, true);

    // The take fills at once at the listing's price.
    QVERIFY(QTest::qWaitFor([&] { return ordinary->rowCount() == held + 1; }, kKelvoTestPatienceMs));
    m_demo.centre->holdPrice(QStringLiteral("AG"), 0);
    bool found = false;
    for (int row = 0; row < ordinary->rowCount() && !found; ++row) {
        const QStringList texts = [&] {
            QStringList cells;
            for (int column = 0; column < ordinary->columnCount(); ++column)
                cells.append(ordinary->item(row, column) ? ordinary->item(row, column)->text() : QString());
            return cells;
        }();
        found = texts.contains(QStringLiteral("AG")) && texts.contains(price) && texts.contains(QStringLiteral("2"));
    }
    QVERIFY2(found, qPrintable(price));
}

QTEST_MAIN(tst_WholeProgram)
#include "tst_WholeProgram.moc"
