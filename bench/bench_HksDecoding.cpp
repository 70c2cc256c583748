// The HK-stock path on one core: a 65,535-tick block and a 5,000-bar block
// decoded from 64 KiB reads (records per second), and the GUI thread's
// merge of 1,440 time-sharing points into all ten periods and of a
// 5,000-bar day series (time per merge). Run with TZ=Asia/Shanghai.
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_HksMerge.h"
#include "KelvoAnalyst_HksReplyDecoder.h"
#include "KelvoTest_MarketFrames.h"
#include "tGraphData.h"
#include "tLoginMarket.h"
#include "tMerp.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using Frames = KelvoTest_MarketFrames;

// The last read of a stream is shorter, whatever is left over.
constexpr int kRead = 64 * 1024;
// 2024-03-01 09:00 in Asia/Shanghai.
constexpr quint32 kNine = 1709254800;

// Takes what the decoder hands on and drops it; the pending bars of every
// id are empty.
class CountingSink : public KelvoAnalyst_HksReplySink
{
public:
    bool takePendingBars(BarTable, int, Bars* bars) override
    {
        bars->clear();
        return true;
    }
    bool takePendingTicks(int, Items*, Items*) override { return false; }
    int popSessionNum() override { return 1; }
    QSet<int> popSubscriptionSet() override { return {}; }
    void priceData(QSharedPointer<QByteArray>) override {}
    // Bars and ticks go into one count, which becomes the rate's numerator.
    void graphData(QSharedPointer<tGraphData> series) override { records += series->bars.size(); }
    void fbfjData(QSharedPointer<tFBFJData> packet) override { records += packet->ticks.size(); }
    qint64 records = 0;
};

// Every pass decodes the whole stream with a new decoder state. The buffer is shared by the passes
// and not cleared here, so each pass relies on the decoder having used up the bytes of the one
// before.
void decodeInReads(benchmark::State& state, const QByteArray& stream)
{
    CountingSink sink;
    QByteArray buffer;
    buffer.reserve(stream.size());
    for (auto _ : state) {
        HksDecoderState decoder;
        for (int at = 0; at < stream.size(); at += kRead) {
            buffer.append(stream.constData() + at, qMin(kRead, stream.size() - at));
            decodeHksReply(decoder, buffer, HksLink::Chart, sink);
        }
    }
    // The count runs over all passes, and kIsRate divides it by the time they took together.
    state.counters["records/s"] = benchmark::Counter(double(sink.records), benchmark::Counter::kIsRate);
}

// Four ticks share each second, so the block spans 16,384 seconds, a little over four and a half
// hours from 09:00. Prices cycle from 10.00 to 10.06.
void TickBlock(benchmark::State& state)
{
    QByteArray records;
    for (int i = 0; i < 65535; ++i)
        records += Frames::hksTick(kNine + quint32(i / 4), 10.0f + float(i % 7) * 0.01f, 100);
    decodeInReads(state, Frames::hksTickBlock(1, 65535, records));
}
BENCHMARK(TickBlock)->Unit(benchmark::kMillisecond);

void BarBlock(benchmark::State& state)
{
    QByteArray records;
    // Oldest first: the block runs from 5000 days before kNine to one day before it.
    for (int i = 0; i < 5000; ++i)
        records += Frames::hksBar({kNine - quint32(5000 - i) * 86400, 10, 11, 12, 9, 1000, 10500});
    decodeInReads(state, Frames::hksBarBlock(1, 1, 5000, records));
}
BENCHMARK(BarBlock)->Unit(benchmark::kMillisecond);

// Rebuilds the pool and enters the commodity anew. The index 700 is its key, and mergeInto's
// series must carry the same number.
tMerp* hkCommodity()
{
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    pool->rebuildLuaDataPool();
    tLoginMarket market;
    market.id = QStringLiteral("3");
    tLoginMerp merp;
    merp.code = QStringLiteral("00700");
    merp.index = 700;
    market.merps << merp;
    pool->addMerp(pool->addMarket(market), merp);
    return pool->merpById(700);
}

// Bars lie step seconds apart, with closes cycling from 10.0 to 11.2 over 13 bars.
QVector<QSharedPointer<tBar>> barsFrom(qint64 first, int count, qint64 step)
{
    QVector<QSharedPointer<tBar>> bars;
    for (int i = 0; i < count; ++i) {
        auto bar = QSharedPointer<tBar>::create(true);
        bar->time = QDateTime::fromSecsSinceEpoch(first + i * step);
        bar->open = bar->close = 10 + (i % 13) * 0.1;
        bar->high = bar->close + 0.2;
        bar->low = bar->close - 0.2;
        bar->volume = 100;
        bar->setAmount(10);
        bars << bar;
    }
    return bars;
}

// A merge changes the commodity, so its histories and request state are reset with the clock
// stopped before each pass. The request number 5 goes to the field of the period under test and
// matches the series' sessionNum; the other field gets -1.
void mergeInto(benchmark::State& state, int period, const QVector<QSharedPointer<tBar>>& bars)
{
    tMerp* merp = hkCommodity();
    KelvoAnalyst_DataPool& pool = *KelvoAnalyst_DataPool::instance();
    for (auto _ : state) {
        state.PauseTiming();
        merp->histories.clear();
        merp->hksItem->setState(tHKSMerpItem::Requesting);
        merp->hksItem->fsRequest = period == 9 ? 5 : -1;
        merp->hksItem->dayRequest = period == 6 ? 5 : -1;
        tGraphData series(700, period);
        series.sessionNum = 5;
        // Each bar is copied, so a merge that alters or keeps bars leaves the source intact for
        // the next pass.
        for (const auto& bar : bars)
            series.bars << QSharedPointer<tBar>::create(*bar);
        state.ResumeTiming();
        KelvoAnalyst_HksMerge::mergeGraphData(pool, merp, series);
    }
}

void MergeTimeSharing(benchmark::State& state)
{
    // Nine hours before kNine is midnight, so the 1440 minutes cover one whole day, 00:00 to
    // 23:59.
    mergeInto(state, 9, barsFrom(kNine - 9 * 3600, 1440, 60));
}
BENCHMARK(MergeTimeSharing)->Unit(benchmark::kMillisecond);

void MergeDayBars(benchmark::State& state)
{
    // Midnights of 5000 days in a row, the last being the day before kNine's.
    mergeInto(state, 6, barsFrom(qint64(kNine) - 9 * 3600 - 5000LL * 86400, 5000, 86400));
}
BENCHMARK(MergeDayBars)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    KelvoAnalyst_ConfigHelper config(QStringLiteral("no-such-Configs.xml"));
    // An assignment, not an added bit: it replaces whatever flags the constructor left.
    config.flags = F_USE_HKSTOCK_INTERFACE;
    QTemporaryDir dir;
    KelvoAnalystLua_ScriptHost host(dir.path() + "/scripts/");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
