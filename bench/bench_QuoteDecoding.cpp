// Quote frames of the quote link: decoded into packets alone, and decoded,
// read back and applied to a commodity with all ten bar periods, as the quote
// road does it on one core. Run with TZ=Asia/Shanghai to match the
// program's zone.
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_PriceInterfaceWire.h"
#include "KelvoAnalyst_QuoteApplier.h"
#include "KelvoTest_MarketFrames.h"
#include "tLoginMarket.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using Frames = KelvoTest_MarketFrames;
using Wire = KelvoAnalyst_PriceInterfaceWire;

constexpr int kMarket = 7;
constexpr quint16 kId = 3;
constexpr int kFramesPerRead = 512;
constexpr int kReads = 512;

// Reads of the quote server: the first names the commodity, each holds
// 512 quotes (a read of about 48 KiB), 1 to 3 seconds apart with moving prices, so bars of every
// period start and grow as in a trading week.
const std::vector<QByteArray>& reads()
{
    static const std::vector<QByteArray> all = [] {
        std::vector<QByteArray> chunks;
        qint64 serverSecs = QDateTime(QDate(2024, 5, 6), QTime(9, 0)).toSecsSinceEpoch() + 8 * 3600;
        quint32 seed = 2024;
        for (int read = 0; read < kReads; ++read) {
            QByteArray chunk = read == 0 ? Frames::codeFrame(kMarket, kId, "AG") : QByteArray();
            chunk.reserve(chunk.size() + kFramesPerRead * Wire::kQuoteFrameSize);
            for (int i = 0; i < kFramesPerRead; ++i) {
                seed = seed * 1664525u + 1013904223u;
                serverSecs += 1 + (seed >> 30) % 3;
                const float price = 3500.0f + float((seed >> 8) % 200) * 0.25f;
                chunk += Frames::quoteFrame(kMarket, kId, Frames::quoteWords(price, qint32(i), serverSecs, price * 10));
            }
            chunks.push_back(chunk);
        }
        return chunks;
    }();
    return all;
}

// A model with one market and the commodity "AG" trading 09:00-15:00 and
// 21:00-02:30 on weekdays.
tMerp* freshCommodity()
{
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    tLoginMarket market;
    market.id = QString::number(kMarket);
    market.unit = 100;
    tLoginMerp merp;
    merp.code = QStringLiteral("AG");
    merp.index = 1;
    market.merps = {merp};
    pool->rebuildLuaDataPool();
    pool->addMerp(pool->addMarket(market), merp);
    tMerp* found = pool->findMerp(kMarket, merp.code);
    for (int weekday = 1; weekday <= 5; ++weekday)
        found->sessions[weekday] = {540, 360, 720, 1050};
    return found;
}

void decodeQuoteFrames(benchmark::State& state)
{
    const std::vector<QByteArray>& chunks = reads();
    Wire wire;
    QVector<QSharedPointer<QByteArray>> packets;
    size_t read = 0;
    qint64 frames = 0;
    for (auto _ : state) {
        QByteArray buffer = chunks[read];
        if (wire.parse(buffer, &packets) != Wire::InStep || packets.size() != kFramesPerRead) {
            state.SkipWithError("frames lost");
            break;
        }
        frames += packets.size();
        packets.clear();
        read = (read + 1) % chunks.size();
    }
    state.SetItemsProcessed(frames);
    state.SetLabel("items: quote frames");
}
BENCHMARK(decodeQuoteFrames);

void decodeAndApplyQuotes(benchmark::State& state)
{
    const std::vector<QByteArray>& chunks = reads();
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    tMerp* merp = freshCommodity();
    Wire wire;
    QVector<QSharedPointer<QByteArray>> packets;
    qint32 market = 0;
    quint32 words[Wire::kQuoteWordCount];
    size_t read = 0;
    qint64 quotes = 0;
    for (auto _ : state) {
        QByteArray buffer = chunks[read];
        wire.parse(buffer, &packets);
        for (const QSharedPointer<QByteArray>& packet : qAsConst(packets)) {
            // A code of its own for each packet, as the data manager reads them.
            QString code;
            if (!Wire::readPacket(*packet, &code, &market, words))
                continue;
            pool->applyQuote(pool->findMerp(market, code), words);
            ++quotes;
        }
        packets.clear();
        read = (read + 1) % chunks.size();
        // The quotes start over: so must the commodity.
        if (read == 0) {
            state.PauseTiming();
            merp = freshCommodity();
            state.ResumeTiming();
        }
    }
    if (quotes > 0 && merp->histories.value(0).isEmpty())
        state.SkipWithError("no bars were made");
    state.SetItemsProcessed(quotes);
    state.SetLabel("items: quotes, ten periods each");
}
BENCHMARK(decodeAndApplyQuotes);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    KelvoAnalyst_ConfigHelper config(QStringLiteral("no-such-Configs.xml"));
    // The host gives the commodity its handle and makes the data pool; its
    // script folder is empty.
    QTemporaryDir dir;
    KelvoAnalystLua_ScriptHost host(dir.path() + "/scripts/");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
