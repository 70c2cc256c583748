// Bar starts of all ten periods for one quote time, as every applied quote
// computes them for its commodity. Run with TZ=Asia/Shanghai to match the
// program's zone.
#include "BarPeriods.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "tMerp.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A night-session commodity: weekdays open 21:00 and trade to 02:30; the
// day bars of its quotes look the trading day up.
void fillSessions(tMerp& merp)
{
    for (int weekday = 1; weekday <= 5; ++weekday)
        merp.sessions[weekday] = {1260, 330, 720, 810, 1050, 1140, 1230, 1290};
}

// Quote times of one trading week, 1 to 3 seconds apart, made beforehand:
// building a local QDateTime costs more than what is measured.
std::vector<QDateTime> quoteTimes()
{
    std::vector<QDateTime> times;
    QDateTime t(QDate(2024, 5, 6), QTime(20, 59, 0));
    for (int i = 0; i < 200000; ++i) {
        times.push_back(t);
        t = t.addSecs(1 + i % 3);
    }
    return times;
}

void allPeriods(const QDateTime& t, const tMerp& merp)
{
    for (int period = 0; period < kBarPeriodCount; ++period)
        benchmark::DoNotOptimize(barStartTime(&merp, t, period, true));
}

// Ten periods for each of the times in turn.
void runTimes(benchmark::State& state, const std::vector<QDateTime>& times, bool labelByEnd)
{
    KelvoAnalyst_ConfigHelper::instance()->setFlag(F_USE_YITIAN_THRESHOLD, labelByEnd);
    tMerp merp(nullptr);
    fillSessions(merp);
    size_t i = 0;
    for (auto _ : state) {
        allPeriods(times[i], merp);
        i = (i + 1) % times.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items: quotes, ten periods each");
}

// The same quote time again and again.
void oneQuoteTime(benchmark::State& state)
{
    static const std::vector<QDateTime> times = {QDateTime(QDate(2024, 5, 8), QTime(10, 37, 25))};
    runTimes(state, times, state.range(0) != 0);
}
BENCHMARK(oneQuoteTime)->Arg(0)->Arg(1);

// A stream of advancing quote times: new minutes, days and weeks come in.
void quoteStream(benchmark::State& state)
{
    static const std::vector<QDateTime> times = quoteTimes();
    runTimes(state, times, state.range(0) != 0);
}
BENCHMARK(quoteStream)->Arg(0)->Arg(1);

// Times scattered over years, so nearly every bar start is new: the cost of
// building each result as a local time shows.
void scatteredTimes(benchmark::State& state)
{
    static const std::vector<QDateTime> times = [] {
        std::vector<QDateTime> scattered;
        quint32 seed = 12345;
        const QDateTime base(QDate(2015, 1, 1), QTime(0, 0));
        for (int i = 0; i < 4096; ++i) {
            seed = seed * 1664525u + 1013904223u;
            scattered.push_back(base.addSecs(qint64(seed % (10u * 365u * 86400u))));
        }
        return scattered;
    }();
    runTimes(state, times, false);
}
BENCHMARK(scatteredTimes);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    KelvoAnalyst_ConfigHelper config(QStringLiteral("no-such-Configs.xml"));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
