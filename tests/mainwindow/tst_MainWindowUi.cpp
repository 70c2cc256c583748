#include "DataManagerFixture.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_NetstateIndicator.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoTest_LauncherRecorder.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace {

using Result = QSharedPointer<KelvoAnalyst_JsonParserLogin>;

// Page scripts that note what the window asks of them in `calls`.
const char kPages[] = R"lua(
calls = {}
local function note(text) calls[#calls + 1] = text end
local Page = setmetatable({}, {__index = _G['widget.meta']})
Page.__index = Page
function Page:setCurrentPage(n) note('setCurrentPage ' .. n) end
function Page:setMarketsInfo() note('setMarketsInfo') end
function Page:setOneGraphInfo(period) note('setOneGraphInfo ' .. period) end
function Page:setMorePeriodInfo(market, code, period) note('setMorePeriodInfo ' .. code .. ' ' .. period) end
local function make() return Page.new(setmetatable({}, Page)) end
TrendWindow = {new = make}
MainWindow = {new = make}
)lua";

} // namespace

// The main window as the data manager's UI: its status bar follows the links
// of a login against a loopback centre, and it leaves the data manager
// before it goes.
class tst_MainWindowUi : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowIsTheDataManagersUi();
    void loginSetsUpTheQuotePage();
    void pageFunctions_data();
    void pageFunctions();
    void indicatorsFollowTheLinks();
    void loginEndAfterTheWindowWent();
    void childrenCannotReachAGoingWindow();

private:
    bool start();
    QByteArray calls() const;

    std::unique_ptr<KelvoTest_MarketCentre> m_centre;
    // Owns the Lua state that holds the recorded calls, so it must exist before the window is
    // built and outlive it.
    std::unique_ptr<DataManagerFixture> m_f;
    // Stays empty until start() has the fixture's login fill it in.
    std::unique_ptr<KelvoAnalyst_LoginInterface> m_loginLink;
    std::unique_ptr<KelvoAnalystUi_MainWindow> m_window;
};

void tst_MainWindowUi::init()
{
    m_centre.reset(new KelvoTest_MarketCentre);
    m_centre->addMarket(1, QStringLiteral("现货"), {QStringLiteral("AG"), QStringLiteral("AU")});
    m_centre->answerLogins(42);
    m_f.reset(new DataManagerFixture);
    // The stub pages replace the TrendWindow and MainWindow globals before the window is built. An
    // empty result means the script ran without an error.
    QCOMPARE(KelvoTest_Lua::run(m_f->L(), QString::fromUtf8(kPages)), QByteArray());
    m_window.reset(new KelvoAnalystUi_MainWindow);
}

void tst_MainWindowUi::cleanup()
{
    // The window goes first, while the data manager still exists; for tests that already reset it
    // this does nothing.
    m_window.reset();
    m_f->dm()->stopLinks();
    // The data manager is detached from the login link before the link is destroyed, so it isn't
    // left holding a dangling pointer.
    m_f->dm()->setLoginLink(nullptr);
    m_loginLink.reset();
    m_f.reset();
    m_centre.reset();
}

// Logs in and starts the links; false means no result arrived or its status was not 0, and then no
// links are started.
bool tst_MainWindowUi::start()
{
    const Result result = m_f->login(*m_centre, &m_loginLink);
    if (!result || result->status != 0)
        return false;
    m_f->dm()->startLinks(*result);
    return true;
}

// Returns the recorded requests joined with ';' and empties the list, so each call reports only
// what happened since the previous one.
QByteArray tst_MainWindowUi::calls() const
{
    const QByteArray text = KelvoTest_Lua::valueText(m_f->L(), QStringLiteral("table.concat(calls, ';')"));
    KelvoTest_Lua::run(m_f->L(), QStringLiteral("calls = {}"));
    return text;
}

void tst_MainWindowUi::loginSetsUpTheQuotePage()
{
    Ui_KelvoAnalystUi_MainWindow* ui = m_window->form();
    // Starting on the other page makes the switch to the quote page visible.
    ui->stack->setCurrentWidget(ui->main);
    QVERIFY(start());
    QCOMPARE(calls(), QByteArray("setMarketsInfo;setCurrentPage 1"));
    QCOMPARE(ui->stack->currentWidget(), static_cast<QWidget*>(ui->trend));
}

void tst_MainWindowUi::pageFunctions_data()
{
    QTest::addColumn<int>("func");
    QTest::addColumn<QVariant>("para");
    QTest::addColumn<QByteArray>("called");
    QTest::addColumn<bool>("quotePage");
    // An invalid QVariant carries no page number, so the quote page stays up and no script is
    // called.
    QTest::newRow("quote table without a page") << int(FUNC_TREND) << QVariant() << QByteArray() << true;
    // Page numbers count from 0 in the parameter and from 1 in the script: 2 becomes
    // setCurrentPage 3.
    QTest::newRow("quote table page 2") << int(FUNC_TREND) << QVariant(2) << QByteArray("setCurrentPage 3") << true;
    QTest::newRow("K-line of a period") << int(FUNC_KLINE) << QVariant(QVariantList{1, "AG", 6})
                                        << QByteArray("setOneGraphInfo 6") << false;
    // With only market and code given, period 11 is expected.
    QTest::newRow("K-line without a period")
        << int(FUNC_KLINE) << QVariant(QVariantList{1, "AG"}) << QByteArray("setOneGraphInfo 11") << false;
    QTest::newRow("time-sharing") << int(FUNC_FENSHI) << QVariant(0) << QByteArray("setOneGraphInfo 9") << false;
    QTest::newRow("periods") << int(FUNC_MORE_PERIOD) << QVariant(QVariantList{1, "AG", 6})
                             << QByteArray("setMorePeriodInfo AG 6") << false;
    QTest::newRow("no other function") << int(FUNC_OPEN_URL) << QVariant("http://127.0.0.1/") << QByteArray() << true;
}

void tst_MainWindowUi::pageFunctions()
{
    QFETCH(int, func);
    QFETCH(QVariant, para);
    QFETCH(QByteArray, called);
    QFETCH(bool, quotePage);
    Ui_KelvoAnalystUi_MainWindow* ui = m_window->form();
    ui->stack->setCurrentWidget(ui->trend);
    // Discards anything recorded so far, so the comparison below sees only what execFunc caused.
    calls();
    // A page goes to the desktop's browser, here a recorder.
    KelvoTest_LauncherRecorder launcher;
    m_window->execFunc(func, para);
    QCOMPARE(launcher.urls.size(), func == FUNC_OPEN_URL ? 1 : 0);
    QCOMPARE(calls(), called);
    QCOMPARE(ui->stack->currentWidget(), quotePage ? static_cast<QWidget*>(ui->trend) : ui->main);
    QVERIFY(!m_window->isExecuting());
}

void tst_MainWindowUi::windowIsTheDataManagersUi()
{
    // The casts give both sides of the comparison the same base pointer type.
    QCOMPARE(m_f->dm()->ui(), static_cast<KelvoAnalyst_DataManagerUi*>(m_window.get()));
    QCOMPARE(KelvoAnalyst_DispatcherUi::current(), static_cast<KelvoAnalyst_DispatcherUi*>(m_window.get()));
}

void tst_MainWindowUi::indicatorsFollowTheLinks()
{
    Ui_KelvoAnalystUi_MainWindow* ui = m_window->form();
    QVERIFY(start());
    // The links connect asynchronously, so the tooltips are polled; once both have changed, the
    // states can be compared directly.
    QTRY_COMPARE_WITH_TIMEOUT(ui->indicator_price->toolTip(), QStringLiteral("报价网络已连接"), kKelvoTestPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(ui->indicator_graph->toolTip(), QStringLiteral("图形网络已连接"), kKelvoTestPatienceMs);
    QCOMPARE(ui->indicator_price->state(), int(KelvoAnalystUi_NetstateIndicator::Connected));
    QCOMPARE(ui->indicator_graph->state(), int(KelvoAnalystUi_NetstateIndicator::Connected));
    // The links' end of startLinks: the window was set up for the user.
    QVERIFY(ui->btn_sysmenu->text().startsWith(QStringLiteral("您好,")));
    QCOMPARE(ui->btn_selselect->property("para"), QVariant(-1));
}

void tst_MainWindowUi::loginEndAfterTheWindowWent()
{
    QVERIFY(start());
    QVERIFY(m_f->dm()->loggedIn());
    m_window.reset();
    QVERIFY(!m_f->dm()->ui());
    QVERIFY(!KelvoAnalystUi_MainWindow::instance());

    // The login link ends: logged out, and the relogin finds no windows.
    m_centre->login().push(0, KelvoTest_LoginServer::notice(103));
    QTRY_VERIFY_WITH_TIMEOUT(!m_f->dm()->loggedIn(), kKelvoTestPatienceMs);
    // Runs the event loop a little longer, so work queued by the logout happens while there is no
    // window.
    QTest::qWait(50);
    QVERIFY(!m_f->dm()->ui());
}

void tst_MainWindowUi::childrenCannotReachAGoingWindow()
{
    // Starts as true so that the test also fails if the destroyed signal never arrives.
    bool reached = true;
    // Parented to an indicator, the object is deleted along with the window's children, and its
    // destroyed handler runs in the middle of the window's destruction.
    auto* child = new QObject(m_window->form()->indicator_price);
    connect(child, &QObject::destroyed, [&reached] {
        reached = KelvoAnalystUi_MainWindow::instance() || KelvoAnalyst_DataManager::instance()->ui()
            || KelvoAnalyst_DispatcherUi::current();
    });
    m_window.reset();
    QVERIFY(!reached);
}

int main(int argc, char* argv[])
{
    tst_MainWindowUi test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_MainWindowUi.moc"
