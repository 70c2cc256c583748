// Quote frames of the quote link: decoded into packets alone, and decoded,
// read back and applied to 40 commodities with all ten bar periods, as the quote
// road does it on one core; beside each, a plain loop that does the same work
// with no packets, date-times or shared records, as the yardstick. Run with
// TZ=Asia/Shanghai to match the program's zone.
#include "BarPeriods.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_HistoryLoader.h"
#include "KelvoAnalyst_PriceInterfaceWire.h"
#include "KelvoAnalyst_QuoteApplier.h"
#include "KelvoTest_MarketFrames.h"
#include "MarketConversions.h"
#include "tLoginMarket.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using Frames = KelvoTest_MarketFrames;
using Wire = KelvoAnalyst_PriceInterfaceWire;

constexpr int kMarket = 7;
constexpr int kCommodities = 40;
constexpr int kFramesPerRead = 512;
constexpr int kReads = 512;
// The first quote: a Friday evening, so that the reads cross midnight, the
// end of the night session and the start of a new trading day and month.
const QDateTime kFirstQuote(QDate(2024, 5, 31), QTime(19, 30));

// Commodity i has id i + 1 and the code "C<i>".
QByteArray commodityCode(int i)
{
    return "C" + QByteArray::number(i);
}

// Reads of the quote server: the first names the commodities, each holds
// 512 quotes (a read of about 48 KiB) of commodities picked at random. The
// server clock moves a second after 1 to 15 quotes, so quotes of many
// commodities share their second, as on a busy market; prices move, so that
// bars of every period start and grow.
const std::vector<QByteArray>& reads()
{
    static const std::vector<QByteArray> all = [] {
        std::vector<QByteArray> chunks;
        qint64 serverSecs = kFirstQuote.toSecsSinceEpoch() + 8 * 3600;
        quint32 seed = 2024;
        int quotesLeftInSecond = 1;
        for (int read = 0; read < kReads; ++read) {
            QByteArray chunk;
            if (read == 0) {
                for (int i = 0; i < kCommodities; ++i)
                    chunk += Frames::codeFrame(kMarket, quint16(i + 1), commodityCode(i));
            }
            chunk.reserve(chunk.size() + kFramesPerRead * Wire::kQuoteFrameSize);
            for (int i = 0; i < kFramesPerRead; ++i) {
                seed = seed * 1664525u + 1013904223u;
                if (--quotesLeftInSecond == 0) {
                    ++serverSecs;
                    quotesLeftInSecond = 1 + int((seed >> 4) % 15);
                }
                const quint16 id = quint16(1 + (seed >> 12) % kCommodities);
                const float price = 3500.0f + float((seed >> 20) % 200) * 0.25f;
                chunk += Frames::quoteFrame(kMarket, id, Frames::quoteWords(price, qint32(i), serverSecs, price * 10));
            }
            chunks.push_back(chunk);
        }
        return chunks;
    }();
    return all;
}

// A model with one market and its commodities, each trading 09:00-15:00 and
// 21:00-02:30 on weekdays.
std::vector<tMerp*> freshCommodities()
{
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    tLoginMarket market;
    market.id = QString::number(kMarket);
    market.unit = 100;
    for (int i = 0; i < kCommodities; ++i) {
        tLoginMerp merp;
        merp.code = QString::fromLatin1(commodityCode(i));
        merp.index = i + 1;
        market.merps.append(merp);
    }
    pool->rebuildLuaDataPool();
    const int handle = pool->addMarket(market);
    std::vector<tMerp*> merps;
    for (const tLoginMerp& entry : qAsConst(market.merps)) {
        pool->addMerp(handle, entry);
        tMerp* found = pool->findMerp(kMarket, entry.code);
        for (int weekday = 1; weekday <= 5; ++weekday)
            found->sessions[weekday] = {540, 360, 720, 1050};
        merps.push_back(found);
    }
    return merps;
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
    std::vector<tMerp*> merps = freshCommodities();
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
            // As the data manager reads them: the code's bytes find the
            // commodity.
            const char* code = nullptr;
            int codeSize = 0;
            if (!Wire::readPacketBytes(*packet, &code, &codeSize, &market, words))
                continue;
            pool->applyQuote(pool->findMerpByBytes(market, code, codeSize), words);
            ++quotes;
        }
        packets.clear();
        read = (read + 1) % chunks.size();
        // The quotes start over: so must the commodity.
        if (read == 0) {
            state.PauseTiming();
            merps = freshCommodities();
            state.ResumeTiming();
        }
    }
    if (quotes > 0 && merps.front()->histories.value(0).isEmpty())
        state.SkipWithError("no bars were made");
    state.SetItemsProcessed(quotes);
    state.SetLabel("items: quotes, ten periods each");
}
BENCHMARK(decodeAndApplyQuotes);

// History bars as the chart-data link makes them from server seconds and
// the pool merges them: 300 bars of each period a commodity, into a history
// that holds the same bars already, as a reload does.
void makeAndMergeHistoryBars(benchmark::State& state)
{
    constexpr int kBars = 300;
    tMerp* merp = freshCommodities().front();
    const qint64 firstServerSecs = QDateTime(QDate(2024, 5, 6), QTime(9, 0)).toSecsSinceEpoch() + 8 * 3600;
    static const qint64 kPeriodSecs[kBarPeriodCount] = {60, 300, 900, 1800, 3600, 14400, 86400, 604800, 2592000, 60};
    qint64 bars = 0;
    for (auto _ : state) {
        for (int period = 0; period < kBarPeriodCount; ++period) {
            QVector<QSharedPointer<tBar>> series;
            series.reserve(kBars);
            for (int i = 0; i < kBars; ++i) {
                auto bar = QSharedPointer<tBar>::create(false);
                bar->open = bar->high = bar->low = bar->close = 3500.0 + i;
                bar->volume = i;
                bar->time = serverSecsToDateTime(firstServerSecs + i * kPeriodSecs[period]);
                series.append(std::move(bar));
            }
            KelvoAnalyst_HistoryLoader::mergeHistory(merp, period, std::move(series), QDateTime());
        }
        bars += kBars * kBarPeriodCount;
    }
    if (merp->histories.value(0).size() != kBars)
        state.SkipWithError("bars were lost");
    state.SetItemsProcessed(bars);
    state.SetLabel("items: history bars made and merged");
}
BENCHMARK(makeAndMergeHistoryBars);

// The plain yardsticks.

quint16 plainU16(const char* bytes)
{
    quint16 value;
    std::memcpy(&value, bytes, 2);
    return value;
}

// What a quote frame holds, read in place.
struct PlainQuote
{
    quint16 market;
    quint16 id;
    quint32 words[Wire::kQuoteWordCount];
};

// Reads every whole frame by its length field into `quotes`; the number of
// quotes.
int plainDecode(const QByteArray& chunk, PlainQuote* quotes)
{
    const char* at = chunk.constData();
    const char* const end = at + chunk.size();
    int count = 0;
    while (end - at >= Wire::kHeaderSize) {
        const quint16 length = plainU16(at + 2);
        if (length < Wire::kHeaderSize || length > end - at)
            break;
        if (plainU16(at) == 2 && length >= Wire::kQuoteFrameSize) {
            PlainQuote& quote = quotes[count++];
            quote.market = plainU16(at + 4);
            quote.id = plainU16(at + 6);
            std::memcpy(quote.words, at + Wire::kHeaderSize, sizeof quote.words);
        }
        at += length;
    }
    return count;
}

void plainDecodeQuoteFrames(benchmark::State& state)
{
    const std::vector<QByteArray>& chunks = reads();
    std::vector<PlainQuote> quotes(kFramesPerRead);
    size_t read = 0;
    qint64 frames = 0;
    for (auto _ : state) {
        const int count = plainDecode(chunks[read], quotes.data());
        benchmark::DoNotOptimize(quotes.data());
        if (count != kFramesPerRead) {
            state.SkipWithError("frames lost");
            break;
        }
        frames += count;
        read = (read + 1) % chunks.size();
    }
    state.SetItemsProcessed(frames);
    state.SetLabel("items: quote frames");
}
BENCHMARK(plainDecodeQuoteFrames);

qint64 plainFloorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

struct PlainBar
{
    qint64 start;
    double open, high, low, close, volume;
};

// The bar rules of the quote road on integer wall-clock times, bars by
// value and commodities by id, for a commodity with the sessions of
// freshCommodities.
class PlainCommodity
{
public:
    PlainCommodity()
    {
        for (int weekday = 1; weekday <= 5; ++weekday) {
            m_firstOpen[weekday] = 540;
            m_end[weekday] = 540 + 1050;
        }
    }

    void apply(const quint32* words)
    {
        const qint64 serverSecs = qint64(quint64(words[20]) | (quint64(words[21]) << 32));
        const qint64 msecs = serverSecs * 1000 - 8 * 3600 * 1000;
        const qint64 second = plainFloorDiv(msecs, 1000);
        if (second < m_offsetFrom || second >= m_offsetUntil)
            learnOffset(second);
        const qint64 minutes = plainFloorDiv(msecs + m_offsetMSecs, 60000);
        float price;
        std::memcpy(&price, &words[0], 4);
        const double volume = double(qint32(words[6]));
        float amount;
        std::memcpy(&amount, &words[7], 4);

        qint64 starts[kBarPeriodCount];
        static const qint64 kMinutes[] = {1, 5, 15, 30, 60, 240};
        for (int period = 0; period < 6; ++period)
            starts[period] = plainFloorDiv(minutes, kMinutes[period]) * kMinutes[period];
        starts[9] = starts[0];
        const qint64 shifted = minutes - dayOffset(plainFloorDiv(minutes, 1440));
        const qint64 day = plainFloorDiv(shifted, 1440);
        starts[6] = day * 1440;
        starts[7] = 3 * 1440 + plainFloorDiv(shifted - 3 * 1440, 7 * 1440) * 7 * 1440;
        starts[8] = firstOfMonth(day) * 1440;

        std::vector<PlainBar>& timeSharing = bars[9];
        if (!timeSharing.empty() && timeSharing.back().start != starts[9]
            && dayStart(timeSharing.back().start) != starts[6])
            timeSharing.clear();
        for (int period = 0; period < kBarPeriodCount; ++period) {
            std::vector<PlainBar>& history = bars[period];
            if (!history.empty() && history.back().start == starts[period]) {
                PlainBar& bar = history.back();
                bar.close = double(price);
                bar.volume = volume;
                bar.high = double(std::max(float(bar.high), price));
                bar.low = double(std::min(float(bar.low), price));
            } else if (history.empty() || history.back().start < starts[period]) {
                if (period != 9 && !history.empty() && history.back().high == history.back().low)
                    history.pop_back();
                PlainBar bar{starts[period], double(price), double(price), double(price), double(price), volume};
                if (period == 9)
                    bar.open = (volume != 0 ? double(amount) / volume : 0.0) / kUnit;
                history.push_back(bar);
            }
        }
    }

    // Bar starts in wall-clock minutes.
    std::vector<PlainBar> bars[kBarPeriodCount];

private:
    static constexpr double kUnit = 100.0;

    void learnOffset(qint64 second)
    {
        const time_t first = time_t(second);
        const time_t last = time_t(second + 59);
        tm a;
        tm b;
        localtime_r(&first, &a);
        localtime_r(&last, &b);
        m_offsetMSecs = qint64(a.tm_gmtoff) * 1000;
        m_offsetFrom = second;
        m_offsetUntil = second + (a.tm_gmtoff == b.tm_gmtoff ? 60 : 1);
    }

    qint64 dayOffset(qint64 day) const
    {
        const int weekday = int(day - plainFloorDiv(day + 3, 7) * 7 + 3) + 1;
        if (m_firstOpen[weekday] >= 0)
            return m_firstOpen[weekday];
        const int yesterday = weekday == 1 ? 7 : weekday - 1;
        return m_end[yesterday] > 1439 ? m_end[yesterday] - 1439 : 0;
    }

    qint64 dayStart(qint64 minutes) const
    {
        return plainFloorDiv(minutes - dayOffset(plainFloorDiv(minutes, 1440)), 1440) * 1440;
    }

    // The first day of the month of a day counted from 1970-01-01.
    static qint64 firstOfMonth(qint64 day)
    {
        const qint64 z = day + 719468;
        const qint64 era = plainFloorDiv(z, 146097);
        const qint64 dayOfEra = z - era * 146097;
        const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
        const qint64 dayOfMonth = dayOfYear - (153 * monthIndex + 2) / 5;
        return day - dayOfMonth;
    }

    int m_firstOpen[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int m_end[8] = {};
    qint64 m_offsetMSecs = 0;
    qint64 m_offsetFrom = 0;
    qint64 m_offsetUntil = 0;
};

// Plain commodities by id: the flat table of the plain rules.
using PlainTable = std::vector<std::unique_ptr<PlainCommodity>>;

PlainTable freshPlainCommodities()
{
    PlainTable byId(kCommodities + 1);
    for (int id = 1; id <= kCommodities; ++id)
        byId[size_t(id)] = std::make_unique<PlainCommodity>();
    return byId;
}

bool sameBars(const tMerp& merp, const PlainCommodity& plain)
{
    for (int period = 0; period < kBarPeriodCount; ++period) {
        const QVector<QSharedPointer<tBar>> project = merp.histories.value(period);
        const std::vector<PlainBar>& own = plain.bars[period];
        if (project.isEmpty() || size_t(project.size()) != own.size())
            return false;
        for (int i = 0; i < project.size(); ++i) {
            const tBar& bar = *project[i];
            const PlainBar& other = own[size_t(i)];
            if (wallClockMSecs(bar.time) != other.start * 60000 || bar.open != other.open || bar.high != other.high
                || bar.low != other.low || bar.close != other.close || bar.volume != other.volume)
                return false;
        }
    }
    return true;
}

// The plain rules give the project's bars of every commodity after every
// read once.
bool plainMatchesProject()
{
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    const std::vector<tMerp*> merps = freshCommodities();
    PlainTable plain = freshPlainCommodities();
    std::vector<PlainQuote> quotes(kFramesPerRead);
    for (const QByteArray& chunk : reads()) {
        const int count = plainDecode(chunk, quotes.data());
        for (int i = 0; i < count; ++i) {
            const quint16 id = quotes[size_t(i)].id;
            pool->applyQuote(merps[size_t(id - 1)], quotes[size_t(i)].words);
            plain[id]->apply(quotes[size_t(i)].words);
        }
    }
    for (int i = 0; i < kCommodities; ++i) {
        if (!sameBars(*merps[size_t(i)], *plain[size_t(i + 1)]))
            return false;
    }
    return true;
}

void plainDecodeAndApplyQuotes(benchmark::State& state)
{
    if (!plainMatchesProject()) {
        state.SkipWithError("the plain bars differ from the project's");
        return;
    }
    const std::vector<QByteArray>& chunks = reads();
    std::vector<PlainQuote> quotes(kFramesPerRead);
    PlainTable byId = freshPlainCommodities();
    size_t read = 0;
    qint64 applied = 0;
    for (auto _ : state) {
        const int count = plainDecode(chunks[read], quotes.data());
        for (int i = 0; i < count; ++i) {
            const quint16 id = quotes[size_t(i)].id;
            if (id < byId.size() && byId[id]) {
                byId[id]->apply(quotes[size_t(i)].words);
                ++applied;
            }
        }
        read = (read + 1) % chunks.size();
        if (read == 0) {
            state.PauseTiming();
            byId = freshPlainCommodities();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(applied);
    state.SetLabel("items: quotes, ten periods each");
}
BENCHMARK(plainDecodeAndApplyQuotes);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    KelvoAnalyst_ConfigHelper config(QStringLiteral("no-such-Configs.xml"));
    // The host gives the commodities their handles and makes the data pool; its
    // script folder is empty.
    QTemporaryDir dir;
    KelvoAnalystLua_ScriptHost host(dir.path() + "/scripts/");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
