/*
 * Drives the two page windows from C++ and watches what arrives in the Lua objects that serve as
 * their content. Creating a window calls TrendWindow.new or MainWindow.new, which the script here
 * replaces with classes whose methods write their arguments to a log. A test usually reads the log
 * once to discard what construction wrote, makes its call, and compares what is new. Results going
 * the other way, the chart mode, and the order of close and end hooks on destruction are checked
 * the same way. Each row gets a new data folder and script environment, so the globals it changes
 * do not carry over.
 */
#include "GbkCodec.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystLua_MoreMerpConfig.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_WaitFor.h"
#include "WidgetScript.h"
#include "tLoginMarket.h"

#include <QApplication>
#include <QFile>

// The quote-table page and the chart page: what reaches their scripts, the
// chart mode, and the content's life.
class tst_ScriptPages : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row, not just once per test function, so a row may freely replace
    // globals such as TrendWindow.
    void init();
    void cleanup();

    void setCurrentPageCountsFromOne_data();
    void setCurrentPageCountsFromOne();
    void currentPage_data();
    void currentPage();
    void pagesWithoutContentCallNothing();
    void marketsAndSelfSelectReachTheScript();
    void setMoreMerpInfoLayout_data();
    void setMoreMerpInfoLayout();
    void setMoreMerpInfoLoadsTheFileAtFirst();
    void setOneGraphInfo_data();
    void setOneGraphInfo();
    void setMorePeriodInfo_data();
    void setMorePeriodInfo();
    void modeFollowsWithoutMethods();
    void closedContentLeavesThePageEmpty();
    void contentNeverShowsAsAWindow();
    void destructorClosesThenEnds();
    void endWithTheWindowHoldingThePage_data();
    void endWithTheWindowHoldingThePage();

private:
    // Market 3 with C5 and C6 in the data pool.
    void fillPool();
    // Writes the codes, in order and as entries of market 3, to the file the multi-commodity view
    // is loaded from.
    void store(const QStringList& codes);

    std::unique_ptr<KelvoTest_DataHome> m_home;
    std::unique_ptr<WidgetScript> m_script;
};

namespace {

// The variadic methods log select('#', ...) first, so "one 3 9 3 C5" means three arguments: 9, 3
// and C5. The count also exposes trailing nils. The constructors keep their object in the globals
// trend and chart, so later script code can call it directly, and Bare adds no methods, for
// content that lacks the page's hooks.
const char* const kPages = R"lua(
Page = class(Widget)
function Page:setCurrentPage(n) note('setCurrentPage', n) end
function Page:currentPage() return pageResult end
function Page:setMarketsInfo() note('setMarketsInfo') end
function Page:refreshSelfSelect() note('refreshSelfSelect') end
function Page:onClose() note('onClose') end
function Page:onEnd() note('onEnd') end
function Page:setMoreMerpInfo(n, layout, merps)
  local codes = {}
  for i, merp in ipairs(merps) do codes[i] = merp:__code() end
  note('more', n, layout, #merps, table.concat(codes, ','))
end
function Page:setOneGraphInfo(...) note('one', select('#', ...), ...) end
function Page:setMorePeriodInfo(...) note('period', select('#', ...), ...) end
function Page:changeKlineOrFenshi() note('switch') end
Bare = class(Widget)
TrendWindow = {new = function() trend = make(Page) return trend end}
MainWindow = {new = function() chart = make(Page) return chart end}
)lua";

} // namespace

void tst_ScriptPages::init()
{
    m_home.reset(new KelvoTest_DataHome);
    QVERIFY(m_home->isValid());
    m_script.reset(new WidgetScript);
    QVERIFY(m_script->isReady());
    QCOMPARE(m_script->run(kPages), QByteArray());
    // Comes last, when the script environment is ready and the page classes have loaded without
    // error.
    KelvoAnalyst_DataPool::instance()->rebuildLuaDataPool();
}

void tst_ScriptPages::cleanup()
{
    // Reverse order of init: the script environment goes while its data folder still exists.
    m_script.reset();
    m_home.reset();
}

void tst_ScriptPages::fillPool()
{
    tLoginMarket market;
    market.id = QStringLiteral("3");
    market.name = QStringLiteral("market");
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    const int marketHandle = pool->addMarket(market);
    // C5 is added before C6, which is why the rows that fall back to the first commodity of the
    // pool expect C5.
    for (int index : {5, 6}) {
        tLoginMerp merp;
        merp.code = QStringLiteral("C%1").arg(index);
        merp.name = merp.code;
        merp.index = index;
        // A failing check returns from this helper alone; the calling test is marked as failed but
        // carries on.
        QVERIFY(pool->addMerp(marketHandle, merp) > 0);
    }
}

void tst_ScriptPages::store(const QStringList& codes)
{
    QVector<KelvoAnalystLua_MoreMerpConfig::Entry> list;
    for (const QString& code : codes)
        list.append({3, code});
    // The file object closes at the end of this function, so the bytes are on disk before the
    // caller has them loaded.
    QFile file(m_home->dirBase() + "moremerp.data");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(KelvoAnalystLua_MoreMerpConfig::encode(list));
}

void tst_ScriptPages::setCurrentPageCountsFromOne_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("logged");
    // Pages count from 0 in C++ and from 1 in the script, so 0 arrives as 1 and 3 as 4. A negative
    // page is passed on unshifted: -1 stays -1 and does not become 0.
    QTest::newRow("first") << 0 << QByteArray("setCurrentPage 1");
    QTest::newRow("fourth") << 3 << QByteArray("setCurrentPage 4");
    QTest::newRow("negative") << -1 << QByteArray("setCurrentPage -1");
}

void tst_ScriptPages::setCurrentPageCountsFromOne()
{
    QFETCH(int, page);
    QFETCH(QByteArray, logged);
    KelvoAnalystUi_TrendWindow window;
    QCOMPARE(KelvoAnalystUi_TrendWindow::instance(), &window);
    // Reading the log also empties it; this drops whatever construction wrote.
    m_script->logged();
    window.setCurrentPage(page);
    QCOMPARE(m_script->logged(), logged);
}

void tst_ScriptPages::currentPage_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("page");
    QTest::newRow("third") << "3" << 2;
    QTest::newRow("first") << "1" << 0;
    // A fraction is refused, not truncated: 2.5 gives -1, the same answer as text or nil, and not
    // page 1.
    QTest::newRow("fraction") << "2.5" << -1;
    QTest::newRow("text") << "'x'" << -1;
    QTest::newRow("nothing") << "nil" << -1;
}

void tst_ScriptPages::currentPage()
{
    QFETCH(QString, result);
    QFETCH(int, page);
    KelvoAnalystUi_TrendWindow window;
    // Page:currentPage reads this global when it is called, so setting it after the window exists
    // is early enough.
    QCOMPARE(m_script->run("pageResult = " + result), QByteArray());
    // The stack height must be the same after the call, also for the rows whose result is refused;
    // a value left behind would pile up with each query.
    const int top = lua_gettop(m_script->L());
    QCOMPARE(window.currentPage(), page);
    QCOMPARE(lua_gettop(m_script->L()), top);
}

void tst_ScriptPages::pagesWithoutContentCallNothing()
{
    // Two ways to have no content: a constructor that returns something other than a widget, and a
    // missing constructor table. Calls on such pages must do nothing, and the queries answer -1.
    QCOMPARE(m_script->run("TrendWindow = {new = function() return 5 end}\nMainWindow = nil"), QByteArray());
    KelvoAnalystUi_TrendWindow trend;
    KelvoAnalystLua_GraphWindow chart;
    QVERIFY(!trend.luaObject());
    QVERIFY(!chart.luaObject());
    QCOMPARE(trend.currentPage(), -1);
    trend.setCurrentPage(0);
    chart.changeKlineOrFenshi();
    QCOMPARE(chart.chartMode(), -1);
    QCOMPARE(m_script->logged(), QByteArray());
}

void tst_ScriptPages::marketsAndSelfSelectReachTheScript()
{
    fillPool();
    KelvoAnalystUi_TrendWindow window;
    m_script->logged();
    window.setMarketsInfo();
    QCOMPARE(m_script->logged(), QByteArray("setMarketsInfo"));
    lua_State* L = m_script->L();
    // The commodity's handle is its index in the Lua registry. lua_rawgeti pushes the object and
    // lua_setglobal pops it again, leaving the stack as it was.
    lua_rawgeti(L, LUA_REGISTRYINDEX, KelvoAnalyst_DataPool::instance()->findMerp(3, "C5")->handle);
    lua_setglobal(L, "five");
    // The script changes the self-select flag on a commodity, not on the page, and the page's
    // content must still be told.
    QCOMPARE(m_script->run("five:__setselfselect(true)"), QByteArray());
    QCOMPARE(m_script->logged(), QByteArray("refreshSelfSelect"));
}

void tst_ScriptPages::setMoreMerpInfoLayout_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("layout");
    QTest::newRow("sixteen") << 16 << 16;
    QTest::newRow("nine") << 9 << 9;
    // The layout is a grid size and need not equal the number of entries. Five entries still use
    // the grid of four, yet the five commodities are passed on: "more 0 4 5 C5,C6,C5,C6,C5".
    QTest::newRow("five") << 5 << 4;
    QTest::newRow("four") << 4 << 4;
}

void tst_ScriptPages::setMoreMerpInfoLayout()
{
    QFETCH(int, stored);
    QFETCH(int, layout);
    fillPool();
    QStringList codes;
    for (int i = 0; i < stored; ++i)
        codes << (i % 2 ? "C6" : "C5");
    store(codes);
    // Loaded by hand before the window is asked, so the layout reflects the full entry count from
    // the first call.
    KelvoAnalystLua_MoreMerpConfig::instance()->load();
    KelvoAnalystLua_GraphWindow window;
    m_script->logged();
    window.setMoreMerpInfo(0);
    QCOMPARE(window.chartMode(), 1);
    QCOMPARE(m_script->logged(),
             QStringLiteral("more 0 %1 %2 %3").arg(layout).arg(stored).arg(codes.join(',')).toUtf8());
}

void tst_ScriptPages::setMoreMerpInfoLoadsTheFileAtFirst()
{
    fillPool();
    // Nine entries, of which GONE is not in the pool. It is left out of the commodities, so the
    // script receives eight.
    store({"C6", "GONE", "C5", "C6", "C5", "C6", "C5", "C6", "C5"});
    KelvoAnalystLua_GraphWindow window;
    // Precondition for the rest: nothing has loaded the file yet, and building the window does not
    // do it either.
    QCOMPARE(KelvoAnalystLua_MoreMerpConfig::instance()->count(), 0);
    m_script->logged();
    window.setMoreMerpInfo(0);
    // This first call does load the file, as the eight commodities show, but the layout is still
    // 4. The second call reports 9, counting GONE although it is not among the commodities.
    QCOMPARE(m_script->logged(), QByteArray("more 0 4 8 C6,C5,C6,C5,C6,C5,C6,C5"));
    // Now the store holds nine entries.
    window.setMoreMerpInfo(0);
    QCOMPARE(m_script->logged(), QByteArray("more 0 9 8 C6,C5,C6,C5,C6,C5,C6,C5"));
}

void tst_ScriptPages::setOneGraphInfo_data()
{
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("period");
    QTest::addColumn<QVariantList>("list");
    QTest::addColumn<QByteArray>("logged");
    // With an empty list and an empty pool there is no commodity to name, so the period is the
    // sole argument.
    QTest::newRow("nothing known") << false << 9 << QVariantList() << QByteArray("one 1 9");
    QTest::newRow("first of pool") << true << 9 << QVariantList() << QByteArray("one 3 9 3 C5");
    QTest::newRow("named") << true << 6 << QVariantList{3, "C6"} << QByteArray("one 3 6 3 C6");
    // A market without a code is completed like an empty list: C5, the first commodity, is used.
    QTest::newRow("one entry") << true << 11 << QVariantList{3} << QByteArray("one 3 11 3 C5");
    // The pool is empty here, so a list with both market and code goes through without being found
    // in it. The code reaches Lua as GBK bytes, so the expected text is converted to match.
    QTest::newRow("gbk code") << false << 2 << QVariantList{1, QString::fromUtf8("白银")}
                              << GbkCodec::fromUnicode(QString::fromUtf8("one 3 2 1 白银"));
}

void tst_ScriptPages::setOneGraphInfo()
{
    QFETCH(bool, filled);
    QFETCH(int, period);
    QFETCH(QVariantList, list);
    QFETCH(QByteArray, logged);
    if (filled)
        fillPool();
    KelvoAnalystLua_GraphWindow window;
    QCOMPARE(window.chartMode(), -1);
    m_script->logged();
    window.setOneGraphInfo(period, list);
    QCOMPARE(window.chartMode(), 0);
    QCOMPARE(m_script->logged(), logged);
}

void tst_ScriptPages::setMorePeriodInfo_data()
{
    QTest::addColumn<QVariantList>("list");
    QTest::addColumn<QByteArray>("logged");
    QTest::newRow("empty") << QVariantList() << QByteArray("period 0");
    // A market without a code counts as nothing: the method is still called, but with no
    // arguments. From two entries on, the list is passed as it is.
    QTest::newRow("market only") << QVariantList{3} << QByteArray("period 0");
    QTest::newRow("market and code") << QVariantList{3, "C5"} << QByteArray("period 2 3 C5");
    QTest::newRow("with period") << QVariantList{3, "C5", 6} << QByteArray("period 3 3 C5 6");
}

void tst_ScriptPages::setMorePeriodInfo()
{
    QFETCH(QVariantList, list);
    QFETCH(QByteArray, logged);
    KelvoAnalystLua_GraphWindow window;
    m_script->logged();
    window.setMorePeriodInfo(list);
    QCOMPARE(window.chartMode(), 2);
    QCOMPARE(m_script->logged(), logged);
}

void tst_ScriptPages::modeFollowsWithoutMethods()
{
    // Content that has none of the page's methods. The mode is kept on the C++ side, so it must
    // follow each set call even when the script has nothing to run; changeKlineOrFenshi leaves it
    // at 2.
    QCOMPARE(m_script->run("MainWindow = {new = function() return make(Bare) end}"), QByteArray());
    KelvoAnalystLua_GraphWindow window;
    QVERIFY(window.luaObject());
    window.setMoreMerpInfo(0);
    QCOMPARE(window.chartMode(), 1);
    window.setMorePeriodInfo({3, "C5"});
    QCOMPARE(window.chartMode(), 2);
    window.changeKlineOrFenshi();
    QCOMPARE(window.chartMode(), 2);
    window.setOneGraphInfo(9, {});
    QCOMPARE(window.chartMode(), 0);
}

void tst_ScriptPages::closedContentLeavesThePageEmpty()
{
    KelvoAnalystUi_TrendWindow window;
    QVERIFY(window.luaObject());
    QWidget* content = window.luaWidget("TrendWindow.new");
    QVERIFY(content);
    QCOMPARE(content->parentWidget(), &window);
    QCOMPARE(content->size(), QSize(800, 600));
    // Closing and ending are separate steps: __close runs onClose, and onEnd follows when the
    // widget is deleted.
    QCOMPARE(m_script->run("trend:__close()"), QByteArray());
    QCOMPARE(m_script->logged(), QByteArray("onClose"));
    // Deleted directly, behind the page's back. The page must notice, or its later calls would use
    // a widget that no longer exists.
    delete content;
    QCOMPARE(m_script->logged(), QByteArray("onEnd"));
    QVERIFY(!window.luaObject());
    QVERIFY(!window.luaWidget("TrendWindow.new"));
    window.setCurrentPage(1);
    QCOMPARE(window.currentPage(), -1);
    QCOMPARE(m_script->logged(), QByteArray());
}

namespace {

// Records each widget shown while it is a window of its own.
class WindowShows : public QObject
{
public:
    // A filter on the application object sees the events of the widgets in this thread before they
    // do. QObject removes it on destruction.
    WindowShows() { qApp->installEventFilter(this); }
    QList<QObject*> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Whether the widget is a window is asked at the moment of the event, so content already
        // placed under its page is not recorded.
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            shown.append(watched);
        // False lets the event go on to the widget; the filter just watches.
        return false;
    }
};

} // namespace

void tst_ScriptPages::contentNeverShowsAsAWindow()
{
    // Besides the content, the constructor makes a window that stays one,
    // and one it hides again at once.
    QCOMPARE(m_script->run("TrendWindow = {new = function()\n"
                           "  own = make(Bare) own:__setobjectname('own')\n"
                           "  gone = make(Bare) gone:__setobjectname('gone') gone:__hide()\n"
                           "  trend = make(Page) trend:__setobjectname('content')\n"
                           "  return trend end}"),
             QByteArray());
    // Must exist before the page, because the content is created inside the page's constructor.
    WindowShows shows;
    KelvoAnalystUi_TrendWindow window;
    QWidget* content = window.luaWidget("TrendWindow.new");
    QVERIFY(content);
    QCOMPARE(content->parentWidget(), &window);
    QVERIFY(!shows.shown.contains(content));
    // The page itself is not shown yet, so isVisible() would be false; isVisibleTo asks whether
    // the content would appear along with it.
    QVERIFY(content->isVisibleTo(&window));
    window.show();
    QVERIFY(content->isVisible());

    // Neither widget is reachable from C++ through the page, so they are found among the top-level
    // widgets by the object names the script gave them.
    QWidget* own = nullptr;
    QWidget* gone = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("own"))
            own = top;
        else if (top->objectName() == QLatin1String("gone"))
            gone = top;
    }
    QVERIFY(own && gone);
    QVERIFY(own->isVisible());
    QVERIFY(shows.shown.contains(own));
    QVERIFY(!gone->isVisible());
    QVERIFY(!shows.shown.contains(gone));
    // Both are windows outside the page, so the page's destruction would not take them along.
    QCOMPARE(m_script->run("own:__close() gone:__close()"), QByteArray());
}

void tst_ScriptPages::destructorClosesThenEnds()
{
    {
        KelvoAnalystLua_GraphWindow window;
        QVERIFY(window.luaObject());
        QCOMPARE(KelvoAnalystLua_GraphWindow::instance(), &window);
        // Empties the log just before the scope ends, so what is compared below comes from the
        // destructor.
        m_script->logged();
    }
    QVERIFY(!KelvoAnalystLua_GraphWindow::instance());
    QCOMPARE(m_script->logged(), QByteArray("onClose;onEnd"));
}

void tst_ScriptPages::endWithTheWindowHoldingThePage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("log");

    // At the program's end the page goes with the main window.
    QTest::newRow("the content closes, then ends") << QString() << QByteArray("onClose;onEnd");
    // A widget under the content is hidden as the window goes: its last
    // hide must not make a child under it.
    QTest::newRow("a last hide under the dying window makes nothing")
        << "Inner = class(Widget)\n"
           "function Inner:onHide() note('hide') made = make(Label, self) end\n"
           "function Inner:onEnd() note('inner end') end\n"
           "TrendWindow = {new = function() trend = make(Page) inner = make(Inner, trend) return trend end}"
        << QByteArray("onClose;onEnd;inner end");
}

void tst_ScriptPages::endWithTheWindowHoldingThePage()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, log);

    QCOMPARE(m_script->run(code), QByteArray());
    // Both are on the heap, as the page belongs to its parent: deleting the window deletes the
    // page as a child.
    auto* window = new QWidget;
    auto* page = new KelvoAnalystUi_TrendWindow(window);
    QVERIFY(page->luaObject());
    window->show();
    // The window has to be really on screen, or there would be no hide to provoke when it is
    // deleted.
    QVERIFY(QTest::qWaitForWindowExposed(window, kKelvoTestPatienceMs));
    m_script->logged();
    delete window;
    QCOMPARE(m_script->logged(), log);
    // Inner's onHide would set this global. The expected log has no "hide" either, so the hook
    // must not run at all while the window goes.
    QCOMPARE(m_script->value("made == nil"), QByteArray("true"));
}

QTEST_MAIN(tst_ScriptPages)
#include "tst_ScriptPages.moc"
