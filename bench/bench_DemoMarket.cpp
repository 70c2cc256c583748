// The demonstration centre's made-up histories: a chart-data reply of each
// period, 300 bars deep (every bar made of the minutes or days it holds),
// and the first round of quotes, which starts every commodity's bars of the
// day from its path.
#include "KelvoDemo_Market.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

namespace {

// A Wednesday morning on the centre's clock.
const qint64 kNow = QDateTime(QDate(2024, 3, 6), QTime(10, 37, 25), Qt::UTC).toSecsSinceEpoch();

// 300 bars of one period of a commodity, the latest ones, as the chart port
// answers a first request.
void chartReply(benchmark::State& state)
{
    const int period = int(state.range(0));
    KelvoDemo_Market market;
    market.step(kNow * 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(market.chartBars(1, QStringLiteral("AG"), period, kNow, 0, 300));
    state.SetItemsProcessed(state.iterations() * 300);
    state.SetLabel("items: bars");
}
BENCHMARK(chartReply)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

// A centre's first round of quotes for all its commodities.
void firstQuoteRound(benchmark::State& state)
{
    for (auto _ : state) {
        KelvoDemo_Market market;
        benchmark::DoNotOptimize(market.step(kNow * 1000));
    }
}
BENCHMARK(firstQuoteRound)->Unit(benchmark::kMillisecond);

// A later round, a quarter of a second on.
void laterQuoteRound(benchmark::State& state)
{
    KelvoDemo_Market market;
    qint64 msecs = kNow * 1000;
    market.step(msecs);
    for (auto _ : state) {
        msecs += 250;
        benchmark::DoNotOptimize(market.step(msecs));
    }
}
BENCHMARK(laterQuoteRound);

} // namespace

BENCHMARK_MAIN();
