#include "DemoProgram.h"
#include "KelvoAnalystLua_GraphWidget.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoAnalystUi_Choose.h"
#include "KelvoAnalystUi_ChooseWidget.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoDemo_Market.h"
#include "KelvoTest_DialogWatch.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MenuWatch.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_TextInk.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"
#include "tMerp.h"
#include "tMerpQuote.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWidgetAction>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

QByteArray scriptValue(const QString& expression)
{
    return KelvoTest_Lua::valueText(KelvoAnalystLua_ScriptHost::instance()->interpreter(), expression);
}

void click(KelvoAnalystUi_MainWindow* window, QWidget* widget)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}

const QStringList kPeriodNames{"1分", "5分", "15分", "30分", "60分", "4小时", "日线", "周线", "月线", "分时"};

// The centre of row `row` (from 1) of the quote page's table.
QPoint quoteRow(KelvoAnalystUi_MainWindow* window, int row)
{
    return window->form()->trend->mapTo(window, QPoint(40, 26 + 22 + (row - 1) * 22 + 11));
}

// Clicks the quote page's tab `n` (from 1) and waits until it is shown.
void clickQuoteTab(KelvoAnalystUi_MainWindow* window, int n)
{
    // The page places its tabs as it paints them.
    const QString placed = QStringLiteral("quotePage.tabs[%1] ~= nil").arg(n);
    QVERIFY(QTest::qWaitFor([&] { return scriptValue(placed) == "true"; }, kKelvoTestPatienceMs));
    const int left = scriptValue(QStringLiteral("quotePage.tabs[%1][1]").arg(n)).toInt();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, window->form()->trend->mapTo(window, QPoint(left + 8, 12)));
    QVERIFY(
        QTest::qWaitFor([&] { return scriptValue("quotePage.page") == QByteArray::number(n); }, kKelvoTestPatienceMs));
}

// The entry of an open menu that reads `text`, plain or a coloured label.
QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        const auto* widgetAction = qobject_cast<QWidgetAction*>(action);
        const auto* label = widgetAction ? qobject_cast<QLabel*>(widgetAction->defaultWidget()) : nullptr;
        if ((label ? label->text() : action->text()) == text)
            return action;
    }
    return nullptr;
}

} // namespace

// The shipped program without its trading section in this process, against
// the demonstration centre on free ports: the chart page's left tabs and
// its period bar name what its charts show, whichever way the user switches
// them, they go on with the commodity in view (on the quote page, its tab
// and highlighted row), the multi-commodity page is filled on a first run
// and kept for the next, no menu offers trading, and the chooser dialog it
// opens reads well.
class tst_WholeProgramCharts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Neither of these two records a multi-commodity layout: each first
    // visit of 多品种同列 is a first fill.
    void periodBarMarksThePeriodShown_data();
    void periodBarMarksThePeriodShown();
    void quoteTabInViewLeadsTheCharts_data();
    void quoteTabInViewLeadsTheCharts();
    void tabsFollowTheCharts();
    void commoditiesPageKeptAcrossARestart();
    void volumesAreTheCentres_data();
    void volumesAreTheCentres();
    void chartsThatGoLeaveNoLuaHeap();
    void barsAreTheCentres();

private:
    // Logs in as demo and runs `check` on the main window, with the chart
    // page's table as the script's "chartPage" and the quote page's as
    // "quotePage".
    void runProgram(const std::function<void(KelvoAnalystUi_MainWindow*)>& check);
    // 白银's one chart at `before`, opened from the quote page; then the
    // pages of `path` in turn: "periods" (多周期同列), "quotes" (the title
    // button 行情), "commodities" (the quote page's 多品种同列).
    void reachPage(KelvoAnalystUi_MainWindow* window, const QString& path, int before);
    // The user's way to another chart: "bar:<period>", "tab:<n>" (left tab
    // n), "title" (K线), "F5", "quick:<code>", "double-click" (白银's row),
    // "chart menu:<entry>" or "row menu:<entry>" (白银's row).
    void enterChart(KelvoAnalystUi_MainWindow* window, const QString& way);
    // Types `code` over the window, so that the quick chooser opens, and
    // takes its row of `code` with Return.
    void quickChoose(KelvoAnalystUi_MainWindow* window, const QString& code);
    void checkCharts(KelvoAnalystUi_MainWindow* window);
    // 白银 from the quotes, 铜 chosen on its chart: every tab, title button
    // and F5 go on with 铜; then the multi-commodity page on a first run.
    void followTheCommodityInView(KelvoAnalystUi_MainWindow* window);
    void checkCommoditiesPage(KelvoAnalystUi_MainWindow* window, const QByteArray& expected);
    // Right-clicks the shown chart and clicks the menu's entry `text`.
    void chooseInChartMenu(KelvoAnalystUi_MainWindow* window, const QString& text);
    // Right-clicks at `at` over the window and clicks the menu's entry
    // `text`; the menu's entries go to `entries`.
    void chooseInMenu(KelvoAnalystUi_MainWindow* window, const QPoint& at, const QString& text,
                      QStringList* entries = nullptr);
    // Chooses the commodity of `code` in the chooser dialog that `open` opens.
    void chooseCommodity(const QString& code, const std::function<void()>& open);
    KelvoAnalystLua_GraphWidget* shownChart(KelvoAnalystUi_MainWindow* window) const;
    // Waits until the one chart shows AU at `period` and the tab `tab` is
    // the checked one.
    bool showsOneChart(KelvoAnalystUi_MainWindow* window, int period, QPushButton* tab) const;
    // The same for the commodity of `code`.
    bool showsOneChart(KelvoAnalystUi_MainWindow* window, const QByteArray& code, int period, QPushButton* tab) const;
    // Waits until the page's charts show `expected` (code and period of
    // each, "-" for none) under the checked tab `tab`.
    bool showsCharts(KelvoAnalystUi_MainWindow* window, const QByteArray& expected, QPushButton* tab) const;
    // The period bar's button that reads `text`.
    QPushButton* periodButton(KelvoAnalystUi_MainWindow* window, const QString& text) const;
    // The period bar's checked buttons, by text.
    QStringList markedPeriods(KelvoAnalystUi_MainWindow* window) const;

    QTemporaryDir m_runtime;
    // TZ as the test began: the program runs in the centre's zone.
    QByteArray m_machineZone;
    DemoProgram m_demo;
    std::unique_ptr<QObject> m_watches;
};

void tst_WholeProgramCharts::initTestCase()
{
    m_machineZone = qgetenv("TZ");
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    m_demo.start(QStringLiteral(KELVO_CONFIGS_WITHOUT_TRADING));
    QVERIFY(m_demo.config);
    QVERIFY(m_demo.config->testFlag(F_USE_QUICKCHOOSE));
}

void tst_WholeProgramCharts::runProgram(const std::function<void(KelvoAnalystUi_MainWindow*)>& check)
{
    m_watches.reset(new QObject);
    // Answers the question the close button asks.
    KelvoTest_MessageBoxRecorder boxes(true);
    DemoProgram::runAsDemoUser(
        [&](KelvoAnalystUi_MainWindow* window) {
            lua_State* L = KelvoAnalystLua_ScriptHost::instance()->interpreter();
            QVERIFY2(KelvoTest_Lua::exposePage(L, *window->form()->main, "chartPage"),
                     "the chart page has no script object");
            QVERIFY2(KelvoTest_Lua::exposePage(L, *window->form()->trend, "quotePage"),
                     "the quote page has no script object");
            check(window);
        },
        kKelvoTestPatienceMs);
    m_watches.reset();
}

void tst_WholeProgramCharts::periodBarMarksThePeriodShown_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QByteArray>("charts");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("picture");

    const auto row = [](const char* path, int before, const char* way, const char* charts, int tab,
                        const char* picture = "") {
        QTest::addRow("%s, %s after %s", way, path, qPrintable(kPeriodNames.at(before)))
            << QString::fromUtf8(path) << before << QString::fromUtf8(way) << QByteArray(charts) << tab
            << QString::fromUtf8(picture);
    };
    // The one chart; the tabs 分时图 0, K线图 1.
    row("one", 6, "bar:60分", "AG4", 1);
    row("one", 6, "tab:0", "AG9", 0);
    row("one", 9, "tab:1", "AG6", 1);
    row("one", 9, "title", "AG6", 1);
    row("one", 9, "F5", "AG6", 1);
    row("one", 6, "F5", "AG9", 0);
    row("one", 6, "quick:CU", "CU9", 0);
    row("one", 6, "chart menu:分时图", "AG9", 0);
    // The quote page over the one chart: its highlighted row is 白银, the
    // chart page's commodity.
    row("quotes", 6, "quick:AG", "AG9", 0);
    row("quotes", 6, "F5", "AG9", 0);
    // 多周期同列 marks no period: the next chart's is marked all the same.
    row("periods", 9, "bar:日线", "AG6", 1);
    row("periods", 9, "tab:1", "AG6", 1, "period-bar");
    row("periods", 6, "tab:0", "AG9", 0);
    row("periods", 9, "title", "AG6", 1);
    row("periods", 6, "quick:CU", "CU9", 0);
    row("periods", 9, "chart menu:K线图", "AG6", 1);
    row("periods quotes", 9, "title", "AG6", 1);
    row("periods quotes", 6, "F5", "AG9", 0);
    row("periods quotes", 6, "double-click", "AG9", 0);
    row("periods quotes", 6, "quick:AG", "AG9", 0);
    row("periods quotes", 9, "row menu:K线图", "AG6", 1);
    // 多品种同列 (the quote page's tab 1) shows 白银's market.
    row("periods quotes commodities", 9, "bar:周线", "AG7 AU7 PT7 PD7", 1);
    row("periods quotes commodities", 9, "title", "AG6", 1);
    row("periods quotes commodities", 6, "quick:CU", "CU9", 0);
    row("periods quotes commodities", 6, "chart menu:分时图", "AG9", 0);
}

// Whatever way the user goes from whichever page, the period bar marks the
// one period of the charts on screen.
void tst_WholeProgramCharts::periodBarMarksThePeriodShown()
{
    QFETCH(QString, path);
    QFETCH(int, before);
    QFETCH(QString, way);
    QFETCH(QByteArray, charts);
    QFETCH(int, tab);
    QFETCH(QString, picture);
    runProgram([&](KelvoAnalystUi_MainWindow* window) {
        Ui_KelvoAnalystUi_MainWindow* ui = window->form();
        QPushButton* const tabs[] = {ui->lbtn0, ui->lbtn1};
        reachPage(window, path, before);
        if (QTest::currentTestFailed())
            return;
        enterChart(window, way);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(showsCharts(window, charts, tabs[tab]),
                 scriptValue("(function() local s = {} for i, c in ipairs(chartPage.charts) do "
                             "s[i] = (c.info.merp and c.info.merp:__code() or '-') .. c.period end "
                             "return table.concat(s, ' ') end)()")
                     .constData());
        // Periods are one digit: the first chart's last character.
        const QStringList period{kPeriodNames.at(charts.split(' ').first().right(1).toInt())};
        QVERIFY2(QTest::qWaitFor([&] { return markedPeriods(window) == period; }, kKelvoTestPatienceMs),
                 qPrintable(markedPeriods(window).join('|')));
        if (!picture.isEmpty())
            window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramCharts-%1.png").arg(picture));
    });
}

void tst_WholeProgramCharts::quoteTabInViewLeadsTheCharts_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QByteArray>("charts");
    QTest::addColumn<int>("tab");

    // 黄金, the second row of 贵金属, highlighted.
    QTest::newRow("highlighted row, F5") << "row" << "F5" << QByteArray("AU9") << 0;
    QTest::newRow("highlighted row, title K线") << "row" << "title" << QByteArray("AU6") << 1;
    QTest::newRow("highlighted row, 多品种同列") << "row" << "tab:1" << QByteArray("AG9 AU9 PT9 PD9") << 1;
    // The tab 农产品 with no row highlighted: its first commodity, 白糖.
    QTest::newRow("tab alone, F5") << "tab" << "F5" << QByteArray("SR9") << 0;
    QTest::newRow("tab alone, title K线") << "tab" << "title" << QByteArray("SR6") << 1;
    QTest::newRow("tab alone, 多品种同列") << "tab" << "tab:1" << QByteArray("SR9 CF9 M9 -9") << 1;
}

// 铜's chart opened from the quote page, then back to the quotes: what the
// quote page shows is what the next chart shows.
void tst_WholeProgramCharts::quoteTabInViewLeadsTheCharts()
{
    QFETCH(QString, view);
    QFETCH(QString, way);
    QFETCH(QByteArray, charts);
    QFETCH(int, tab);
    runProgram([&](KelvoAnalystUi_MainWindow* window) {
        Ui_KelvoAnalystUi_MainWindow* ui = window->form();
        QPushButton* const tabs[] = {ui->lbtn0, ui->lbtn1};
        QVERIFY(QTest::qWaitFor([&] { return scriptValue("#quotePage.tables") == "4"; }, kKelvoTestPatienceMs));
        if (view == QLatin1String("row")) {
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, quoteRow(window, 2));
            QVERIFY(QTest::qWaitFor([&] { return scriptValue("quotePage.focus") == "2"; }, kKelvoTestPatienceMs));
        } else {
            clickQuoteTab(window, 3);
        }
        quickChoose(window, QStringLiteral("CU"));
        QVERIFY(showsCharts(window, "CU9", ui->lbtn0));
        click(window, ui->btn_trend);
        QVERIFY(QTest::qWaitFor([&] { return ui->stack->currentWidget() == ui->trend; }, kKelvoTestPatienceMs));
        enterChart(window, way);
        QVERIFY2(showsCharts(window, charts, tabs[tab]), scriptValue("#chartPage.charts").constData());
        if (way == QLatin1String("tab:1"))
            window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramCharts-first-fill-%1.png").arg(view));
    });
}

void tst_WholeProgramCharts::reachPage(KelvoAnalystUi_MainWindow* window, const QString& path, int before)
{
    Ui_KelvoAnalystUi_MainWindow* ui = window->form();
    QVERIFY(QTest::qWaitFor([&] { return ui->stack->currentWidget() == ui->trend; }, kKelvoTestPatienceMs));
    QVERIFY(QTest::qWaitFor([&] { return scriptValue("#quotePage.tables") == "4"; }, kKelvoTestPatienceMs));
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, quoteRow(window, 1));
    QVERIFY(showsCharts(window, "AG9", ui->lbtn0));
    if (before != 9) {
        click(window, periodButton(window, kPeriodNames.at(before)));
        QVERIFY(showsCharts(window, "AG" + QByteArray::number(before), ui->lbtn1));
    }
    for (const QString& page : path.split(' ', Qt::SkipEmptyParts)) {
        if (page == QLatin1String("periods")) {
            click(window, ui->lbtn2);
            QVERIFY(showsCharts(window, "AG0 AG1 AG2 AG3 AG4 AG5 AG6 AG7 AG8", ui->lbtn2));
            QCOMPARE(markedPeriods(window), QStringList());
        } else if (page == QLatin1String("quotes")) {
            click(window, ui->btn_trend);
            QVERIFY(QTest::qWaitFor([&] { return ui->stack->currentWidget() == ui->trend; }, kKelvoTestPatienceMs));
        } else if (page == QLatin1String("commodities")) {
            QCOMPARE(ui->lbtn1->text(), QStringLiteral("多品种同列"));
            click(window, ui->lbtn1);
            const QByteArray b = QByteArray::number(before);
            QVERIFY(showsCharts(window, "AG" + b + " AU" + b + " PT" + b + " PD" + b, ui->lbtn1));
        } else if (page != QLatin1String("one")) {
            QFAIL(qPrintable(path));
        }
    }
}

void tst_WholeProgramCharts::enterChart(KelvoAnalystUi_MainWindow* window, const QString& way)
{
    Ui_KelvoAnalystUi_MainWindow* ui = window->form();
    const QString kind = way.section(':', 0, 0);
    const QString what = way.section(':', 1);
    if (kind == QLatin1String("bar")) {
        click(window, periodButton(window, what));
    } else if (kind == QLatin1String("tab")) {
        QPushButton* const tabs[] = {ui->lbtn0, ui->lbtn1, ui->lbtn2};
        click(window, tabs[what.toInt()]);
    } else if (kind == QLatin1String("title")) {
        click(window, ui->btn_kline);
    } else if (kind == QLatin1String("F5")) {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window, kKelvoTestPatienceMs));
        QTest::keyClick(window->windowHandle(), Qt::Key_F5);
    } else if (kind == QLatin1String("quick")) {
        quickChoose(window, what);
    } else if (kind == QLatin1String("double-click")) {
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, quoteRow(window, 1));
    } else if (kind == QLatin1String("chart menu")) {
        chooseInChartMenu(window, what);
    } else if (kind == QLatin1String("row menu")) {
        chooseInMenu(window, quoteRow(window, 1), what);
    } else {
        QFAIL(qPrintable(way));
    }
}

void tst_WholeProgramCharts::quickChoose(KelvoAnalystUi_MainWindow* window, const QString& code)
{
    QTest::keyClick(window, code.at(0).toLower().toLatin1());
    KelvoAnalystUi_Choose* quick = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] { return (quick = qobject_cast<KelvoAnalystUi_Choose*>(QApplication::activePopupWidget())) != nullptr; },
        kKelvoTestPatienceMs));
    QTest::keyClicks(quick->lineEdit(), code.mid(1).toLower());
    QVERIFY2(QTest::qWaitFor([&] { return quick->selectedMerp() && quick->selectedMerp()->code == code; },
                             kKelvoTestPatienceMs),
             qPrintable(quick->lineEdit()->text()));
    QTest::keyClick(quick, Qt::Key_Return);
}

QPushButton* tst_WholeProgramCharts::periodButton(KelvoAnalystUi_MainWindow* window, const QString& text) const
{
    for (QPushButton* button : window->form()->main->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QStringList tst_WholeProgramCharts::markedPeriods(KelvoAnalystUi_MainWindow* window) const
{
    QStringList marked;
    for (QPushButton* button : window->form()->main->findChildren<QPushButton*>()) {
        if (kPeriodNames.contains(button->text()) && button->isChecked())
            marked << button->text();
    }
    return marked;
}

void tst_WholeProgramCharts::tabsFollowTheCharts()
{
    runProgram([this](KelvoAnalystUi_MainWindow* window) { checkCharts(window); });
}

// The second start of the program with the same data folder.
void tst_WholeProgramCharts::commoditiesPageKeptAcrossARestart()
{
    runProgram([this](KelvoAnalystUi_MainWindow* window) { checkCommoditiesPage(window, "CU6 AL6 ZN6 PT6"); });
}

void tst_WholeProgramCharts::volumesAreTheCentres_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("picture");
    QTest::newRow("分时") << 9 << "volumes-time-sharing";
    QTest::newRow("15分") << 2 << "volumes-15";
    QTest::newRow("日线") << 6 << "volumes-day";
    QTest::newRow("周线") << 7 << "volumes-week";
    QTest::newRow("月线") << 8 << "volumes-month";
}

// 白银's one chart shows each bar's own volume as the centre's series has
// it, on one scale: each minute its own, today's day bar the day's so far,
// the running week and month theirs so far.
void tst_WholeProgramCharts::volumesAreTheCentres()
{
    QFETCH(int, period);
    QFETCH(QString, picture);
    runProgram([&](KelvoAnalystUi_MainWindow* window) {
        reachPage(window, QStringLiteral("one"), period);
        if (QTest::currentTestFailed())
            return;
        // The time-sharing chart draws the minute bars.
        const int barPeriod = period == 9 ? 0 : period;
        const tMerp* ag = KelvoAnalyst_DataPool::instance()->findMerp(1, QStringLiteral("AG"));
        QVERIFY(ag);
        QVERIFY(QTest::qWaitFor([&] { return tMerpQuote::timeStamp(ag->quote->words) > 0; }, kKelvoTestPatienceMs));
        QVERIFY2(QTest::qWaitFor([] { return scriptValue("#chartPage.charts[1]:bars()").toInt() >= 100; },
                                 kKelvoTestPatienceMs),
                 scriptValue("#chartPage.charts[1]:bars()").constData());
        // A quote that came after the history has set the newest bar: the
        // running minute, today's day bar.
        const qint64 loaded = tMerpQuote::timeStamp(ag->quote->words);
        QVERIFY(
            QTest::qWaitFor([&] { return tMerpQuote::timeStamp(ag->quote->words) > loaded; }, kKelvoTestPatienceMs));
        // What the chart reads, and the time of the quote it reads last,
        // with no quote between the two.
        const QByteArray read = scriptValue(
            "(function() local s = {} for i, b in ipairs(chartPage.charts[1]:bars()) do "
            "s[i] = string.format('%d %d', b[6], b[5]) end return table.concat(s, ',') end)()");
        const qint64 quoteSecs = tMerpQuote::timeStamp(ag->quote->words);
        const QList<QByteArray> bars = read.split(',');
        QHash<qint64, qint64> own;
        for (const KelvoTest_MarketFrames::Bar& bar :
             m_demo.centre->prices().bars(1, QStringLiteral("AG"), barPeriod, quoteSecs, 0, bars.size() + 10))
            own.insert(bar.serverSecs, bar.volume);
        // Bars the quotes finished may miss the lots of their last second or
        // so; ten seconds of the busiest trading (under 60 lots a second).
        const qint64 slack = 600;
        QStringList wrong;
        // The oldest bar has none before it to count from.
        for (int i = 1; i < bars.size(); ++i) {
            const QList<QByteArray> fields = bars.at(i).split(' ');
            QCOMPARE(fields.size(), 2);
            // Seconds since 1970 on the centre's clock, eight hours ahead.
            const qint64 secs = fields.at(0).toLongLong() + 8 * 3600;
            const qint64 shown = fields.at(1).toLongLong();
            QVERIFY2(own.contains(secs), qPrintable(QStringLiteral("no bar at %1 in the centre's %2 bars at %3")
                                                        .arg(secs)
                                                        .arg(own.size())
                                                        .arg(quoteSecs)));
            if (qAbs(shown - own.value(secs)) > slack)
                wrong << QStringLiteral("%1: %2 not %3")
                             .arg(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString("MM-dd hh:mm"))
                             .arg(shown)
                             .arg(own.value(secs));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of %2 bars: ").arg(wrong.size()).arg(bars.size() - 1)
                                             + wrong.mid(0, 8).join("; ")));
        window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramCharts-%1.png").arg(picture));
    });
}

namespace {

// A step of a user's round of the chart page (see enterChart, and "quotes"
// for the title button 行情), what the page then shows and under which left
// tab.
struct Switch
{
    QString way;
    QByteArray charts;
    int tab;
};

} // namespace

// Round after round of switches from 白银's day chart (every period of the
// bar, the tabs 分时图, K线图 and 多周期同列, the quote page and back by a
// double click), then a full collection: the Lua heap is where it was after
// the first round, which made what stays for the run (the drawing pools of
// each commodity and period, the pages' caches).
void tst_WholeProgramCharts::chartsThatGoLeaveNoLuaHeap()
{
    QList<Switch> round;
    for (int period : {0, 1, 2, 3, 4, 5, 7, 8, 6})
        round << Switch{"bar:" + kPeriodNames.at(period), "AG" + QByteArray::number(period), 1};
    round << Switch{"bar:分时", "AG9", 0} << Switch{"tab:1", "AG6", 1} << Switch{"tab:0", "AG9", 0}
          << Switch{"tab:2", "AG0 AG1 AG2 AG3 AG4 AG5 AG6 AG7 AG8", 2} << Switch{"bar:日线", "AG6", 1}
          << Switch{"quotes", QByteArray(), 0} << Switch{"double-click", "AG9", 0} << Switch{"bar:日线", "AG6", 1};
    const int rounds = (200 + round.size() - 1) / round.size();
    runProgram([&](KelvoAnalystUi_MainWindow* window) {
        Ui_KelvoAnalystUi_MainWindow* ui = window->form();
        QPushButton* const tabs[] = {ui->lbtn0, ui->lbtn1, ui->lbtn2};
        lua_State* L = KelvoAnalystLua_ScriptHost::instance()->interpreter();
        reachPage(window, QStringLiteral("one"), 6);
        const auto switchRound = [&] {
            for (const Switch& step : round) {
                if (step.way == QLatin1String("quotes")) {
                    click(window, ui->btn_trend);
                    QVERIFY(kelvoTestWaitFor([&] { return ui->stack->currentWidget() == ui->trend; }));
                    continue;
                }
                enterChart(window, step.way);
                QVERIFY2(showsCharts(window, step.charts, tabs[step.tab]), qPrintable(step.way));
                // The charts closed go before the next step.
                QVERIFY(kelvoTestWaitFor([&] {
                    return ui->main->findChildren<KelvoAnalystLua_GraphWidget*>().size()
                        == scriptValue("#chartPage.charts").toInt();
                }));
            }
        };
        // A chart keeps the bars it last painted and has none to paint until
        // its history is in: both measures are taken with the charts shown
        // painted with their bars.
        const auto paintShownCharts = [&] {
            QVERIFY(kelvoTestWaitFor([&] {
                for (KelvoAnalystLua_GraphWidget* chart : ui->main->findChildren<KelvoAnalystLua_GraphWidget*>())
                    chart->repaint();
                return scriptValue("(function() for _, c in ipairs(chartPage.charts) do "
                                   "if #(c.shownBars or {}) == 0 then return false end end return true end)()")
                    == "true";
            }));
        };
        switchRound();
        paintShownCharts();
        const qint64 before = KelvoTest_Lua::heapAfterFullCollection(L);
        for (int i = 0; i < rounds && !QTest::currentTestFailed(); ++i)
            switchRound();
        paintShownCharts();
        const qint64 after = KelvoTest_Lua::heapAfterFullCollection(L);
        QVERIFY2(after - before <= 4096, qPrintable(QStringLiteral("%1 bytes before, %2 after %3 switches")
                                                            .arg(before)
                                                            .arg(after)
                                                            .arg(rounds * round.size())));
        // The charts closed name the page in "__parent", so its "__children"
        // keep none of them (a table whose widget has gone answers no
        // widget function).
        QCOMPARE(scriptValue("(function() local gone = 0 for _, child in pairs(chartPage.__children) do "
                             "if select('#', child:__size()) == 0 then gone = gone + 1 end end return gone end)()"),
                 QByteArray("0"));
    });
}

// Every bar of every period of 白银 and 锌, as the chart reads it through its
// script access, is the centre's: its prices and own volume, and its time,
// which the script dates with os.date, on the centre's clock, eight hours
// ahead of UTC, in whatever zone the machine is.
void tst_WholeProgramCharts::barsAreTheCentres()
{
    runProgram([&](KelvoAnalystUi_MainWindow* window) {
        reachPage(window, QStringLiteral("one"), 6);
        for (const QString& code : {QStringLiteral("AG"), QStringLiteral("ZN")}) {
            if (code != QLatin1String("AG"))
                quickChoose(window, code);
            const tMerp* merp = KelvoAnalyst_DataPool::instance()->findMerp(code == "AG" ? 1 : 2, code);
            QVERIFY(merp);
            for (int period = 0; period < 10 && !QTest::currentTestFailed(); ++period) {
                click(window, periodButton(window, kPeriodNames.at(period)));
                QVERIFY(showsCharts(window, code.toLatin1() + QByteArray::number(period),
                                    period == 9 ? window->form()->lbtn0 : window->form()->lbtn1));
                // The time-sharing chart draws the minute bars.
                const int barPeriod = period == 9 ? 0 : period;
                QVERIFY2(QTest::qWaitFor([] { return scriptValue("#chartPage.charts[1]:bars()").toInt() >= 2; },
                                         kKelvoTestPatienceMs),
                         qPrintable(kPeriodNames.at(period)));
                // Prices, own volume, start and the start as the script dates it.
                const QByteArray read = scriptValue(
                    "(function() local s = {} for i, b in ipairs(chartPage.charts[1]:bars()) do "
                    "s[i] = string.format('%.2f %.2f %.2f %.2f %d %d ', b[1], b[2], b[3], b[4], b[5], b[6]) "
                    ".. os.date('%Y-%m-%d_%H:%M', b[6]) end return table.concat(s, ',') end)()");
                const QList<QByteArray> bars = read.split(',');
                const qint64 quoteSecs = tMerpQuote::timeStamp(merp->quote->words);
                QHash<qint64, KelvoTest_MarketFrames::Bar> centre;
                for (const KelvoTest_MarketFrames::Bar& bar :
                     m_demo.centre->prices().bars(code == "AG" ? 1 : 2, code, barPeriod, quoteSecs, 0, bars.size() + 10))
                    centre.insert(bar.serverSecs, bar);
                QStringList wrong;
                // The newest two may have gone on with quotes since, and
                // the oldest has none before it to count its volume from.
                for (int i = 1; i + 2 < bars.size(); ++i) {
                    const QList<QByteArray> f = bars.at(i).split(' ');
                    QCOMPARE(f.size(), 7);
                    const qint64 secs = f.at(5).toLongLong() + 8 * 3600;
                    const QString clock = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString("yyyy-MM-dd_hh:mm");
                    const KelvoTest_MarketFrames::Bar own = centre.value(secs);
                    const QString expected = QStringLiteral("%1 %2 %3 %4 %5 %6")
                                                 .arg(double(own.open), 0, 'f', 2)
                                                 .arg(double(own.high), 0, 'f', 2)
                                                 .arg(double(own.low), 0, 'f', 2)
                                                 .arg(double(own.close), 0, 'f', 2)
                                                 .arg(own.volume)
                                                 .arg(clock);
                    const QString shown = QString::fromLatin1(f.mid(0, 5).join(' ')) + ' ' + QString::fromLatin1(f.at(6));
                    if (!centre.contains(secs) || shown != expected)
                        wrong << QStringLiteral("%1 not %2").arg(shown, centre.contains(secs) ? expected : clock + " (none)");
                }
                QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 %2, %3 of %4 bars: ")
                                                         .arg(code, kPeriodNames.at(period))
                                                         .arg(wrong.size())
                                                         .arg(bars.size() - 3)
                                                     + wrong.mid(0, 6).join("; ")));
            }
        }
        window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramCharts-bars-%1.png")
                                .arg(QString::fromLocal8Bit(m_machineZone).replace('/', '-')));
    });
}

KelvoAnalystLua_GraphWidget* tst_WholeProgramCharts::shownChart(KelvoAnalystUi_MainWindow* window) const
{
    for (KelvoAnalystLua_GraphWidget* chart : window->form()->main->findChildren<KelvoAnalystLua_GraphWidget*>()) {
        if (chart->isVisible())
            return chart;
    }
    return nullptr;
}

bool tst_WholeProgramCharts::showsOneChart(KelvoAnalystUi_MainWindow* window, int period, QPushButton* tab) const
{
    return showsOneChart(window, "AU", period, tab);
}

bool tst_WholeProgramCharts::showsCharts(KelvoAnalystUi_MainWindow* window, const QByteArray& expected,
                                         QPushButton* tab) const
{
    return QTest::qWaitFor(
        [&] {
            return scriptValue("(function() local s = {} for i, c in ipairs(chartPage.charts) do "
                               "s[i] = (c.info.merp and c.info.merp:__code() or '-') .. c.period end "
                               "return table.concat(s, ' ') end)()")
                == expected
                && tab->isChecked() && window->form()->stack->currentWidget() == window->form()->main;
        },
        kKelvoTestPatienceMs);
}

bool tst_WholeProgramCharts::showsOneChart(KelvoAnalystUi_MainWindow* window, const QByteArray& code, int period,
                                           QPushButton* tab) const
{
    const QByteArray expected = "1 " + code + " " + QByteArray::number(period);
    return QTest::qWaitFor(
        [&] {
            return scriptValue("#chartPage.charts .. ' ' .. chartPage.charts[1].info.merp:__code() .. ' ' .. "
                               "chartPage.charts[1].period")
                == expected
                && tab->isChecked() && window->form()->stack->currentWidget() == window->form()->main;
        },
        kKelvoTestPatienceMs);
}

void tst_WholeProgramCharts::chooseInChartMenu(KelvoAnalystUi_MainWindow* window, const QString& text)
{
    KelvoAnalystLua_GraphWidget* chart = shownChart(window);
    QVERIFY(chart);
    chooseInMenu(window, chart->mapTo(window, QPoint(chart->width() / 3, chart->height() / 2)), text);
}

void tst_WholeProgramCharts::chooseInMenu(KelvoAnalystUi_MainWindow* window, const QPoint& at, const QString& text,
                                          QStringList* entries)
{
    bool clicked = false;
    KelvoTest_MenuWatch::whenOpens(m_watches.get(), [&](QMenu* menu) {
        if (entries) {
            entries->clear();
            for (QAction* action : menu->actions()) {
                const auto* widgetAction = qobject_cast<QWidgetAction*>(action);
                const auto* label = widgetAction ? qobject_cast<QLabel*>(widgetAction->defaultWidget()) : nullptr;
                *entries << (label ? label->text() : action->text());
            }
        }
        QAction* action = entry(menu, text);
        if (!action) {
            menu->close();
            return;
        }
        clicked = true;
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    QVERIFY2(QTest::qWaitFor([&] { return clicked; }, kKelvoTestPatienceMs), qPrintable(text));
}

void tst_WholeProgramCharts::chooseCommodity(const QString& code, const std::function<void()>& open)
{
    bool chosen = false;
    KelvoTest_DialogWatch::whenOpens(m_watches.get(), [&](QDialog* dialog) {
        auto* chooser = qobject_cast<KelvoAnalystUi_Choose*>(dialog);
        QVERIFY(chooser);
        // The edit line takes a key while rows are listed.
        const bool listed = QTest::qWaitFor([&] { return chooser->list()->rowCount() > 0; }, kKelvoTestPatienceMs);
        if (listed)
            QTest::keyClicks(chooser->lineEdit(), code.toLower());
        const bool found = listed
            && QTest::qWaitFor([&] { return chooser->selectedMerp() && chooser->selectedMerp()->code == code; },
                               kKelvoTestPatienceMs);
        if (!found) {
            // Closed, so the program goes on to its end.
            dialog->reject();
            QFAIL(qPrintable(QStringLiteral("'%1' typed, %2 rows")
                                 .arg(chooser->lineEdit()->text())
                                 .arg(chooser->list()->rowCount())));
        }
        chosen = true;
        QTest::keyClick(chooser, Qt::Key_Return);
    });
    open();
    QVERIFY2(QTest::qWaitFor([&] { return chosen; }, kKelvoTestPatienceMs), qPrintable(code));
}

void tst_WholeProgramCharts::followTheCommodityInView(KelvoAnalystUi_MainWindow* window)
{
    Ui_KelvoAnalystUi_MainWindow* ui = window->form();
    const QStringList trading{QStringLiteral("交易"), QStringLiteral(" 快速交易")};
    const auto noTradeEntry = [&](const QStringList& entries) {
        for (const QString& text : trading) {
            if (entries.contains(text))
                return false;
        }
        return !entries.isEmpty();
    };

    // 白银, the first row of the quote table: its menu's K线图.
    click(window, ui->btn_trend);
    QVERIFY(QTest::qWaitFor([&] { return ui->stack->currentWidget() == ui->trend; }, kKelvoTestPatienceMs));
    QStringList entries;
    chooseInMenu(window, ui->trend->mapTo(window, QPoint(40, 26 + 22 + 11)), QStringLiteral("K线图"), &entries);
    QVERIFY2(noTradeEntry(entries), qPrintable(entries.join('|')));
    QVERIFY(showsOneChart(window, "AG", 6, ui->lbtn1));

    // 选择商品... on its chart: 铜, under the same tab.
    KelvoAnalystLua_GraphWidget* chart = shownChart(window);
    QVERIFY(chart);
    const QPoint onChart = chart->mapTo(window, QPoint(chart->width() / 3, chart->height() / 2));
    chooseCommodity(QStringLiteral("CU"),
                    [&] { chooseInMenu(window, onChart, QStringLiteral("选择商品..."), &entries); });
    QVERIFY2(noTradeEntry(entries), qPrintable(entries.join('|')));
    QVERIFY(showsOneChart(window, "CU", 6, ui->lbtn1));

    // The tabs, the title button K线 and F5 go on with 铜.
    click(window, ui->lbtn0);
    QVERIFY(showsOneChart(window, "CU", 9, ui->lbtn0));
    click(window, ui->btn_kline);
    QVERIFY(showsOneChart(window, "CU", 6, ui->lbtn1));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window, kKelvoTestPatienceMs));
    QTest::keyClick(window->windowHandle(), Qt::Key_F5);
    QVERIFY(showsOneChart(window, "CU", 9, ui->lbtn0));
    click(window, ui->lbtn1);
    QVERIFY(showsOneChart(window, "CU", 6, ui->lbtn1));
    click(window, ui->lbtn2);
    QVERIFY(showsCharts(window, "CU0 CU1 CU2 CU3 CU4 CU5 CU6 CU7 CU8", ui->lbtn2));
    // No period of the bar is marked over nine periods; 日线 opens 铜's day
    // chart under K线图.
    const QStringList periods{"1分", "5分", "15分", "30分", "60分", "4小时", "日线", "周线", "月线", "分时"};
    QPushButton* day = nullptr;
    int bar = 0;
    for (QPushButton* button : ui->main->findChildren<QPushButton*>()) {
        if (!periods.contains(button->text()))
            continue;
        ++bar;
        QVERIFY2(!button->isChecked(), qPrintable(button->text()));
        if (button->text() == QStringLiteral("日线"))
            day = button;
    }
    QCOMPARE(bar, periods.size());
    QVERIFY(day);
    ui->main->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramCharts-periods-cu.png"));
    click(window, day);
    QVERIFY(showsOneChart(window, "CU", 6, ui->lbtn1));
    QVERIFY(day->isChecked());

    // 多品种同列 on a first run, from the quote page's tab 有色金属: 铜's
    // market; 铂金 chosen for its empty fourth chart is kept for the next
    // start.
    click(window, ui->btn_trend);
    QVERIFY(QTest::qWaitFor([&] { return ui->stack->currentWidget() == ui->trend; }, kKelvoTestPatienceMs));
    clickQuoteTab(window, 2);
    checkCommoditiesPage(window, "CU6 AL6 ZN6 -6");
    QWidget* fourth = KelvoAnalystLua_WidgetObject::find(scriptValue("chartPage.charts[4].__ref").toInt())->widget();
    QVERIFY(fourth);
    const QPoint onFourth = fourth->mapTo(window, QPoint(fourth->width() / 3, fourth->height() / 2));
    chooseCommodity(QStringLiteral("PT"),
                    [&] { chooseInMenu(window, onFourth, QStringLiteral("选择商品..."), &entries); });
    QVERIFY(showsCharts(window, "CU6 AL6 ZN6 PT6", ui->lbtn1));
    QVERIFY2(noTradeEntry(entries), qPrintable(entries.join('|')));
    ui->main->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramCharts-commodities.png"));
}

// The quote page's left tab 多品种同列 shows `expected`.
void tst_WholeProgramCharts::checkCommoditiesPage(KelvoAnalystUi_MainWindow* window, const QByteArray& expected)
{
    Ui_KelvoAnalystUi_MainWindow* ui = window->form();
    if (ui->stack->currentWidget() != ui->trend) {
        click(window, ui->btn_trend);
        QVERIFY(QTest::qWaitFor([&] { return ui->stack->currentWidget() == ui->trend; }, kKelvoTestPatienceMs));
    }
    QCOMPARE(ui->lbtn1->text(), QStringLiteral("多品种同列"));
    click(window, ui->lbtn1);
    QVERIFY2(showsCharts(window, expected, ui->lbtn1), scriptValue("#chartPage.charts").constData());
}

void tst_WholeProgramCharts::checkCharts(KelvoAnalystUi_MainWindow* window)
{
    Ui_KelvoAnalystUi_MainWindow* ui = window->form();
    KelvoAnalystLua_GraphWindow* charts = ui->main;
    const int market = KelvoDemo_Market::markets().first().number;
    QVERIFY(KelvoAnalyst_DataPool::instance()->findMerp(market, QStringLiteral("AU")));

    // "au" typed over the window, Return: the time-sharing chart of 黄金,
    // under the tab 分时图.
    quickChoose(window, QStringLiteral("AU"));
    QVERIFY(showsOneChart(window, 9, ui->lbtn0));
    QCOMPARE(ui->lbtn0->text(), QStringLiteral("分时图"));

    // The K线 button: a K-line chart, under K线图.
    click(window, ui->btn_kline);
    QVERIFY2(showsOneChart(window, 6, ui->lbtn1), scriptValue("chartPage.charts[1].period").constData());
    QCOMPARE(ui->lbtn1->text(), QStringLiteral("K线图"));

    // The period bar's 分时 and the chart menu's K线图 and 分时图 move the
    // tab with the chart.
    QPushButton* timeSharing = nullptr;
    for (QPushButton* button : charts->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("分时"))
            timeSharing = button;
    }
    QVERIFY(timeSharing);
    click(window, timeSharing);
    QVERIFY(showsOneChart(window, 9, ui->lbtn0));
    chooseInChartMenu(window, QStringLiteral("K线图"));
    QVERIFY(showsOneChart(window, 6, ui->lbtn1));
    chooseInChartMenu(window, QStringLiteral("分时图"));
    QVERIFY(showsOneChart(window, 9, ui->lbtn0));

    // 多周期同列: nine charts of 黄金, one a period.
    QCOMPARE(ui->lbtn2->text(), QStringLiteral("多周期同列"));
    click(window, ui->lbtn2);
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return scriptValue("#chartPage.charts") == "9" && ui->lbtn2->isChecked()
                         && scriptValue("(function() local s = '' for _, c in ipairs(chartPage.charts) do "
                                        "s = s .. (c.info.merp and c.info.merp:__code() or '-') end return s end)()")
                         == "AUAUAUAUAUAUAUAUAU";
                 },
                 kKelvoTestPatienceMs),
             scriptValue("#chartPage.charts").constData());
    charts->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramCharts-periods.png"));

    // Back on one chart, the chart menu's chooser: its caption and edit
    // line under the title band, its buttons readable.
    click(window, ui->lbtn1);
    QVERIFY(showsOneChart(window, 6, ui->lbtn1));
    bool chooserSeen = false;
    KelvoTest_DialogWatch::whenOpens(m_watches.get(), [&](QDialog* dialog) {
        chooserSeen = true;
        dialog->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramCharts-chooser.png"));
        auto* label = dialog->findChild<QWidget*>(QStringLiteral("label"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("m_pushButton_ok"));
        QVERIFY(label && ok);
        QVERIFY(label->y() >= 30);
        const QImage button = ok->grab().toImage();
        QVERIFY(KelvoTest_TextInk::contrast(button, button.rect().adjusted(3, 3, -3, -3)) >= 100);
        dialog->reject();
    });
    chooseInChartMenu(window, QStringLiteral("选择商品..."));
    QVERIFY(QTest::qWaitFor([&] { return chooserSeen; }, kKelvoTestPatienceMs));
    QVERIFY(showsOneChart(window, 6, ui->lbtn1));
    charts->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramCharts-chart.png"));

    followTheCommodityInView(window);
}

QTEST_MAIN(tst_WholeProgramCharts)
#include "tst_WholeProgramCharts.moc"
