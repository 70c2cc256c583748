#include "DemoProgram.h"
#include "KelvoAnalystLua_GraphWidget.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoAnalystUi_Choose.h"
#include "KelvoAnalystUi_ChooseWidget.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoDemo_Market.h"
#include "KelvoTest_DialogWatch.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MenuWatch.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_TextInk.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWidgetAction>
#include <QtTest>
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
// the demonstration centre on free ports: the chart page's left tabs name
// what its charts show, whichever way the user switches them, and the
// chooser dialog it opens reads well.
class tst_WholeProgramCharts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tabsFollowTheCharts();

private:
    void checkCharts(KelvoAnalystUi_MainWindow* window);
    // Right-clicks the shown chart and clicks the menu's entry `text`.
    void chooseInChartMenu(KelvoAnalystUi_MainWindow* window, const QString& text);
    KelvoAnalystLua_GraphWidget* shownChart(KelvoAnalystUi_MainWindow* window) const;
    // Waits until the one chart shows AU at `period` and the tab `tab` is
    // the checked one.
    bool showsOneChart(KelvoAnalystUi_MainWindow* window, int period, QPushButton* tab) const;

    QTemporaryDir m_runtime;
    DemoProgram m_demo;
    std::unique_ptr<QObject> m_watches;
};

void tst_WholeProgramCharts::initTestCase()
{
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    m_demo.start(QStringLiteral(KELVO_CONFIGS_WITHOUT_TRADING));
    QVERIFY(m_demo.config);
    QVERIFY(m_demo.config->testFlag(F_USE_QUICKCHOOSE));
}

void tst_WholeProgramCharts::tabsFollowTheCharts()
{
    m_watches.reset(new QObject);
    // Answers the question the close button asks.
    KelvoTest_MessageBoxRecorder boxes(true);
    DemoProgram::runAsDemoUser([this](KelvoAnalystUi_MainWindow* window) { checkCharts(window); }, 90000);
    m_watches.reset();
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
    const QByteArray expected = "1 AU " + QByteArray::number(period);
    return QTest::qWaitFor(
        [&] {
            return scriptValue("#chartPage.charts .. ' ' .. chartPage.charts[1].info.merp:__code() .. ' ' .. "
                               "chartPage.charts[1].period")
                == expected
                && tab->isChecked() && window->form()->stack->currentWidget() == window->form()->main;
        },
        10000);
}

void tst_WholeProgramCharts::chooseInChartMenu(KelvoAnalystUi_MainWindow* window, const QString& text)
{
    KelvoAnalystLua_GraphWidget* chart = shownChart(window);
    QVERIFY(chart);
    bool clicked = false;
    KelvoTest_MenuWatch::whenOpens(m_watches.get(), [&](QMenu* menu) {
        QAction* action = entry(menu, text);
        if (!action) {
            menu->close();
            return;
        }
        clicked = true;
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    const QPoint at = chart->mapTo(window, QPoint(chart->width() / 3, chart->height() / 2));
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    QVERIFY2(QTest::qWaitFor([&] { return clicked; }, 5000), qPrintable(text));
}

void tst_WholeProgramCharts::checkCharts(KelvoAnalystUi_MainWindow* window)
{
    Ui_KelvoAnalystUi_MainWindow* ui = window->form();
    KelvoAnalystLua_GraphWindow* charts = ui->main;
    lua_State* L = KelvoAnalystLua_ScriptHost::instance()->interpreter();
    lua_rawgeti(L, LUA_REGISTRYINDEX, charts->luaObject()->luaRef());
    lua_setglobal(L, "chartPage");
    const int market = KelvoDemo_Market::markets().first().number;
    QVERIFY(KelvoAnalyst_DataPool::instance()->findMerp(market, QStringLiteral("AU")));

    // "au" typed over the window, Return: the time-sharing chart of 黄金,
    // under the tab 分时图.
    QTest::keyClick(window, Qt::Key_A);
    KelvoAnalystUi_Choose* quick = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (quick = qobject_cast<KelvoAnalystUi_Choose*>(
                                              QApplication::activePopupWidget())) != nullptr; },
                            5000));
    QTest::keyClick(quick->lineEdit(), Qt::Key_U);
    QVERIFY(QTest::qWaitFor([&] { return quick->list()->rowCount() == 1; }, 5000));
    QTest::keyClick(quick, Qt::Key_Return);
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
                 10000),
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
    QVERIFY(QTest::qWaitFor([&] { return chooserSeen; }, 10000));
    QVERIFY(showsOneChart(window, 6, ui->lbtn1));
    charts->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramCharts-chart.png"));
}

QTEST_MAIN(tst_WholeProgramCharts)
#include "tst_WholeProgramCharts.moc"
