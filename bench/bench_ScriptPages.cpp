// The demonstration chart page (bin/scripts/) on a commodity with 300 bars
// in each of the ten periods: opening it (setOneGraphInfo to the end of the
// first paint), switching between K-line and time-sharing, and repainting
// the chart area alone with all 300 bars and the crosshair in view; and the
// sixteen-chart page of sixteen commodities, each chart with a new drawing
// pool, to the end of its first paint.
#include "BarPeriods.h"
#include "KelvoAnalystLua_GraphWidget.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "tBar.h"
#include "tLoginMarket.h"
#include "tMerp.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

namespace {

constexpr int kBars = 300;
constexpr int kCommodities = 16;

KelvoAnalystLua_GraphWindow* page = nullptr;

void openChart(benchmark::State& state)
{
    for (auto _ : state) {
        page->setOneGraphInfo(6, {7, QStringLiteral("AG")});
        benchmark::DoNotOptimize(page->grab());
    }
}
BENCHMARK(openChart)->Unit(benchmark::kMillisecond);

void switchKLineAndTimeSharing(benchmark::State& state)
{
    page->setOneGraphInfo(6, {7, QStringLiteral("AG")});
    for (auto _ : state) {
        page->changeKlineOrFenshi();
        benchmark::DoNotOptimize(page->grab());
    }
}
BENCHMARK(switchKLineAndTimeSharing)->Unit(benchmark::kMillisecond);

void repaintChartOf300Bars(benchmark::State& state)
{
    // Wide enough for every bar at the chart's spacing of 8 pixels.
    page->resize(2600, 800);
    page->setOneGraphInfo(6, {7, QStringLiteral("AG")});
    // Charts closed by earlier runs may wait for deletion, hidden.
    KelvoAnalystLua_GraphWidget* chart = nullptr;
    for (KelvoAnalystLua_GraphWidget* widget : page->findChildren<KelvoAnalystLua_GraphWidget*>()) {
        if (!widget->isHidden())
            chart = widget;
    }
    if (!chart) {
        state.SkipWithError("no chart");
        return;
    }
    chart->grab();
    // The crosshair on a bar in the middle.
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    for (int i = 0; i < 150; ++i)
        QCoreApplication::sendEvent(chart, &left);
    for (auto _ : state)
        benchmark::DoNotOptimize(chart->grab());
    page->resize(1200, 800);
}
BENCHMARK(repaintChartOf300Bars)->Unit(benchmark::kMillisecond);

void openSixteenChartsWithTheirPools(benchmark::State& state)
{
    KelvoAnalystLua_ScriptHost* host = KelvoAnalystLua_ScriptHost::instance();
    lua_State* L = host->interpreter();
    lua_rawgeti(L, LUA_REGISTRYINDEX, page->luaObject()->luaRef());
    lua_setglobal(L, "benchPage");
    for (auto _ : state) {
        // The page forgets its pools, so every chart makes a new one.
        host->runString(QStringLiteral("benchPage.pools = {}\n"
                                       "benchPage:setMoreMerpInfo(1, 16, datapool[7].merps)"));
        lua_settop(L, 0);
        benchmark::DoNotOptimize(page->grab());
    }
}
BENCHMARK(openSixteenChartsWithTheirPools)->Unit(benchmark::kMillisecond);

// 300 bars an hour apart in every period, all loaded.
bool fillBars(tMerp* merp, const QDateTime& start)
{
    if (!merp)
        return false;
    merp->dataStates = QVector<int>(kBarPeriodCount, 2);
    for (int period = 0; period < kBarPeriodCount; ++period) {
        QVector<QSharedPointer<tBar>> bars;
        double price = 3000;
        for (int i = 0; i < kBars; ++i) {
            auto bar = QSharedPointer<tBar>::create(false);
            bar->time = start.addSecs(qint64(i) * 3600);
            bar->open = price;
            bar->close = price + ((i * 37) % 41 - 20);
            bar->high = qMax(bar->open, bar->close) + (i * 13) % 9;
            bar->low = qMin(bar->open, bar->close) - (i * 7) % 11;
            bar->volume = 100 + (i * 53) % 400;
            price = bar->close;
            bars << bar;
        }
        merp->histories[period] = bars;
    }
    return true;
}

// Market 7 with "AG" and fifteen more commodities.
bool fillPool()
{
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    pool->rebuildLuaDataPool();
    tLoginMarket market;
    market.id = QStringLiteral("7");
    market.name = QStringLiteral("bench");
    const int marketHandle = pool->addMarket(market);
    const QDateTime start = QDateTime::currentDateTime().addDays(-400);
    for (int n = 0; n < kCommodities; ++n) {
        tLoginMerp entry;
        entry.code = n == 0 ? QStringLiteral("AG") : QStringLiteral("C%1").arg(n, 2, 10, QLatin1Char('0'));
        entry.name = entry.code;
        entry.index = 10 + n;
        if (!fillBars(pool->merpFromHandle(pool->addMerp(marketHandle, entry)), start))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KelvoAnalyst_ConfigHelper config(QStringLiteral("no-such-Configs.xml"));
    // The program's own default: the scripts installed beside it.
    KelvoAnalystLua_ScriptHost host;
    if (!fillPool())
        return 1;
    KelvoAnalystLua_GraphWindow window;
    if (!window.luaObject()) {
        fprintf(stderr, "no chart page in %s\n", qPrintable(host.scriptFolder()));
        return 1;
    }
    window.resize(1200, 800);
    page = &window;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    page = nullptr;
    return 0;
}
