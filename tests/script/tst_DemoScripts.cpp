#include "GbkCodec.h"
#include "ITradeInf.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_StderrCapture.h"
#include "KelvoTest_TradeDouble.h"
#include "KelvoTest_UiDouble.h"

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
    void quotePageListsTheMarket();
    void chartPageSwitchesBetweenKLineAndTimeSharing();

private:
    lua_State* L() const { return KelvoAnalystLua_ScriptHost::instance()->interpreter(); }
    QByteArray value(const QString& expression) const { return KelvoTest_Lua::valueText(L(), expression); }
    // Sets the global `name` to the content table of a page.
    void exposeContent(const KelvoAnalystUi_LuaWidget& page, const char* name);

    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    KelvoTest_UiDouble m_ui;
    KelvoTest_TradeDouble m_trade;
};

void tst_DemoScripts::initTestCase()
{
    m_market.reset(new KelvoTest_MarketFixture);
    KelvoAnalyst_DataManager::instance()->setUi(&m_ui);
}

void tst_DemoScripts::cleanupTestCase()
{
    KelvoAnalyst_DataManager::instance()->setUi(nullptr);
    m_market.reset();
}

void tst_DemoScripts::init()
{
    m_ui = KelvoTest_UiDouble();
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
    QTest::newRow("chart") << "setmetatable({info = {merp = ag}}, GraphWidget)"
                           << "processContextMenu" << 500;
    QTest::newRow("quote row") << "TrendGraphLine.new(ag)"
                               << "proContextMenu" << 9;
}

void tst_DemoScripts::quickTradeHeadsBothMenus()
{
    QFETCH(QString, make);
    QFETCH(QString, choose);
    QFETCH(int, id);
    m_market->config().flags |= F_HAS_TRADE0;
    QCOMPARE(KelvoTest_Lua::run(L(),
                                "menu = {0, '', {}}\n"
                                "function menu:addaction(text, id) table.insert(self[3], {text, id}) end\n"
                                "item = "
                                    + make + "\nitem:genContextMenu(nil, menu)"),
             QByteArray());
    QCOMPARE(value("menu[3][1][1] .. '|' .. menu[3][1][2] .. '|' .. #menu[3]"),
             GbkCodec::fromUnicode(QString::fromUtf8(" 快速交易|%1|3").arg(id)));
    QVERIFY(m_trade.commands.isEmpty());
    QCOMPARE(KelvoTest_Lua::run(L(), QStringLiteral("item:%1(%2)").arg(choose).arg(id)), QByteArray());
    QCOMPARE(m_trade.commands.size(), 1);
    QCOMPARE(m_trade.commands.at(0).cmd, int(CmdQuickTrade));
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

int main(int argc, char* argv[])
{
    tst_DemoScripts test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_DEMO_SCRIPTS);
}

#include "tst_DemoScripts.moc"
