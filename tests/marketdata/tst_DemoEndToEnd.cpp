#include "DataManagerFixture.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoAnalyst_GraphInterface.h"
#include "KelvoTest_WaitFor.h"
#include "tMerp.h"
#include "KelvoTest_StderrCapture.h"

// The demonstration pages installed beside the program, on a real data
// manager logged in at a loopback market centre.
class tst_DemoEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void quotePageAndChartAfterLogin();
};

namespace {

using Frames = KelvoTest_MarketFrames;

qint64 serverSecs(const QDateTime& local)
{
    return local.toSecsSinceEpoch() + 8 * 3600;
}

void expose(lua_State* L, const KelvoAnalystUi_LuaWidget& page, const char* name)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, page.luaObject()->luaRef());
    lua_setglobal(L, name);
}

} // namespace

void tst_DemoEndToEnd::quotePageAndChartAfterLogin()
{
    KelvoTest_MarketCentre centre;
    centre.addMarket(1, QStringLiteral("one"), {QStringLiteral("AG"), QStringLiteral("AU")});
    centre.addMarket(2, QStringLiteral("two"), {QStringLiteral("CU")});
    centre.answerLogins();
    KelvoTest_StderrCapture capture;
    {
        DataManagerFixture f;
        lua_State* L = f.L();
        std::unique_ptr<KelvoAnalyst_LoginInterface> loginLink;
        const auto result = f.login(centre, &loginLink);
        QVERIFY(result);
        QCOMPARE(result->status, 0);
        f.dm()->startLinks(*result);
        QVERIFY(centre.waitForSubscription(0));

        KelvoAnalystUi_TrendWindow trend;
        QVERIFY(trend.luaObject());
        expose(L, trend, "trend");
        trend.setMarketsInfo();
        // Both markets' tables, then the self-select one.
        QCOMPARE(KelvoTest_Lua::valueText(L, "#trend.tables"), QByteArray("3"));
        QCOMPARE(KelvoTest_Lua::valueText(L,
                                          "(function() local c = {} for _, t in ipairs(trend.tables) do "
                                          "for _, m in ipairs(t:merps()) do c[#c + 1] = m:__code() end end "
                                          "return table.concat(c, ',') end)()"),
                 QByteArray("AG,AU,CU"));

        KelvoAnalystLua_GraphWindow chart;
        QVERIFY(chart.luaObject());
        expose(L, chart, "chart");
        QCOMPARE(KelvoTest_Lua::run(L,
                                    "local bars = GraphWidget.bars\n"
                                    "GraphWidget.bars = function(self)\n"
                                    "  local list = bars(self)\n"
                                    "  lastBars = #list\n"
                                    "  return list\n"
                                    "end"),
                 QByteArray());
        chart.resize(1000, 700);
        QVERIFY(QTest::qWaitFor([&] { return f.dm()->chartLink()->isConnected(); }, kKelvoTestPatienceMs));
        chart.setOneGraphInfo(6, {1, QStringLiteral("AG")});
        chart.grab();
        QVERIFY(centre.waitForHistoryRequests(0, 1));
        const QJsonObject request = centre.historyRequests(0).at(0);
        QCOMPARE(request.value("cmdCode").toString(), QStringLiteral("7002"));
        QCOMPARE(request.value("marketID").toInt(), 1);
        QCOMPARE(request.value("mpCode").toString(), QStringLiteral("AG"));

        // Newest first on the wire.
        const QDateTime day(QDate(2024, 3, 1), QTime(0, 0));
        QList<Frames::Bar> bars;
        for (int i = 4; i >= 0; --i) {
            const float close = 10.0f + float(i);
            bars << Frames::Bar{close, close, close + 1, close - 1, 10, serverSecs(day.addDays(i))};
        }
        tMerp* ag = f.pool()->findMerp(1, QStringLiteral("AG"));
        QVERIFY(ag);
        centre.charts().send(0, {KelvoTest_TcpServer::whole(KelvoTest_MarketCentre::seriesFrames(1, "AG", 6, bars))});
        QVERIFY(QTest::qWaitFor([&] { return ag->dataStates.value(6) == 2; }, kKelvoTestPatienceMs));
        chart.grab();
        QCOMPARE(KelvoTest_Lua::valueText(L, "lastBars"), QByteArray("5"));

        chart.changeKlineOrFenshi();
        QCOMPARE(KelvoTest_Lua::valueText(L, "chart.charts[1].period"), QByteArray("9"));
        chart.grab();
        // The time-sharing line reads the minute bars.
        QVERIFY(centre.waitForHistoryRequests(0, 2));
        QCOMPARE(centre.historyRequests(0).at(1).value("time").toString(), QStringLiteral("M1"));
        f.dm()->setLoginLink(nullptr);
    }
    QCOMPARE(capture.text(), QByteArray());
}

int main(int argc, char* argv[])
{
    tst_DemoEndToEnd test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_DEMO_SCRIPTS);
}

#include "tst_DemoEndToEnd.moc"
