#include "GbkCodec.h"
#include "ITradeInf.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoTest_DispatcherDouble.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_StderrCapture.h"
#include "KelvoTest_TradeDouble.h"
#include "tLoginMarket.h"
#include "tMerp.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

// The demonstration script folder installed beside the program, with the
// built-in script's adjustments over it, and its two pages.
class tst_DemoScripts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void marketTableOfIdOneShowsTheLatestPrice();
    void quickTradeHeadsBothMenus_data();
    void quickTradeHeadsBothMenus();
    void chartMenuChoosesACommodity_data();
    void chartMenuChoosesACommodity();
    void quotePageListsTheMarket();
    void chartPageSwitchesBetweenKLineAndTimeSharing();
    void chartPageOfEveryPeriodKeepsNoStrayCharts();
    void quotePageUnderAQuoteFlood();

private:
    lua_State* L() const { return KelvoAnalystLua_ScriptHost::instance()->interpreter(); }
    QByteArray value(const QString& expression) const { return KelvoTest_Lua::valueText(L(), expression); }
    // Sets the global `name` to the content table of a page.
    void exposeContent(const KelvoAnalystUi_LuaWidget& page, const char* name);

    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    KelvoTest_DispatcherDouble m_ui;
    KelvoTest_TradeDouble m_trade;
};

void tst_DemoScripts::initTestCase()
{
    m_market.reset(new KelvoTest_MarketFixture);
    KelvoAnalyst_DispatcherUi::setCurrent(&m_ui);
}

void tst_DemoScripts::cleanupTestCase()
{
    KelvoAnalyst_DispatcherUi::setCurrent(nullptr);
    m_market.reset();
}

void tst_DemoScripts::init()
{
    m_ui = KelvoTest_DispatcherDouble();
    m_ui.trade = &m_trade;
    m_trade.commands.clear();
    QVERIFY(m_market->rebuild());
    QCOMPARE(KelvoTest_Lua::run(L(), "ag = datapool[7].merps[1]"), QByteArray());
}

void tst_DemoScripts::exposeContent(const KelvoAnalystUi_LuaWidget& page, const char* name)
{
    QVERIFY(page.luaObject());
    lua_rawgeti(L(), LUA_REGISTRYINDEX, page.luaObject()->luaRef());
    lua_setglobal(L(), name);
}

void tst_DemoScripts::marketTableOfIdOneShowsTheLatestPrice()
{
    const QString names = "(function(t) local n = {} for i, c in ipairs(t.columns) do n[i] = c.name end "
                          "return table.concat(n, ',') end)(TrendMarket.new(function() return {} end, %1, 'm'))";
    QCOMPARE(value(names.arg(1)), GbkCodec::fromUnicode(QString::fromUtf8("代码,名称,最新价,更新")));
    QCOMPARE(value(names.arg(2)), GbkCodec::fromUnicode(QString::fromUtf8("代码,名称,现价,昨收,更新")));
}

void tst_DemoScripts::quickTradeHeadsBothMenus_data()
{
    QTest::addColumn<QString>("make");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("rows");
    QTest::newRow("chart") << "setmetatable({info = {merp = ag}}, GraphWidget)"
                           << "processContextMenu" << 500 << 4;
    QTest::newRow("quote row") << "TrendGraphLine.new(ag)"
                               << "proContextMenu" << 9 << 3;
}

void tst_DemoScripts::quickTradeHeadsBothMenus()
{
    QFETCH(QString, make);
    QFETCH(QString, choose);
    QFETCH(int, id);
    QFETCH(int, rows);
    m_market->config().flags |= F_HAS_TRADE0;
    QCOMPARE(KelvoTest_Lua::run(L(),
                                "menu = {0, '', {}}\n"
                                "function menu:addaction(text, id) table.insert(self[3], {text, id}) end\n"
                                "item = "
                                    + make + "\nitem:genContextMenu(nil, menu)"),
             QByteArray());
    QCOMPARE(value("menu[3][1][1] .. '|' .. menu[3][1][2] .. '|' .. #menu[3]"),
             GbkCodec::fromUnicode(QString::fromUtf8(" 快速交易|%1|%2").arg(id).arg(rows)));
    QVERIFY(m_trade.commands.isEmpty());
    QCOMPARE(KelvoTest_Lua::run(L(), QStringLiteral("item:%1(%2)").arg(choose).arg(id)), QByteArray());
    QCOMPARE(m_trade.commands.size(), 1);
    QCOMPARE(m_trade.commands.at(0).cmd, int(CmdQuickTrade));
}

void tst_DemoScripts::chartMenuChoosesACommodity_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("a commodity chosen takes the chart") << true;
    QTest::newRow("nothing chosen leaves it") << false;
}

void tst_DemoScripts::chartMenuChoosesACommodity()
{
    QFETCH(bool, chosen);
    m_ui.chosen = chosen ? m_market->au() : nullptr;
    QCOMPARE(KelvoTest_Lua::run(L(),
                                "menu = {0, '', {}}\n"
                                "function menu:addaction(text, id) table.insert(self[3], {text, id}) end\n"
                                "chart = setmetatable({info = {merp = ag}, period = kelvo.day}, GraphWidget)\n"
                                "chart:genContextMenu(nil, menu)\n"
                                "function chart:setMerp(merp, period) self.info.merp = merp; self.period = period end"),
             QByteArray());
    QCOMPARE(value("menu[3][#menu[3]][1] .. '|' .. menu[3][#menu[3]][2]"),
             GbkCodec::fromUnicode(QString::fromUtf8("选择商品...|3")));
    QCOMPARE(KelvoTest_Lua::run(L(), "chart:processContextMenu(3)"), QByteArray());
    QCOMPARE(m_ui.choosings, 1);
    QCOMPARE(value("chart.info.merp:__code() .. ' ' .. chart.period"),
             QByteArray(chosen ? "AU " : "AG ") + QByteArray::number(6));
}

void tst_DemoScripts::quotePageListsTheMarket()
{
    KelvoTest_StderrCapture capture;
    {
        KelvoAnalystUi_TrendWindow page;
        exposeContent(page, "trend");
        page.setMarketsInfo();
        QCOMPARE(page.currentPage(), 0);
        // One table per market, then the self-select table.
        QCOMPARE(value("#trend.tables"), QByteArray("2"));
        QCOMPARE(value("#trend.tables[1]:merps()"), QByteArray("2"));
        page.resize(800, 600);
        page.grab();
        QCOMPARE(value("#trend.shown"), QByteArray("2"));
        page.setCurrentPage(1);
        QCOMPARE(page.currentPage(), 1);
        page.setCurrentPage(5);
        QCOMPARE(page.currentPage(), 1);
    }
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::chartPageSwitchesBetweenKLineAndTimeSharing()
{
    KelvoTest_StderrCapture capture;
    {
        KelvoAnalystLua_GraphWindow page;
        exposeContent(page, "chart");
        page.setOneGraphInfo(6, {7, "AG"});
        QCOMPARE(page.chartMode(), 0);
        QCOMPARE(value("chart.charts[1].info.merp:__code() .. chart.charts[1].period"), QByteArray("AG6"));
        page.changeKlineOrFenshi();
        QCOMPARE(value("chart.charts[1].period"), QByteArray("9"));
        page.changeKlineOrFenshi();
        QCOMPARE(value("chart.charts[1].period"), QByteArray("6"));
        // A period outside 0-9 keeps the current one.
        page.setOneGraphInfo(11, {7, "AU"});
        QCOMPARE(value("chart.charts[1].info.merp:__code() .. chart.charts[1].period"), QByteArray("AU6"));
        page.resize(800, 600);
        page.grab();
    }
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::chartPageOfEveryPeriodKeepsNoStrayCharts()
{
    KelvoTest_StderrCapture capture;
    {
        KelvoAnalystLua_GraphWindow page;
        exposeContent(page, "chart");
        int widgets = -1;
        for (const char* code : {"AG", "AU", "AG"}) {
            page.setMorePeriodInfo({7, code, 6});
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(value("#chart.charts"), QByteArray("9"));
            QCOMPARE(value("chart.charts[1].period .. chart.charts[9].period"), QByteArray("08"));
            QCOMPARE(value("chart.charts[9].info.merp:__code()"), QByteArray(code));
            // Each time the page holds as many widgets as the time before.
            const int now = page.findChildren<QWidget*>().size();
            if (widgets >= 0)
                QCOMPARE(now, widgets);
            widgets = now;
        }
    }
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::quotePageUnderAQuoteFlood()
{
    // 10,000 quotes a second over 50 commodities for 10 s; the page's
    // script timer runs every 500 ms.
    constexpr int kCommodities = 50;
    constexpr int kPerTick = 100;
    constexpr int kTicks = 1000;
    constexpr int kTimerMs = 500;
    KelvoAnalyst_DataPool* pool = m_market->pool();
    tLoginMarket market;
    market.id = QStringLiteral("8");
    market.name = QStringLiteral("flood");
    const int marketHandle = pool->addMarket(market);
    QVector<tMerp*> merps;
    for (int i = 0; i < kCommodities; ++i) {
        tLoginMerp merp;
        merp.code = QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0'));
        merp.name = merp.code;
        merp.index = 100 + i;
        const int handle = pool->addMerp(marketHandle, merp);
        QVERIFY(handle > 0);
        merps << pool->merpFromHandle(handle);
    }
    KelvoAnalystUi_TrendWindow page;
    exposeContent(page, "trend");
    page.setMarketsInfo();
    // The flood market is the second table.
    page.setCurrentPage(1);
    QCOMPARE(KelvoTest_Lua::run(L(),
                                "paints = 0\n"
                                "local paint = getmetatable(trend).onPaint\n"
                                "trend.onPaint = function(self, painter)\n"
                                "  paints = paints + 1\n"
                                "  paint(self, painter)\n"
                                "  lastShown = {}\n"
                                "  for i, m in ipairs(self:table():merps()) do lastShown[i] = m:__lastprice() end\n"
                                "end"),
             QByteArray());
    page.resize(900, 1400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_VERIFY(value("paints").toInt() > 0);
    QCOMPARE(KelvoTest_Lua::run(L(), "paints = 0"), QByteArray());

    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    QVector<float> last(kCommodities);
    for (int tick = 0; tick < kTicks; ++tick) {
        for (int i = 0; i < kPerTick; ++i, ++sent) {
            const int n = sent % kCommodities;
            last[n] = 100.0f + float(sent % 997) / 4.0f;
            const auto words = KelvoTest_MarketFixture::quote(last[n], sent, QDateTime::currentDateTime());
            pool->applyQuote(merps[n], words.constData());
        }
        // Keeps to the rate: the next batch waits for its 10 ms slot.
        const qint64 due = qint64(tick + 1) * 10;
        while (clock.elapsed() < due)
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(due - clock.elapsed()));
    }
    const qint64 elapsed = clock.elapsed();
    // The last quotes reach the screen within one timer round.
    QTest::qWait(2 * kTimerMs);
    const int paints = value("paints").toInt();
    qInfo("%d quotes in %lld ms, %d paints", sent, elapsed, paints);
    QVERIFY(paints > 0);
    QVERIFY(paints <= int((elapsed + 2 * kTimerMs) / kTimerMs) + 1);
    for (int i = 0; i < kCommodities; ++i) {
        QCOMPARE(float(merps[i]->lastPrice()), last[i]);
        QCOMPARE(value(QStringLiteral("lastShown[%1]").arg(i + 1)).toDouble(), double(last[i]));
    }
}

int main(int argc, char* argv[])
{
    tst_DemoScripts test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_DEMO_SCRIPTS);
}

#include "tst_DemoScripts.moc"
