// Quotes and histories applied to the market model as after a login. The
// first byte sets the build flags and the market type; then each step is
// a byte choosing what follows: a quote (22 words) or a history (period,
// bar count, then per bar five floats and the server seconds) for one of
// the two commodities. A quote with an impossible time changes nothing;
// every bar held has a valid time; the running series stay short.
#include "FuzzMarket.h"
#include "FuzzSupport.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "MarketConversions.h"
#include "tMerp.h"

#include <QtEndian>
#include <cstring>

namespace {

constexpr int kWords = 22;
// The chart-data link keeps bars of these seconds only.
constexpr qint64 kMostSecs = 253402300799;

class Input
{
public:
    Input(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool has(size_t count) const { return m_size - m_at >= count; }
    const uint8_t* take(size_t count)
    {
        const uint8_t* at = m_data + m_at;
        m_at += count;
        return at;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void checkModel(const tMerp* merp)
{
    FUZZ_CHECK(merp->ticks.items.size() <= 100);
    FUZZ_CHECK(merp->priceSteps.items.size() <= 100);
    for (auto history = merp->histories.cbegin(); history != merp->histories.cend(); ++history) {
        for (const QSharedPointer<tBar>& bar : *history)
            FUZZ_CHECK(bar->time.isValid());
    }
}

void applyQuote(tMerp* merp, const uint8_t* bytes)
{
    quint32 words[kWords];
    for (int i = 0; i < kWords; ++i)
        words[i] = qFromLittleEndian<quint32>(bytes + 4 * i);
    quint32 before[kWords];
    std::memcpy(before, merp->quote->words, sizeof before);
    const int ticks = merp->ticks.items.size();

    const bool valid = quoteTime(words).valid;
    KelvoAnalyst_DataPool::instance()->applyQuote(merp, words);
    if (!valid) {
        FUZZ_CHECK(std::memcmp(before, merp->quote->words, sizeof before) == 0);
        FUZZ_CHECK(merp->ticks.items.size() == ticks);
    } else {
        // Word 1 may be filled in from word 0.
        FUZZ_CHECK(merp->quote->words[0] == words[0]);
        FUZZ_CHECK(std::memcmp(words + 2, merp->quote->words + 2, sizeof(quint32) * (kWords - 2)) == 0);
    }
}

void applyHistory(tMerp* merp, int period, Input& input, int count)
{
    QVector<QSharedPointer<tBar>> bars;
    for (int i = 0; i < count && input.has(28); ++i) {
        const uint8_t* bytes = input.take(28);
        float values[5];
        std::memcpy(values, bytes, sizeof values);
        const qint64 seconds = qFromLittleEndian<qint64>(bytes + 20);
        if (seconds > kMostSecs || seconds < -kMostSecs)
            continue;
        auto bar = QSharedPointer<tBar>::create(false);
        bar->open = double(values[0]);
        bar->close = double(values[1]);
        bar->high = double(values[2]);
        bar->low = double(values[3]);
        bar->volume = double(values[4]);
        bar->time = serverSecsToDateTime(seconds);
        bars.append(bar);
    }
    KelvoAnalyst_DataPool::instance()->applyGraphData(merp, period, bars);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    if (!input.has(1))
        return 0;
    const uint8_t setting = *input.take(1);
    FuzzMarket::rebuild(setting & 4 ? 2 : 0);
    unsigned int flags = 0;
    if (setting & 1)
        flags |= F_USE_HKSTOCK_INTERFACE;
    if (setting & 2)
        flags |= F_USE_YITIAN_THRESHOLD;
    KelvoAnalyst_ConfigHelper::instance()->flags = flags;

    while (input.has(1)) {
        const uint8_t step = *input.take(1);
        tMerp* merp = FuzzMarket::merp(step >> 7);
        if ((step & 1) == 0) {
            if (!input.has(4 * kWords))
                break;
            applyQuote(merp, input.take(4 * kWords));
        } else {
            if (!input.has(2))
                break;
            const uint8_t* head = input.take(2);
            applyHistory(merp, head[0] % 12, input, head[1]);
        }
        checkModel(merp);
    }
    KelvoAnalyst_ConfigHelper::instance()->flags = 0;
    return 0;
}
