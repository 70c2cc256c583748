/*
 * Drives a real main window through its dispatcher and checks what comes out on four sides: the
 * calls its script pages receive, its back history, the message boxes, and the commands sent to a
 * fake trading plug-in. init() builds the market, page scripts, plug-in folder and box recorder
 * before the window that uses them, and cleanup() takes them down in reverse. Most tests pair a
 * _data() table with a body that calls execFunc() and then compares calls(), entries() and the
 * current stack page. The page notes live in one Lua table shared by the window's pages, and
 * reading them through calls() also empties it.
 */
#include "ITradeInf.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystUi_FuncTable.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MainWindow_ReturnHelpper.h"
#include "KelvoAnalystUi_MainWindow_SelfConfHelper.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoAnalystUi_MessageBoxHelper.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoAnalystUi_UpdateDlg.h"
#include "KelvoAnalystUi_WebView.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_FocusMerpHelper.h"
#include "KelvoTest_FakeTrade.h"
#include "KelvoTest_LauncherRecorder.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_PluginFolder.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"
#include "tMarket.h"
#include "tMerp.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QWebFrame>
#include <QtTest>
#include <memory>

namespace {

using Entries = QList<QPair<int, QVariant>>;

// Page scripts that note what the window asks of them in `calls`; the quote
// table shows page `trendPage` (counted from 1).
const char kPages[] = R"lua(
calls = {}
trendPage = 1
local function note(text) calls[#calls + 1] = text end
local Page = setmetatable({}, {__index = _G['widget.meta']})
Page.__index = Page
function Page:setCurrentPage(n) note('setCurrentPage ' .. n); trendPage = n end
function Page:currentPage() return trendPage end
function Page:setMarketsInfo() end
function Page:setOneGraphInfo(period, market, code)
    note('setOneGraphInfo ' .. period .. ' ' .. tostring(market) .. ' ' .. tostring(code))
end
function Page:setMoreMerpInfo(n) note('setMoreMerpInfo ' .. n) end
function Page:setMorePeriodInfo(market, code) note('setMorePeriodInfo ' .. code) end
function Page:changeKlineOrFenshi() note('changeKlineOrFenshi') end
local function make() return Page.new(setmetatable({}, Page)) end
TrendWindow = {new = make}
MainWindow = {new = make}
)lua";

// makeWindow() puts this into the configuration before the window exists. innerWeb() expects it to
// be loaded when the para is empty or missing.
const QString kInnerWeb = QStringLiteral("http://127.0.0.1:9/news");

// The build's web actions, noted as "11 para" and so on.
class WebActions : public KelvoAnalystUi_MainWindow::SelfConfHelper
{
public:
    // The suffixes are not the dispatcher's indexes: FUNC_SELFCONF_0 arrives here, FUNC_SELFCONF_1
    // at onFunc12 and FUNC_SELFCONF_2 at onFunc16. The number is joined to the text with +, so a
    // para containing %1 is noted unchanged.
    void onFunc11(const QString& para) override { calls << QStringLiteral("11 ") + para; }
    void onFunc12(const QString& para) override { calls << QStringLiteral("12 ") + para; }
    void onFunc16(const QString& para) override { calls << QStringLiteral("16 ") + para; }
    QStringList calls;
};

} // namespace

Q_DECLARE_METATYPE(Entries)

// Calls into the window while the plug-in runs a command, as a modal order
// dialog's event loop would.
class NestedCaller : public QObject
{
    Q_OBJECT

public:
    // The window is only borrowed, so it must outlive this object or at least send no command
    // after it is gone.
    explicit NestedCaller(KelvoAnalystUi_MainWindow* window)
        : m_window(window)
    {
    }
    // Starts false, so a true value also proves that the slot ran while the command was being
    // handled.
    bool sawBusy = false;

public slots:
    // The test connects this with SIGNAL and SLOT strings, so its parameter types must stay int
    // and QVariant; a change would fail at run time, not at compile time.
    void slot_Command(int, QVariant)
    {
        // Read before the nested call, so that it describes the outer dispatch alone.
        sawBusy = m_window->isExecuting();
        m_window->execFunc(FUNC_TREND, 1);
    }

private:
    KelvoAnalystUi_MainWindow* m_window;
};

// The main window's dispatcher with its history, the plug-in's messages and
// questions, the window's buttons and keys: on market 7 of the market
// fixture, with the fake trading plug-in bound.
class tst_Dispatcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pluginMessages_data();
    void pluginMessages();
    void pluginMessageOverItsWindow_data();
    void pluginMessageOverItsWindow();
    void questionAnswers_data();
    void questionAnswers();
    void elevenOpenBoxesAnswerNo();

    void backSteps();
    void historyKeepsThirty();
    void quotePageRecording_data();
    void quotePageRecording();
    void secondChartNotRecorded();
    void recordedOrNot_data();
    void recordedOrNot();
    void missingPagesIgnored_data();
    void missingPagesIgnored();
    void loginClearsHistory_data();
    void loginClearsHistory();
    void registeredPages_data();
    void registeredPages();
    void registeredChooser();

    void chartFunctions_data();
    void chartFunctions();
    void tradePanel_data();
    void tradePanel();
    void trade_data();
    void trade();
    void callInsideDispatchDropped();
    void openUrl_data();
    void openUrl();
    void innerWeb_data();
    void innerWeb();
    void webActions();
    void passwordGoesToThePlugin();

    void windowButtons();
    void functionButtons_data();
    void functionButtons();
    void keys_data();
    void keys();

private:
    // Replaces the window by one built with other flags. F_HAS_TRADE0 is added in every case, so
    // callers pass only what they need beyond it.
    void makeWindow(unsigned int extraFlags = 0);
    // Reading is destructive: a second call in a row returns an empty text. Tests use that to
    // throw away the notes of their set-up steps.
    QByteArray calls() const;
    // Copies the history, oldest first, into plain pairs that QCOMPARE can compare with a literal
    // list.
    Entries entries() const;
    // A new wrapper is made on each call, yet commands noted through one are seen through the
    // next, because the state hangs on the plug-in's root object. The wrapper must not be used
    // past the window's life.
    KelvoTest_FakeTrade fake() const { return KelvoTest_FakeTrade(m_window->tradeHelper()->root()); }
    Ui_KelvoAnalystUi_MainWindow* ui() const { return m_window->form(); }
    lua_State* L() const { return KelvoAnalystLua_ScriptHost::instance()->interpreter(); }

    // Members are destroyed in the reverse of this order, so the window goes first even when
    // cleanup() has not run. Keep the window last when adding a fixture.
    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    std::unique_ptr<KelvoTest_PluginFolder> m_plugins;
    std::unique_ptr<KelvoTest_MessageBoxRecorder> m_boxes;
    std::unique_ptr<KelvoAnalystUi_MainWindow> m_window;
};

// Runs before each data row, so no history, box or command carries over from one row to the next.
void tst_Dispatcher::init()
{
    m_market.reset(new KelvoTest_MarketFixture);
    QVERIFY(m_market->rebuild());
    QCOMPARE(KelvoTest_Lua::run(L(), QString::fromUtf8(kPages)), QByteArray());
    m_plugins.reset(new KelvoTest_PluginFolder);
    // The plug-in has to be in the folder before the window is created; makeWindow() fails if the
    // window has no trade helper afterwards.
    QVERIFY(m_plugins->add(QStringLiteral("KelvoTradeSystem0.so"), KelvoTest_PluginFolder::FakeTrade));
    // With true, boxes are answered as if OK was pressed. pluginMessageOverItsWindow() counts on
    // this, while other tests switch it with setDefaultAnswer().
    m_boxes.reset(new KelvoTest_MessageBoxRecorder(true));
    makeWindow();
}

void tst_Dispatcher::cleanup()
{
    m_window.reset();
    m_boxes.reset();
    m_plugins.reset();
    m_market.reset();
}

void tst_Dispatcher::makeWindow(unsigned int extraFlags)
{
    // Passing the new window straight to reset() would construct it while the old one still lives.
    // Emptying the pointer first keeps the two from overlapping.
    m_window.reset();
    // Assigned, not merged, so flags from an earlier makeWindow() are dropped. Both settings are
    // in place before the constructor runs.
    m_market->config().flags = F_HAS_TRADE0 | extraFlags;
    m_market->config().innerWebUrl = kInnerWeb;
    m_window.reset(new KelvoAnalystUi_MainWindow);
    QVERIFY(m_window->tradeHelper());
    // Discards whatever the pages noted during construction, so a test starts with an empty list.
    calls();
}

QByteArray tst_Dispatcher::calls() const
{
    // Notes are joined in call order with semicolons, so two charts read as "setOneGraphInfo 6 7
    // AG;setOneGraphInfo 6 7 AU". Order and number of calls are thereby compared in one step.
    const QByteArray text = KelvoTest_Lua::valueText(L(), QStringLiteral("table.concat(calls, ';')"));
    KelvoTest_Lua::run(L(), QStringLiteral("calls = {}"));
    return text;
}

Entries tst_Dispatcher::entries() const
{
    Entries result;
    for (const KelvoAnalystUi_MainWindow::ReturnHelpper::Entry& entry : m_window->returnHelper()->entries())
        result << qMakePair(entry.func, entry.para);
    return result;
}

// The rows fix how the second list entry decides the kind of box. A missing one only tells, while
// a value that is no usable pointer still asks but has nowhere to put the answer.
void tst_Dispatcher::pluginMessages_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QVariant>("paras");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("withCancel");

    // The int() casts here and in the other tables turn enumerators into the column's declared
    // type, which Qt Test checks when a row is filled.
    QTest::newRow("empty list") << int(RespMessage) << QVariant(QVariantList()) << QStringList() << false;
    QTest::newRow("one text is told") << int(RespMessage) << QVariant(QVariantList{"a"}) << QStringList{"a"} << false;
    QTest::newRow("no pointer: asked, nothing written")
        << int(RespMessage) << QVariant(QVariantList{"q", 5}) << QStringList{"q"} << true;
    QTest::newRow("a null pointer: asked, nothing written")
        << int(RespMessage) << QVariant(QVariantList{"q", QVariant(QMetaType::VoidStar, nullptr)}) << QStringList{"q"}
        << true;
    // Text must not be converted into an address here. Writing the answer through it would touch
    // memory that the test does not own.
    QTest::newRow("an address as text: asked, nothing written")
        << int(RespMessage) << QVariant(QVariantList{"q", "140737488355328"}) << QStringList{"q"} << true;
    QTest::newRow("not a list") << int(RespMessage) << QVariant(QStringLiteral("a")) << QStringList() << false;
    QTest::newRow("no paras") << int(RespMessage) << QVariant() << QStringList() << false;
    QTest::newRow("demo account is not the window's")
        << int(RespSimulantAccount) << QVariant(QVariantList{"u", "p"}) << QStringList() << false;
    QTest::newRow("unknown code") << 99 << QVariant(QVariantList{"a"}) << QStringList() << false;
}

void tst_Dispatcher::pluginMessages()
{
    QFETCH(int, code);
    QFETCH(QVariant, paras);
    QFETCH(QStringList, texts);
    QFETCH(bool, withCancel);
    // The boxes are compared right after this line, so the message has to be handled inside the
    // emit, without a detour through the event queue.
    fake().emitCmdResponse(code, paras);
    QCOMPARE(m_boxes->texts(), texts);
    // Rows that expect no box stop here, because at(0) on an empty list would abort the program.
    if (!texts.isEmpty())
        QCOMPARE(m_boxes->boxes().at(0).withCancel, withCancel);
}

void tst_Dispatcher::pluginMessageOverItsWindow_data()
{
    QTest::addColumn<bool>("question");
    QTest::newRow("told") << false;
    QTest::newRow("asked") << true;
}

// Passes the full list of three: text, pointer to the answer, and the widget to show the box over.
// An invalid second entry keeps the message a plain one even though a third entry follows it.
void tst_Dispatcher::pluginMessageOverItsWindow()
{
    QFETCH(bool, question);
    QWidget window;
    window.show();
    // Starts false while the recorder answers true, so it ends true only if the question was asked
    // and its answer written back. For a plain message it has to stay false.
    bool answer = false;
    QVariantList list{QStringLiteral("修改止损 持仓单7：修改止损止盈成功!")};
    list << (question ? QVariant::fromValue(static_cast<void*>(&answer)) : QVariant());
    // Stored as QObject*, not QWidget*, because a QVariant keeps the exact pointer type it was
    // given and the receiver has to read that same type.
    list << QVariant::fromValue(static_cast<QObject*>(&window));
    fake().emitCmdResponse(RespMessage, list);
    QCOMPARE(m_boxes->texts(), QStringList{list.at(0).toString()});
    QCOMPARE(m_boxes->boxes().at(0).withCancel, question);
    QCOMPARE(m_boxes->boxes().at(0).parent, &window);
    QCOMPARE(answer, question);
}

void tst_Dispatcher::questionAnswers_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("OK writes true") << true;
    QTest::newRow("Cancel writes false") << false;
}

// Follows an answer the whole way: the plug-in emits with a pointer to its own bool, the window
// shows the box and writes the result before the emit returns.
void tst_Dispatcher::questionAnswers()
{
    QFETCH(bool, accepted);
    m_boxes->setDefaultAnswer(accepted);
    // The fake reads its bool as soon as its emit returns.
    QCOMPARE(fake().ask(QStringLiteral("确定吗?")), accepted);
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("确定吗?")});
    QVERIFY(m_boxes->boxes().at(0).withCancel);
}

// Each box opens the next from inside its own show callback until the helper counts 11 open. The
// plug-in's question at that depth must be answered false without a box.
void tst_Dispatcher::elevenOpenBoxesAnswerNo()
{
    KelvoAnalystUi_MessageBoxHelper* helper = KelvoAnalystUi_MessageBoxHelper::instance();
    bool asked = false;
    // Starts true so that false at the end proves a value was written, not merely left alone.
    bool answer = true;
    m_boxes->setOnShow([&](const KelvoTest_MessageBoxRecorder::Box&) {
        if (helper->openBoxes() < 11)
            helper->showMessage(QStringLiteral("nested"), false);
        else if (!asked) {
            // Set before asking. If the question did show a box, the callback would run again, and
            // this flag then ends the recursion and lets the check fail normally.
            asked = true;
            answer = fake().ask(QStringLiteral("q"));
        }
    });
    helper->showMessage(QStringLiteral("nested"), false);
    QVERIFY(asked);
    QVERIFY(!answer);
    QVERIFY(!m_boxes->texts().contains(QStringLiteral("q")));
}

// Going back drops the newest entry and runs the one beneath it again with its stored para. The
// last remaining entry is never dropped and is not run again.
void tst_Dispatcher::backSteps()
{
    const QVariant a(0);
    const QVariant b(QVariantList{7, "AU", 6});
    m_window->execFunc(FUNC_TREND, a);
    m_window->execFunc(FUNC_KLINE, b);
    m_window->execFunc(FUNC_MORE_MERP, QVariant());
    QCOMPARE(entries(), (Entries{{FUNC_TREND, a}, {FUNC_KLINE, b}, {FUNC_MORE_MERP, QVariant()}}));
    // Forgets the notes of the three forward steps, so that the next comparison sees only what the
    // return step caused.
    calls();

    m_window->execFunc(FUNC_RETURN, 0);
    // The dispatcher para lists market, code and period, while the page receives the period first:
    // {7, "AU", 6} becomes "6 7 AU". The chart is repeated without being recorded twice.
    QCOMPARE(calls(), QByteArray("setOneGraphInfo 6 7 AU"));
    QCOMPARE(entries(), (Entries{{FUNC_TREND, a}, {FUNC_KLINE, b}}));
    QCOMPARE(ui()->stack->currentWidget(), static_cast<QWidget*>(ui()->main));

    m_window->execFunc(FUNC_RETURN, 0);
    // Page 0 of the dispatcher is page 1 in the scripts, which count from 1.
    QCOMPARE(calls(), QByteArray("setCurrentPage 1"));
    QCOMPARE(entries(), (Entries{{FUNC_TREND, a}}));
    QCOMPARE(ui()->stack->currentWidget(), static_cast<QWidget*>(ui()->trend));

    // Moves to the other page behind the dispatcher's back. If the last return ran the first entry
    // again, it would switch to the quote table and show up here.
    ui()->stack->setCurrentWidget(ui()->main);
    m_window->execFunc(FUNC_RETURN, 0);
    QCOMPARE(calls(), QByteArray());
    QCOMPARE(entries(), (Entries{{FUNC_TREND, a}}));
    QCOMPARE(ui()->stack->currentWidget(), static_cast<QWidget*>(ui()->main));
    QVERIFY(!m_window->isExecuting());
}

// Runs 1000 to 1030, which is 31 entries for 30 places. The oldest, 1000, falls out, so the
// history spans 1001 to 1030 with each para still beside its code.
void tst_Dispatcher::historyKeepsThirty()
{
    // Codes outside the table change the history alone.
    for (int i = 0; i < 31; ++i)
        m_window->execFunc(1000 + i, i);
    const Entries kept = entries();
    QCOMPARE(kept.size(), 30);
    QCOMPARE(kept.first(), qMakePair(1001, QVariant(1)));
    QCOMPARE(kept.last(), qMakePair(1030, QVariant(30)));
}

// A quote page is recorded when it changes what is seen: another page number, or the same one
// while the charts are in front. Without a page number nothing is added in these rows, though the
// quote table still comes to the front.
void tst_Dispatcher::quotePageRecording_data()
{
    QTest::addColumn<bool>("chartsShowing");
    QTest::addColumn<QVariant>("para");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("the page showing") << false << QVariant(0) << false;
    QTest::newRow("another page") << false << QVariant(1) << true;
    QTest::newRow("the same page while the charts show") << true << QVariant(0) << true;
    QTest::newRow("no page given") << false << QVariant() << false;
    QTest::newRow("no page given while the charts show") << true << QVariant() << false;
}

void tst_Dispatcher::quotePageRecording()
{
    QFETCH(bool, chartsShowing);
    QFETCH(QVariant, para);
    QFETCH(bool, recorded);
    m_window->execFunc(FUNC_TREND, 0);
    // The script reports page 1 and the window's wrapper gives 0, so paras and currentPage() share
    // the count from 0.
    QCOMPARE(m_window->form()->trend->currentPage(), 0);
    if (chartsShowing)
        ui()->stack->setCurrentWidget(ui()->main);
    // The first entry is already in the history, so the expected size is 2 when this call is
    // recorded and 1 when it is not.
    m_window->execFunc(FUNC_TREND, para);
    QCOMPARE(entries().size(), recorded ? 2 : 1);
    QCOMPARE(ui()->stack->currentWidget(), static_cast<QWidget*>(ui()->trend));
}

// The second chart is drawn but not added, because a chart is already the newest entry. One step
// back therefore skips both charts and lands on the quote table.
void tst_Dispatcher::secondChartNotRecorded()
{
    m_window->execFunc(FUNC_TREND, 0);
    m_window->execFunc(FUNC_KLINE, QVariantList{7, "AG", 6});
    m_window->execFunc(FUNC_KLINE, QVariantList{7, "AU", 6});
    QCOMPARE(calls(), QByteArray("setCurrentPage 1;setOneGraphInfo 6 7 AG;setOneGraphInfo 6 7 AU"));
    QCOMPARE(entries().size(), 2);
    m_window->execFunc(FUNC_RETURN, 0);
    QCOMPARE(ui()->stack->currentWidget(), static_cast<QWidget*>(ui()->trend));
}

// Whether a code enters the history is decided code by code, not by family: the first web action
// stays out while the second and third are kept.
void tst_Dispatcher::recordedOrNot_data()
{
    QTest::addColumn<int>("func");
    QTest::addColumn<QVariant>("para");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("update") << int(FUNC_UPDATE) << QVariant() << false;
    QTest::newRow("web address") << int(FUNC_OPEN_URL) << QVariant("http://127.0.0.1/x") << false;
    QTest::newRow("trade panel") << int(FUNC_TRADE_PANEL) << QVariant(1) << false;
    QTest::newRow("trade") << int(FUNC_TRADE) << QVariant() << false;
    QTest::newRow("first web action") << int(FUNC_SELFCONF_0) << QVariant("a") << false;
    QTest::newRow("forum panel") << int(FUNC_FORUM_PANEL) << QVariant(0) << false;
    QTest::newRow("second web action") << int(FUNC_SELFCONF_1) << QVariant("a") << true;
    QTest::newRow("quick trade") << int(FUNC_QUICK_TRADE) << QVariant() << true;
    QTest::newRow("third web action") << int(FUNC_SELFCONF_2) << QVariant("a") << true;
    QTest::newRow("commodities") << int(FUNC_MORE_MERP) << QVariant() << true;
}

void tst_Dispatcher::recordedOrNot()
{
    QFETCH(int, func);
    QFETCH(QVariant, para);
    QFETCH(bool, recorded);
    // The update function runs its dialog modally: closed as soon as it runs.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [] {
        if (KelvoAnalystUi_UpdateDlg* update = KelvoAnalystUi_UpdateDlg::instance())
            update->dialog()->reject();
    });
    // The timer repeats, so it also catches a dialog that opens late. It fires inside the dialog's
    // own event loop; without it the update row would wait forever for a user.
    closer.start(10);
    // Puts one entry in first, so the size afterwards tells a kept call (2) from one left out (1).
    m_window->execFunc(FUNC_TREND, 0);
    m_window->execFunc(func, para);
    QCOMPARE(entries().size(), recorded ? 2 : 1);
    if (recorded)
        QCOMPARE(entries().last(), qMakePair(func, para));
    QVERIFY(!m_window->isExecuting());
}

// A code that belongs to a page is dropped when the window lacks that page, with no entry and no
// page change. A code outside the table is still recorded, as the row past the last message class
// shows.
void tst_Dispatcher::missingPagesIgnored_data()
{
    QTest::addColumn<unsigned int>("flags");
    QTest::addColumn<int>("func");
    QTest::addColumn<QVariant>("para");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("web page without the page") << 0u << int(FUNC_INNER_WEB) << QVariant() << false;
    QTest::newRow("web page") << unsigned(F_HAS_INNER_WEBURL) << int(FUNC_INNER_WEB) << QVariant() << true;
    QTest::newRow("class page without its flag") << 0u << int(FUNC_MERP_CLASS) << QVariant("AG") << false;
    // The flag alone is not enough: no page has registered for the message classes in this test,
    // so they are ignored. registeredPages() covers the other case.
    QTest::newRow("first message class") << unsigned(F_HAS_MESSAGESERVER) << int(FUNC_MESSAGE_BASE) << QVariant()
                                         << false;
    QTest::newRow("last message class") << unsigned(F_HAS_MESSAGESERVER) << int(FUNC_MESSAGE_LAST) << QVariant()
                                        << false;
    QTest::newRow("past the message classes") << 0u << int(FUNC_MESSAGE_LAST) + 1 << QVariant() << true;
}

void tst_Dispatcher::missingPagesIgnored()
{
    QFETCH(unsigned int, flags);
    QFETCH(int, func);
    QFETCH(QVariant, para);
    QFETCH(bool, recorded);
    // Replaces the window from init(), so pointers into the old window would be dangling from here
    // on.
    makeWindow(flags);
    m_window->execFunc(FUNC_KLINE, QVariantList{7, "AG"});
    QWidget* page = ui()->stack->currentWidget();
    m_window->execFunc(func, para);
    QCOMPARE(entries().size(), recorded ? 2 : 1);
    // The shown page may change in one row only, the web page with its flag set. In the others the
    // chart page from the step before has to stay in front.
    QCOMPARE(ui()->stack->currentWidget() == page, func != FUNC_INNER_WEB || !recorded);
    QVERIFY(!m_window->isExecuting());
}

void tst_Dispatcher::loginClearsHistory_data()
{
    QTest::addColumn<bool>("visitor");
    QTest::newRow("user: the trade panel shows") << false;
    QTest::newRow("visitor: the trade panel stays hidden") << true;
}

void tst_Dispatcher::loginClearsHistory()
{
    QFETCH(bool, visitor);
    m_window->execFunc(FUNC_KLINE, QVariantList{7, "AG"});
    m_window->execFunc(FUNC_MORE_MERP, QVariant());
    // Set after the window was built, so initAfterLogin() has to read the flag at the time of
    // login.
    m_market->config().setFlag(F_VISITOR, visitor);
    // Starts the panel in the opposite of the expected state: shown for a visitor, hidden for a
    // user. Either row then passes only if the login really changes it.
    ui()->trade_container->setVisible(visitor);
    m_window->initAfterLogin();
    // The old chart and commodity entries are gone and the quote table is the new bottom of the
    // history, so a step back cannot return to what was seen before login.
    QCOMPARE(entries(), (Entries{{FUNC_TREND, QVariant(0)}}));
    QCOMPARE(ui()->stack->currentWidget(), static_cast<QWidget*>(ui()->trend));
    QCOMPARE(ui()->trade_container->isHidden(), visitor);
}

void tst_Dispatcher::registeredPages_data()
{
    QTest::addColumn<int>("func");
    QTest::addColumn<QVariant>("para");
    QTest::addColumn<bool>("hasPage");
    QTest::newRow("class page") << int(FUNC_MERP_CLASS) << QVariant("AG") << true;
    QTest::newRow("first message class") << int(FUNC_MESSAGE_BASE) << QVariant() << true;
    QTest::newRow("last message class") << int(FUNC_MESSAGE_LAST) << QVariant(3) << true;
    QTest::newRow("a page that has nothing for the para") << int(FUNC_MERP_CLASS) << QVariant("AG") << false;
}

// A table entry holds three functions: whether there is a page for the para, how to bring it to
// the front, and what to run on it. When the first says no, the other two are skipped and the
// history is left alone.
void tst_Dispatcher::registeredPages()
{
    QFETCH(int, func);
    QFETCH(QVariant, para);
    QFETCH(bool, hasPage);
    // addWidget() makes the stack the owner, so the page is deleted together with the window.
    auto* page = new QWidget;
    ui()->stack->addWidget(page);
    Entries ran;
    const KelvoAnalystUi_FuncTable::Entry entry{
        [hasPage](int, const QVariant&) { return hasPage; },
        [this, page](int, const QVariant&) { ui()->stack->setCurrentWidget(page); },
        [&ran](int code, const QVariant& value) { ran << qMakePair(code, value); }};
    // The class page registers its code, the message page its range, once.
    m_window->funcTable()->add(FUNC_MERP_CLASS, entry);
    m_window->funcTable()->add(FUNC_MESSAGE_BASE, FUNC_MESSAGE_LAST, entry);
    m_window->execFunc(FUNC_KLINE, QVariantList{7, "AG"});
    m_window->execFunc(func, para);
    // The chart opened just before remains both the only entry and the page in front.
    if (!hasPage) {
        QVERIFY(ran.isEmpty());
        QCOMPARE(entries().size(), 1);
        QCOMPARE(ui()->stack->currentWidget(), static_cast<QWidget*>(ui()->main));
        return;
    }
    QCOMPARE(ran, (Entries{{func, para}}));
    QCOMPARE(ui()->stack->currentWidget(), page);
    QCOMPARE(entries().last(), qMakePair(func, para));

    // Back from a chart runs the registered page again.
    m_window->execFunc(FUNC_KLINE, QVariantList{7, "AU"});
    m_window->execFunc(FUNC_RETURN, 0);
    QCOMPARE(ran, (Entries{{func, para}, {func, para}}));
    QCOMPARE(ui()->stack->currentWidget(), page);
    // The registered entry holds a reference to the local list ran, so the window is destroyed
    // while that list still exists.
    m_window.reset();
}

void tst_Dispatcher::registeredChooser()
{
    // Scripts reach the window's chooser; one registered over the window's
    // own answers in its place.
    const QString choose = QStringLiteral("rawequal(_G['ctrl.meta'].__choosemerp(), datapool[7].merps[2])");
    int asked = 0;
    tMerp* answer = nullptr;
    // The answer is captured by reference, so assigning it later changes what the chooser returns
    // without registering again. A null answer must not fail the script; it simply compares as
    // false.
    m_window->setMerpChooser([&asked, &answer] {
        ++asked;
        return answer;
    });
    QCOMPARE(KelvoTest_Lua::valueText(L(), choose), QByteArray("false"));
    QCOMPARE(asked, 1);
    answer = m_market->au();
    QCOMPARE(KelvoTest_Lua::valueText(L(), choose), QByteArray("true"));
    QCOMPARE(asked, 2);
    m_window.reset();
    // With the window gone there is no current dispatcher. The script call still returns, and the
    // count staying at 2 shows that the old chooser was not reached.
    QVERIFY(!KelvoAnalyst_DispatcherUi::current());
    QCOMPARE(KelvoTest_Lua::valueText(L(), choose), QByteArray("false"));
    QCOMPARE(asked, 2);
}

// The expected text reads period, market, code. A K-line para without a period gets 11, and
// time-sharing uses 9 with the focused commodity or, when none is focused, the first one, AG.
void tst_Dispatcher::chartFunctions_data()
{
    QTest::addColumn<int>("func");
    QTest::addColumn<QVariant>("para");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QByteArray>("called");
    QTest::newRow("K-line of two entries: period 11")
        << int(FUNC_KLINE) << QVariant(QVariantList{7, "AU"}) << QString() << QByteArray("setOneGraphInfo 11 7 AU");
    QTest::newRow("K-line of a period") << int(FUNC_KLINE) << QVariant(QVariantList{7, "AU", 4}) << QString()
                                        << QByteArray("setOneGraphInfo 4 7 AU");
    QTest::newRow("time-sharing of the focused commodity")
        << int(FUNC_FENSHI) << QVariant(0) << "AU" << QByteArray("setOneGraphInfo 9 7 AU");
    QTest::newRow("time-sharing of the first commodity")
        << int(FUNC_FENSHI) << QVariant(0) << QString() << QByteArray("setOneGraphInfo 9 7 AG");
    QTest::newRow("commodities") << int(FUNC_MORE_MERP) << QVariant() << QString() << QByteArray("setMoreMerpInfo 0");
    QTest::newRow("periods") << int(FUNC_MORE_PERIOD) << QVariant(QVariantList{7, "AU"}) << QString()
                             << QByteArray("setMorePeriodInfo AU");
}

void tst_Dispatcher::chartFunctions()
{
    QFETCH(int, func);
    QFETCH(QVariant, para);
    QFETCH(QString, focus);
    QFETCH(QByteArray, called);
    // Without this selection the row tests the fallback to the first commodity.
    if (!focus.isEmpty())
        KelvoAnalyst_FocusMerpHelper::instance()->selectMerp(m_market->pool()->findMerp(7, focus));
    m_window->execFunc(func, para);
    QCOMPARE(calls(), called);
    QCOMPARE(ui()->stack->currentWidget(), static_cast<QWidget*>(ui()->main));
}

// A number sets the state and repeating it changes nothing. An empty text or a missing para flips
// whatever state the panel was in.
void tst_Dispatcher::tradePanel_data()
{
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<QVariant>("para");
    QTest::addColumn<bool>("shownAfter");
    QTest::newRow("empty text shows a hidden panel") << false << QVariant("") << true;
    QTest::newRow("empty text hides a shown panel") << true << QVariant("") << false;
    QTest::newRow("no para toggles") << true << QVariant() << false;
    QTest::newRow("0 hides") << true << QVariant(0) << false;
    QTest::newRow("0 keeps it hidden") << false << QVariant(0) << false;
    QTest::newRow("1 shows") << false << QVariant(1) << true;
    QTest::newRow("1 keeps it shown") << true << QVariant(1) << true;
}

void tst_Dispatcher::tradePanel()
{
    QFETCH(bool, shownBefore);
    QFETCH(QVariant, para);
    QFETCH(bool, shownAfter);
    ui()->trade_container->setVisible(shownBefore);
    m_window->execFunc(FUNC_TRADE_PANEL, para);
    // isHidden() reports the panel's own setting. isVisible() would be false in any case, because
    // the window itself is not shown in this test.
    QCOMPARE(!ui()->trade_container->isHidden(), shownAfter);
    QCOMPARE(m_window->tradePanelVisible(), shownAfter);
}

// A command of -1 stands for no command sent. An untradable market refuses with a box, whereas an
// empty pool does nothing at all, not even a message.
void tst_Dispatcher::trade_data()
{
    QTest::addColumn<int>("func");
    QTest::addColumn<bool>("tradable");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("emptyPool");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("texts");

    const QStringList refused{QStringLiteral("该商品不能交易")};
    QTest::newRow("untradable market") << int(FUNC_TRADE) << false << QString() << false << -1 << QString() << refused;
    QTest::newRow("untradable market, quick")
        << int(FUNC_QUICK_TRADE) << false << "AU" << false << -1 << QString() << refused;
    QTest::newRow("first commodity") << int(FUNC_TRADE) << true << QString() << false << int(CmdOpenTrade) << "AG"
                                     << QStringList();
    QTest::newRow("focused commodity") << int(FUNC_TRADE) << true << "AU" << false << int(CmdOpenTrade) << "AU"
                                       << QStringList();
    QTest::newRow("quick trade") << int(FUNC_QUICK_TRADE) << true << "AU" << false << int(CmdQuickTrade) << "AU"
                                 << QStringList();
    QTest::newRow("empty pool") << int(FUNC_TRADE) << true << QString() << true << -1 << QString() << QStringList();
}

void tst_Dispatcher::trade()
{
    QFETCH(int, func);
    QFETCH(bool, tradable);
    QFETCH(QString, focus);
    QFETCH(bool, emptyPool);
    QFETCH(int, command);
    QFETCH(QString, code);
    QFETCH(QStringList, texts);
    KelvoAnalyst_DataPool* pool = m_market->pool();
    // The switch belongs to the market, so setting it through AG also decides the rows that trade
    // AU.
    pool->marketOf(m_market->ag())->tradable = tradable ? 1 : 0;
    if (!focus.isEmpty())
        KelvoAnalyst_FocusMerpHelper::instance()->selectMerp(pool->findMerp(7, focus));
    if (emptyPool)
        pool->rebuildLuaDataPool();
    // Whatever the plug-in noted earlier is dropped, so the size below counts this one dispatch.
    fake().clearCommands();

    m_window->execFunc(func, QVariant());
    QCOMPARE(m_boxes->texts(), texts);
    const QList<KelvoTest_FakeTrade::Command> sent = fake().commands();
    QCOMPARE(sent.size(), command < 0 ? 0 : 1);
    if (command < 0)
        return;
    QCOMPARE(sent.at(0).cmd, command);
    const QVariantList list = sent.at(0).paras.toList();
    // The command carries the market, the chosen code and then one text list per commodity. AG and
    // AU both follow in pool order, whichever of them was chosen.
    QCOMPARE(list.size(), 4);
    QCOMPARE(list.at(0), QVariant(7));
    QCOMPARE(list.at(1), QVariant(code));
    QCOMPARE(list.at(2).toStringList(), (QStringList{"AG", "AG"}));
    QCOMPARE(list.at(3).toStringList(), (QStringList{"AU", "AU"}));
}

// While one dispatch runs, a second call is dropped, not queued. Both ways in are tried: from the
// plug-in's command and from a message box.
void tst_Dispatcher::callInsideDispatchDropped()
{
    // The market has to be tradable, otherwise the trade call ends in a box and the nested slot
    // never runs.
    m_market->pool()->marketOf(m_market->ag())->tradable = 1;
    NestedCaller nested(m_window.get());
    QVERIFY(connect(fake().root(), SIGNAL(commandReceived(int, QVariant)), &nested, SLOT(slot_Command(int, QVariant))));
    m_window->execFunc(FUNC_KLINE, QVariantList{7, "AG"});
    calls();
    m_window->execFunc(FUNC_TRADE, QVariant());
    QCOMPARE(fake().commands(CmdOpenTrade).size(), 1);
    QVERIFY(nested.sawBusy);
    // Had the nested call gone through, this would read "setCurrentPage 2", the history would hold
    // two entries and the quote table would be in front.
    QCOMPARE(calls(), QByteArray());
    QCOMPARE(entries().size(), 1);
    QCOMPARE(ui()->stack->currentWidget(), static_cast<QWidget*>(ui()->main));
    QVERIFY(!m_window->isExecuting());

    // A box inside a dispatch drops the call as well.
    m_market->pool()->marketOf(m_market->ag())->tradable = 0;
    // The market is untradable now, so the refusal box is what opens inside the dispatch, and this
    // callback calls back in from there.
    m_boxes->setOnShow([this](const KelvoTest_MessageBoxRecorder::Box&) { m_window->execFunc(FUNC_TREND, 1); });
    m_window->execFunc(FUNC_TRADE, QVariant());
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(calls(), QByteArray());
    QVERIFY(!m_window->isExecuting());
    // The same call works once the dispatch has ended, which shows that the busy state is released
    // and that the earlier silence came from the nesting alone.
    m_window->execFunc(FUNC_TREND, 1);
    QCOMPARE(calls(), QByteArray("setCurrentPage 2"));
}

// Of these addresses only the http and https ones may reach the launcher. Others, among them a
// bare path without a scheme, are ignored without an error.
void tst_Dispatcher::openUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("http") << "http://127.0.0.1/x" << true;
    QTest::newRow("https") << "https://127.0.0.1/x" << true;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("bare path") << "/etc/passwd" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_Dispatcher::openUrl()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    // Created before the call, so that it is in place to note the address when the window hands it
    // over.
    KelvoTest_LauncherRecorder launcher;
    m_window->execFunc(FUNC_OPEN_URL, address);
    QCOMPARE(launcher.urls, opened ? QList<QUrl>{QUrl(address)} : QList<QUrl>());
    QVERIFY(!m_window->isExecuting());
}

// An empty expected address means that the page was refused: nothing is loaded or recorded, and
// the quote table stays in front.
void tst_Dispatcher::innerWeb_data()
{
    QTest::addColumn<QVariant>("para");
    QTest::addColumn<QUrl>("loaded");
    QTest::newRow("an address") << QVariant("http://127.0.0.1:9/x") << QUrl("http://127.0.0.1:9/x");
    QTest::newRow("empty: the configured address") << QVariant("") << QUrl(kInnerWeb);
    QTest::newRow("no para: the configured address") << QVariant() << QUrl(kInnerWeb);
    QTest::newRow("local file") << QVariant("file:///etc/passwd") << QUrl();
}

void tst_Dispatcher::innerWeb()
{
    QFETCH(QVariant, para);
    QFETCH(QUrl, loaded);
    makeWindow(F_HAS_INNER_WEBURL);
    KelvoAnalystUi_WebView* view = m_window->webView();
    QVERIFY(view);
    m_window->execFunc(FUNC_TREND, 0);
    m_window->execFunc(FUNC_INNER_WEB, para);
    // requestedUrl() is the address asked for, so the check needs neither a running server nor a
    // finished load.
    QCOMPARE(view->page()->mainFrame()->requestedUrl(), loaded);
    QCOMPARE(ui()->stack->currentWidget(), loaded.isEmpty() ? static_cast<QWidget*>(ui()->trend) : view);
    QCOMPARE(entries().size(), loaded.isEmpty() ? 1 : 2);
    // Ends the pending load, so that no request is still under way when cleanup() destroys the
    // window.
    view->stop();
}

void tst_Dispatcher::webActions()
{
    // Without the build's web actions the codes only leave a debug line.
    m_window->execFunc(FUNC_SELFCONF_0, "a");
    // Constructing the object is all it takes to receive the actions, as nothing hands it to the
    // window. The "a" sent before it existed is lost and does not appear in the list.
    WebActions actions;
    m_window->execFunc(FUNC_SELFCONF_0, "u=%1");
    m_window->execFunc(FUNC_SELFCONF_1, "b");
    m_window->execFunc(FUNC_SELFCONF_2, "c");
    QCOMPARE(actions.calls, (QStringList{"11 u=%1", "12 b", "16 c"}));
}

// The password action opens no dialog of the window's own; it sends one account page command with
// an empty list as para. An invalid QVariant would not compare equal to that list.
void tst_Dispatcher::passwordGoesToThePlugin()
{
    m_window->modPwdAction()->trigger();
    const QList<KelvoTest_FakeTrade::Command> sent = fake().commands();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).cmd, int(CmdAccountPage));
    QCOMPARE(sent.at(0).paras, QVariant(QVariantList()));
}

void tst_Dispatcher::windowButtons()
{
    m_window->resize(800, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Answers the exit question with Cancel, so the close button has to leave the window open for
    // the remaining steps.
    m_boxes->setDefaultAnswer(false);

    ui()->btn_max->click();
    // The window system may apply a new state only after the click has returned, so these checks
    // are retried while events are processed.
    QTRY_VERIFY(m_window->isMaximized());
    ui()->btn_max->click();
    QTRY_VERIFY(!m_window->isMaximized());
    ui()->btn_close->click();
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("是否确定退出？")});
    QVERIFY(m_window->isVisible());
    ui()->btn_min->click();
    QTRY_VERIFY(m_window->isMinimized());
    QVERIFY(entries().isEmpty());
}

// A button carries its function in the properties func and para. A func that is missing or does
// not convert to a number makes the click do nothing, even when a para is present.
void tst_Dispatcher::functionButtons_data()
{
    QTest::addColumn<QVariant>("func");
    QTest::addColumn<QVariant>("para");
    QTest::addColumn<QByteArray>("called");
    QTest::addColumn<int>("recorded");
    QTest::newRow("func with para") << QVariant(int(FUNC_KLINE)) << QVariant(QVariantList{7, "AU", 4})
                                    << QByteArray("setOneGraphInfo 4 7 AU") << 1;
    // Recorded although no page is given, because the history is still empty. The page number is
    // left alone, so the script notes nothing.
    QTest::newRow("func without para") << QVariant(int(FUNC_TREND)) << QVariant() << QByteArray() << 1;
    QTest::newRow("neither func nor right") << QVariant() << QVariant(QVariantList{7, "AU", 4}) << QByteArray() << 0;
    QTest::newRow("func that is no number") << QVariant("x") << QVariant(1) << QByteArray() << 0;
}

void tst_Dispatcher::functionButtons()
{
    QFETCH(QVariant, func);
    QFETCH(QVariant, para);
    QFETCH(QByteArray, called);
    QFETCH(int, recorded);
    // The title bar owns the button, so it goes away with the window.
    auto* button = new QPushButton(ui()->title);
    if (func.isValid())
        button->setProperty("func", func);
    // Left unset when the row has none, so the window sees a missing property as an invalid
    // QVariant, which is also what the history entry must contain.
    if (para.isValid())
        button->setProperty("para", para);
    // The clicked signal does not pass the button along, so the slot can find the properties only
    // through its sender. Calling the slot directly would not test the same path.
    connect(button, &QPushButton::clicked, m_window.get(), &KelvoAnalystUi_MainWindow::slot_BtnClicked);
    button->click();
    QCOMPARE(calls(), called);
    QCOMPARE(entries().size(), recorded);
    if (recorded)
        QCOMPARE(entries().at(0), qMakePair(func.toInt(), para));
}

// F5 depends on the page in front: it opens a time-sharing chart from the quote table, switches
// the chart type on the chart page and does nothing on the web page. Escape is a step back.
void tst_Dispatcher::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("emptyPool");
    QTest::addColumn<QByteArray>("called");
    QTest::addColumn<QString>("pageAfter");
    QTest::newRow("F5 on the quote table: first commodity")
        << int(Qt::Key_F5) << "trend" << false << QByteArray("setOneGraphInfo 9 7 AG") << "main";
    QTest::newRow("F5 on the quote table, nothing to show")
        << int(Qt::Key_F5) << "trend" << true << QByteArray() << "trend";
    QTest::newRow("F5 on the chart page switches")
        << int(Qt::Key_F5) << "main" << false << QByteArray("changeKlineOrFenshi") << "main";
    QTest::newRow("F5 on the web page") << int(Qt::Key_F5) << "webview" << false << QByteArray() << "webview";
    QTest::newRow("Escape goes back") << int(Qt::Key_Escape) << "main" << false << QByteArray("setCurrentPage 1")
                                      << "trend";
}

void tst_Dispatcher::keys()
{
    QFETCH(int, key);
    QFETCH(QString, page);
    QFETCH(bool, emptyPool);
    QFETCH(QByteArray, called);
    QFETCH(QString, pageAfter);
    makeWindow(F_HAS_INNER_WEBURL);
    m_window->execFunc(FUNC_TREND, 0);
    // Two entries are needed for the Escape row: it drops this chart and runs the quote table
    // again, which notes "setCurrentPage 1".
    m_window->execFunc(FUNC_KLINE, QVariantList{7, "AG", 6});
    calls();
    if (emptyPool)
        m_market->pool()->rebuildLuaDataPool();
    // Pages are found by object name and brought up directly, so the history keeps its two entries
    // whatever page the row starts from.
    ui()->stack->setCurrentWidget(m_window->findChild<QWidget*>(page));
    m_window->resize(800, 600);
    m_window->show();
    m_window->activateWindow();
    // Key handling depends on the active window, so the key is sent only once the window system
    // has activated this one.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Sent to the page, not to the window, as it would be for a user working in that page. The
    // window has to get hold of it from there.
    QTest::keyClick(ui()->stack->currentWidget(), Qt::Key(key));
    QCOMPARE(calls(), called);
    QCOMPARE(ui()->stack->currentWidget()->objectName(), pageAfter);
}

int main(int argc, char* argv[])
{
    // Built before the call that receives argc and argv, so the test object must not create
    // widgets in its constructor; they first come into being in init().
    tst_Dispatcher test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_Dispatcher.moc"
