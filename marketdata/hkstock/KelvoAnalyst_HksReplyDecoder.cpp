/*
 * Decodes the byte stream of a HK-stock link and hands the ticks, bars and quote packets found in
 * it to the sink. decodeHksReply walks a state machine whose position is kept in HksDecoderState,
 * so a block may arrive in pieces over several calls. A complete block goes to handleRecords,
 * which joins chart data with earlier data taken from the sink and repacks quote records as
 * packets. Records are read in place from the caller's buffer, and what the sink gets is built
 * from copies before the consumed bytes are removed.
 */
#include "KelvoAnalyst_HksReplyDecoder.h"
#include "KelvoLogging.h"

#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_HksQuotePacket.h"
#include "LocalTimeCache.h"
#include "tMerpQuote.h"

#include <QDebug>
#include <QtEndian>
#include <cmath>

namespace {

using Bars = KelvoAnalyst_HksReplySink::Bars;
using Items = KelvoAnalyst_HksReplySink::Items;

enum State : quint8 { KindByte = 0, FlagsByte = 1, IdField = 2, CountField = 3, Records = 4 };

// Tick record: time, price, volume (bytes 12-15 unused). Bar record: time,
// then open, close, high, low, volume and amount.
constexpr int kTickSize = 16;
constexpr int kBarSize = 28;

float floatAt(const uchar* bytes)
{
    return tMerpQuote::floatOf(qFromLittleEndian<quint32>(bytes));
}

// One cache per decoding thread: the links each decode in their own.
QDateTime timeAt(const uchar* bytes)
{
    thread_local LocalTimeCache cache(64);
    return cache.dateTime(qint64(qFromLittleEndian<quint32>(bytes)) * 1000);
}

bool debugOn()
{
    return KelvoAnalyst_ConfigHelper::flagSet(F_DEBUG);
}

// Ticks carry an id but no flags, bars carry flags and then an id, and the other kinds go straight
// to the count, leaving blockId at the value of an earlier block.
State afterKind(int kind)
{
    switch (kind) {
    case HksBlock::Ticks:
        return IdField;
    case HksBlock::Bars:
        return FlagsByte;
    default:
        return CountField;
    }
}

void emitTicks(const HksDecoderState& state, const uchar* records, KelvoAnalyst_HksReplySink& sink)
{
    auto packet = QSharedPointer<tFBFJData>::create(state.blockId);
    packet->sessionNum = sink.popSessionNum();
    Items& ticks = packet->ticks;
    ticks.reserve(state.blockCount);
    // Ticks come several to a second: the time made last is kept.
    quint32 lastSecs = 0;
    QDateTime lastTime;
    for (int i = 0; i < state.blockCount; ++i) {
        const uchar* record = records + i * kTickSize;
        auto item = QSharedPointer<tFBFJItem>::create();
        const quint32 secs = qFromLittleEndian<quint32>(record);
        if (i == 0 || secs != lastSecs) {
            lastSecs = secs;
            lastTime = timeAt(record);
        }
        item->time = lastTime;
        item->price = double(floatAt(record + 4));
        item->volume = double(floatAt(record + 8));
        item->change = ticks.isEmpty() ? 0.0 : item->price - ticks.last()->price;
        ticks.append(item);
    }
    qCDebug(lcMarketData) << "取得分笔分价数据" << ticks.size() << "个";
    packet->priceSteps = hksPriceSteps(ticks);

    Items earlierTicks;
    Items earlierSteps;
    if (sink.takePendingTicks(state.blockId, &earlierTicks, &earlierSteps)) {
        if (!ticks.isEmpty()) {
            const qint64 first = ticks.first()->time.toSecsSinceEpoch();
            // The reply replaces the whole second it starts in: earlier ticks at seconds 100, 101,
            // 101 before a reply starting at 101 leave just the one at 100. An empty reply trims
            // nothing, and the earlier ticks go out as they are.
            while (!earlierTicks.isEmpty() && earlierTicks.last()->time.toSecsSinceEpoch() == first)
                earlierTicks.removeLast();
        }
        if (!packet->priceSteps.isEmpty()) {
            const double first = packet->priceSteps.first()->price;
            // The same rule by price: an earlier last step at the reply's opening price gives way
            // to the reply's own step, so the price does not appear twice where the lists join.
            while (!earlierSteps.isEmpty() && earlierSteps.last()->price == first)
                earlierSteps.removeLast();
        }
        packet->ticks = earlierTicks + ticks;
        packet->priceSteps = earlierSteps + packet->priceSteps;
    }
    sink.fbfjData(packet);
}

QSharedPointer<tBar> barAt(const uchar* record)
{
    auto bar = QSharedPointer<tBar>::create(true);
    bar->time = timeAt(record);
    bar->open = double(floatAt(record + 4));
    bar->close = double(floatAt(record + 8));
    bar->high = double(floatAt(record + 12));
    bar->low = double(floatAt(record + 16));
    const float volume = floatAt(record + 20);
    const float amount = floatAt(record + 24);
    bar->volume = double(volume);
    // The amount becomes the average price.
    bar->setAmount(std::fabs(volume) > 1e-5f ? double(amount / volume) : 0.0);
    return bar;
}

// The reply's first bar against the bars read from the caches: a cached
// bar of the same time takes the reply's values, and cached bars after the
// reply's first one are dropped, the reply being the newer word on them.
// True when the first bar was folded into a cached one.
bool joinFirstBar(Bars& bars, const QSharedPointer<tBar>& first)
{
    // Searching from the end relies on bars being in ascending time. Cached 10:00, 10:01 and 10:02
    // with a first bar of 10:01 leave 10:00 and a merged 10:01; a first bar older than all cached
    // ones ends at -1 and empties the list.
    int at = bars.size() - 1;
    while (at >= 0 && bars.at(at)->time > first->time)
        --at;
    bars.resize(at + 1);
    if (at >= 0 && bars.at(at)->time == first->time) {
        bars.at(at)->merge(*first);
        return true;
    }
    return false;
}

void emitBars(const HksDecoderState& state, const uchar* records, KelvoAnalyst_HksReplySink& sink)
{
    const bool timeSharing = state.kind5Flags == 0;
    Bars bars;
    // The earlier bars are asked for by series type and block id; when the sink returns false the
    // block ends here and no series goes out.
    if (!sink.takePendingBars(timeSharing ? KelvoAnalyst_HksReplySink::TimeSharingBars
                                          : KelvoAnalyst_HksReplySink::DayBars,
                              state.blockId, &bars))
        return;
    auto series = QSharedPointer<tGraphData>::create(int(state.blockId), timeSharing ? 9 : 6);
    series->sessionNum = sink.popSessionNum();
    bars.reserve(bars.size() + state.blockCount);
    for (int i = 0; i < state.blockCount; ++i) {
        QSharedPointer<tBar> bar = barAt(records + i * kBarSize);
        if (i == 0 && joinFirstBar(bars, bar))
            continue;
        bars.append(bar);
    }
    if (debugOn()) {
        for (int i = 1; i < bars.size(); ++i) {
            if (!(bars.at(i - 1)->time < bars.at(i)->time))
                qCDebug(lcMarketData) << bars.at(i - 1)->time << bars.at(i)->time;
        }
    }
    series->bars = bars;
    sink.graphData(series);
}

// A block whose kind does not belong to the link is still consumed by the caller but never reaches
// the sink. Only a snapshot block pops a subscription set; popping for depth or trades would give
// the next snapshot the wrong one.
void handleRecords(const HksDecoderState& state, const uchar* records, int bytes, HksLink link,
                   KelvoAnalyst_HksReplySink& sink)
{
    switch (state.blockKind) {
    case HksBlock::Ticks:
        if (link == HksLink::Chart)
            emitTicks(state, records, sink);
        break;
    case HksBlock::Bars:
        if (link == HksLink::Chart)
            emitBars(state, records, sink);
        break;
    case HksBlock::Snapshots:
    case HksBlock::Depth:
    case HksBlock::Trades:
        if (link == HksLink::Quote) {
            QSet<int> subscription;
            if (state.blockKind == HksBlock::Snapshots)
                subscription = sink.popSubscriptionSet();
            sink.priceData(QSharedPointer<QByteArray>::create(KelvoAnalyst_HksQuotePacket::build(
                state.blockKind, state.blockId, state.blockCount, reinterpret_cast<const char*>(records), bytes,
                state.blockKind == HksBlock::Snapshots ? &subscription : nullptr)));
        }
        break;
    default:
        // An empty block carries nothing.
        break;
    }
}

} // namespace

int HksBlock::recordSize(int kind)
{
    switch (kind) {
    case Ticks:
        return kTickSize;
    case Snapshots:
        return 86;
    case Depth:
        return 50;
    case Trades:
        return 22;
    case Bars:
        return kBarSize;
    default:
        return 0;
    }
}

bool decodeHksReply(HksDecoderState& state, QByteArray& buffer, HksLink link, KelvoAnalyst_HksReplySink& sink)
{
    const auto* bytes = reinterpret_cast<const uchar*>(buffer.constData());
    const int size = buffer.size();
    int at = 0;
    bool inStep = true;
    bool progress = true;
    // The second condition lets a block with zero records finish when its header was the last
    // thing in the buffer, instead of waiting for more bytes.
    while (progress && (at < size || state.decodeState == Records)) {
        switch (state.decodeState) {
        case KindByte:
            state.blockKind = bytes[at++];
            if (state.blockKind != HksBlock::Filler)
                state.decodeState = afterKind(state.blockKind);
            break;
        case FlagsByte:
            // Only the low five bits count: 0xE0 gives 0, which emitBars takes as time-sharing.
            state.kind5Flags = bytes[at++] & 0x1f;
            state.decodeState = IdField;
            break;
        case IdField:
            if (size - at < 2) {
                progress = false;
                break;
            }
            state.blockId = qFromLittleEndian<quint16>(bytes + at);
            at += 2;
            state.decodeState = CountField;
            break;
        case CountField:
            if (size - at < 4) {
                progress = false;
                break;
            }
            state.blockCount = quint16(qFromLittleEndian<quint32>(bytes + at) & 0xffff);
            at += 4;
            state.decodeState = Records;
            break;
        default: {
            const int kind = state.blockKind;
            // An unknown kind, or an empty block with a count, means the block boundaries are
            // lost. The state stays at Records, so later calls return false too until the caller
            // resets it.
            if (kind > HksBlock::Bars || (kind == HksBlock::Empty && state.blockCount != 0)) {
                inStep = false;
                progress = false;
                break;
            }
            const int recordBytes = int(state.blockCount) * HksBlock::recordSize(kind);
            // The header is already consumed and kept in state, so only the records wait: two
            // snapshots need 172 bytes, and if 100 are here they stay in the buffer until more are
            // appended.
            if (size - at < recordBytes) {
                progress = false;
                break;
            }
            handleRecords(state, bytes + at, recordBytes, link, sink);
            at += recordBytes;
            state.decodeState = KindByte;
            break;
        }
        }
    }
    buffer.remove(0, at);
    return inStep;
}

// Folds runs of equal price: 10, 10, 11, 10 gives the steps 10, 11, 10. A step has the time and
// volume of its run's last tick but the change of its first. Each step is a copy, so updating it
// leaves the tick list untouched.
KelvoAnalyst_HksReplySink::Items hksPriceSteps(const KelvoAnalyst_HksReplySink::Items& ticks)
{
    Items steps;
    for (const QSharedPointer<tFBFJItem>& tick : ticks) {
        if (!steps.isEmpty() && steps.last()->price == tick->price) {
            steps.last()->time = tick->time;
            steps.last()->volume = tick->volume;
        } else {
            steps.append(QSharedPointer<tFBFJItem>::create(*tick));
        }
    }
    return steps;
}
