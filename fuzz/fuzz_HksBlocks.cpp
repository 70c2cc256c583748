// The HK-stock block stream of both links (the first byte picks the link
// with its low bit and the cuts with the rest): cut into reads, it gives
// the same packets and series as the stream given whole, up to where it
// goes out of step; every tick and bar made has a valid time, every series
// a chart period, and every quote packet reads back whole.
#include "FuzzSupport.h"
#include "KelvoAnalyst_HksQuotePacket.h"
#include "KelvoAnalyst_HksReplyDecoder.h"

#include <QStringList>

namespace {

// Pending data for every id, ticks for the odd ones; session numbers and
// subscription sets count up, so a reply matched to the wrong request
// shows in the text.
class Sink : public KelvoAnalyst_HksReplySink
{
public:
    bool takePendingBars(BarTable table, int mapID, Bars* bars) override
    {
        bars->clear();
        if (table == DayBars && mapID % 3 == 0)
            return false;
        auto bar = QSharedPointer<tBar>::create(true);
        bar->time = QDateTime::fromSecsSinceEpoch(qint64(mapID) * 97);
        bars->append(bar);
        return true;
    }
    bool takePendingTicks(int mapID, Items* ticks, Items* priceSteps) override
    {
        if (mapID % 2 == 0)
            return false;
        auto item = QSharedPointer<tFBFJItem>::create();
        item->time = QDateTime::fromSecsSinceEpoch(mapID);
        item->price = mapID;
        *ticks = {item};
        *priceSteps = {item};
        return true;
    }
    int popSessionNum() override { return ++m_session; }
    QSet<int> popSubscriptionSet() override { return {++m_set}; }

    void priceData(QSharedPointer<QByteArray> packet) override
    {
        KelvoAnalyst_HksQuotePacket::Block block;
        FUZZ_CHECK(KelvoAnalyst_HksQuotePacket::read(*packet, &block));
        FUZZ_CHECK(block.count * HksBlock::recordSize(block.kind) + KelvoAnalyst_HksQuotePacket::kHeaderSize
                   == block.block.size());
        events << QString::fromLatin1(packet->toHex());
    }
    void graphData(QSharedPointer<tGraphData> series) override
    {
        FUZZ_CHECK(series->period == 9 || series->period == 6);
        QString text = QStringLiteral("s%1/%2/%3").arg(series->mapID).arg(series->period).arg(series->sessionNum);
        for (const auto& bar : qAsConst(series->bars)) {
            FUZZ_CHECK(bar->time.isValid());
            text += QStringLiteral(" %1,%2,%3").arg(bar->time.toSecsSinceEpoch()).arg(bar->close).arg(bar->amount());
        }
        events << text;
    }
    void fbfjData(QSharedPointer<tFBFJData> packet) override
    {
        FUZZ_CHECK(packet->priceSteps.size() <= packet->ticks.size());
        QString text = QStringLiteral("t%1/%2").arg(packet->mapID).arg(packet->sessionNum);
        for (const auto& tick : qAsConst(packet->ticks)) {
            FUZZ_CHECK(tick->time.isValid());
            text += QStringLiteral(" %1,%2").arg(tick->time.toSecsSinceEpoch()).arg(tick->price);
        }
        events << text;
    }

    QStringList events;

private:
    int m_session = 0;
    int m_set = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    KelvoFuzz::ensureApplication();
    const HksLink link = (data[0] & 1) ? HksLink::Quote : HksLink::Chart;
    const QByteArray stream = KelvoFuzz::bytesOf(data + 1, size - 1);

    Sink whole;
    HksDecoderState wholeState;
    QByteArray all(stream.constData(), stream.size());
    const bool wholeInStep = decodeHksReply(wholeState, all, link, whole);

    Sink cut;
    HksDecoderState state;
    QByteArray buffer;
    buffer.reserve(stream.size());
    bool inStep = true;
    KelvoFuzz::Reads reads(stream, quint8(data[0] >> 1));
    while (inStep && reads.appendNextTo(buffer)) {
        const int before = buffer.size();
        inStep = decodeHksReply(state, buffer, link, cut);
        FUZZ_CHECK(buffer.size() <= before);
        FUZZ_CHECK(state.decodeState <= 4);
    }
    FUZZ_CHECK(inStep == wholeInStep);
    FUZZ_CHECK(cut.events == whole.events);
    if (wholeInStep) {
        FUZZ_CHECK(all == buffer);
        FUZZ_CHECK(state.decodeState == wholeState.decodeState);
    }
    return 0;
}
