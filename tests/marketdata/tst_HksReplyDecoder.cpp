/*
 * Feeds hand-made server bytes to decodeHksReply() and checks what lands in an HksRecordingSink. A
 * test first fills the sink with what the decoder looks up there: pending bars and ticks by id,
 * session numbers and subscription sets. feed() then passes the stream on, whole or in pieces, and
 * the decoder uses up those entries and adds series, tick packets or quote packets. The sink keeps
 * its contents from one feed() to the next, while the decoder's state and buffer start afresh with
 * each call.
 */
#include "HksRecordingSink.h"
#include "KelvoAnalyst_HksQuotePacket.h"
#include "KelvoAnalyst_HksReplyDecoder.h"
#include "KelvoTest_MarketFrames.h"

#include <QtTest>

namespace {

using Frames = KelvoTest_MarketFrames;

// 2024-03-01 09:00 in the tests' zone (UTC+8).
constexpr quint32 kNine = 1709254800;

// A flat bar: four equal prices and volume 1, so that a merge with a reply's bar shows which
// values changed.
QSharedPointer<tBar> pendingBar(quint32 time, double price)
{
    auto bar = QSharedPointer<tBar>::create(true);
    bar->time = QDateTime::fromSecsSinceEpoch(time);
    bar->open = bar->close = bar->high = bar->low = price;
    bar->volume = 1;
    return bar;
}

QSharedPointer<tFBFJItem> item(quint32 time, double price)
{
    auto tick = QSharedPointer<tFBFJItem>::create();
    tick->time = QDateTime::fromSecsSinceEpoch(time);
    tick->price = price;
    tick->volume = 1;
    return tick;
}

// The record's order is time, open, close, high, low, volume, amount. Price 10 gives open 10,
// close 11, high 12 and low 9, so two swapped prices would show.
QByteArray oneBar(quint32 time, float price, float volume = 2, float amount = 21)
{
    return Frames::hksBar({time, price, price + 1, price + 2, price - 1, volume, amount});
}

// Feeds the stream in pieces of `chunk` bytes (0: whole) and returns
// whether it stayed in step; bytes the decoder left wait for the next piece.
bool feed(HksRecordingSink& sink, const QByteArray& stream, HksLink link, int chunk, QByteArray* left = nullptr)
{
    HksDecoderState state;
    QByteArray buffer;
    const int step = chunk > 0 ? chunk : qMax(1, stream.size());
    for (int at = 0; at < stream.size(); at += step) {
        buffer += stream.mid(at, step);
        // The pieces not yet fed are added to what the buffer still holds, so `left` does not
        // depend on the piece size.
        if (!decodeHksReply(state, buffer, link, sink)) {
            if (left)
                *left = buffer + stream.mid(at + step);
            return false;
        }
    }
    // The loop never runs for an empty stream, so the decoder gets its one call here.
    if (stream.isEmpty() && !decodeHksReply(state, buffer, link, sink))
        return false;
    if (left)
        *left = buffer;
    return true;
}

} // namespace

class tst_HksReplyDecoder : public QObject
{
    Q_OBJECT

private slots:
    void barBlockOfPendingId_data();
    void barBlockOfPendingId();
    void flagsChooseTheTable_data();
    void flagsChooseTheTable();
    void countKeepsItsLow16Bits();
    void amountBecomesAveragePrice_data();
    void amountBecomesAveragePrice();
    void firstBarJoinsThePendingBars_data();
    void firstBarJoinsThePendingBars();
    void tickBlockWithChangesAndSteps();
    void tickBlockJoinsThePendingTicks();
    void sessionNumbersInReplyOrder();
    void outOfStepKinds_data();
    void outOfStepKinds();
    void snapshotPacketHoldsTheOldestSet();
    void emptyQuoteBlockEndsWithoutMoreBytes();
    void blocksOfTheOtherLinkAreSkipped();
};

void tst_HksReplyDecoder::barBlockOfPendingId_data()
{
    QTest::addColumn<int>("chunk");
    QTest::newRow("whole") << 0;
    QTest::newRow("byte by byte") << 1;
    QTest::newRow("in threes") << 3;
}

void tst_HksReplyDecoder::barBlockOfPendingId()
{
    QFETCH(int, chunk);
    // The byte 0x10 is a block of its own without a count. After it come kind 5, flags 0, id 7 in
    // two bytes and count 1 in four, low byte first, then one record. Pieces of three bytes
    // therefore end inside the count.
    const QByteArray stream = QByteArray::fromHex("100500070001000000") + oneBar(kNine + 60, 10);

    HksRecordingSink pending;
    pending.fsBars[7] = {pendingBar(kNine, 9)};
    pending.sessions = {41};
    QVERIFY(feed(pending, stream, HksLink::Chart, chunk));
    QCOMPARE(pending.series.size(), 1);
    const tGraphData& series = *pending.series.first();
    QCOMPARE(series.mapID, 7);
    QCOMPARE(series.period, 9);
    QCOMPARE(series.sessionNum, 41);
    QCOMPARE(series.bars.size(), 2);
    QCOMPARE(series.bars.at(1)->time, QDateTime::fromSecsSinceEpoch(kNine + 60));
    QCOMPARE(series.bars.at(1)->close, 11.0);
    QVERIFY(pending.fsBars.isEmpty());

    // With no entry under 7 the same block is read to its end and dropped, so the stream stays in
    // step but no event comes of it.
    HksRecordingSink none;
    none.sessions = {41};
    QVERIFY(feed(none, stream, HksLink::Chart, chunk));
    QVERIFY(none.events.isEmpty());
    // No reply to match, so the request's number is still there.
    QCOMPARE(none.sessions, QList<int>{41});
}

void tst_HksReplyDecoder::flagsChooseTheTable_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("period");
    // Low bits of 0 pick the time-sharing table, period 9; the other values here pick the day
    // table, period 6. 0x20 & 0x1f is 0, while 0x21 & 0x1f is 1.
    QTest::newRow("0x20: only the low five bits count") << 0x20 << 9;
    QTest::newRow("0x21: day bars") << 0x21 << 6;
    QTest::newRow("0x00: time-sharing") << 0x00 << 9;
    QTest::newRow("0x1f: day bars") << 0x1f << 6;
}

void tst_HksReplyDecoder::flagsChooseTheTable()
{
    QFETCH(int, flags);
    QFETCH(int, period);
    HksRecordingSink sink;
    // Only the table the flags choose has the id.
    (period == 9 ? sink.fsBars : sink.dayBars)[3] = {};
    QVERIFY(feed(sink, Frames::hksBarBlock(quint8(flags), 3, 1, oneBar(kNine, 5)), HksLink::Chart, 1));
    QCOMPARE(sink.series.size(), 1);
    QCOMPARE(sink.series.first()->period, period);

    // The id now stands only in the table the flags do not choose. Looking there too would join a
    // reply to bars of the wrong period.
    HksRecordingSink other;
    (period == 9 ? other.dayBars : other.fsBars)[3] = {};
    QVERIFY(feed(other, Frames::hksBarBlock(quint8(flags), 3, 1, oneBar(kNine, 5)), HksLink::Chart, 0));
    QVERIFY(other.series.isEmpty());
}

void tst_HksReplyDecoder::countKeepsItsLow16Bits()
{
    HksRecordingSink sink;
    sink.fsBars[1] = {};
    // The count bytes 02 00 01 00 make 65538, whose low 16 bits are 2. Taken whole, the count
    // would keep the decoder waiting for 65536 more records. The 0x10 byte at the end shows that
    // reading goes on right behind the second record.
    QByteArray stream = QByteArray::fromHex("05000100") + QByteArray::fromHex("02000100") + oneBar(kNine, 1)
        + oneBar(kNine + 60, 2) + Frames::hksBlock(16, 0, QByteArray()).left(1);
    QByteArray left;
    QVERIFY(feed(sink, stream, HksLink::Chart, 0, &left));
    QCOMPARE(sink.series.size(), 1);
    QCOMPARE(sink.series.first()->bars.size(), 2);
    QVERIFY(left.isEmpty());
}

void tst_HksReplyDecoder::amountBecomesAveragePrice_data()
{
    QTest::addColumn<float>("volume");
    QTest::addColumn<float>("amount");
    QTest::addColumn<double>("average");
    QTest::newRow("21 over 2") << 2.0f << 21.0f << 10.5;
    QTest::newRow("no volume") << 0.0f << 21.0f << 0.0;
    QTest::newRow("volume below 1e-5") << 0.000001f << 21.0f << 0.0;
    // 10 / -4 = -2.5: the cut-off goes by the size of the volume and not by its sign, so this one
    // is divided.
    QTest::newRow("negative volume") << -4.0f << 10.0f << -2.5;
}

void tst_HksReplyDecoder::amountBecomesAveragePrice()
{
    QFETCH(float, volume);
    QFETCH(float, amount);
    QFETCH(double, average);
    HksRecordingSink sink;
    sink.fsBars[2] = {};
    QVERIFY(feed(sink, Frames::hksBarBlock(0, 2, 1, oneBar(kNine, 7, volume, amount)), HksLink::Chart, 0));
    QCOMPARE(sink.series.size(), 1);
    QCOMPARE(sink.series.first()->bars.first()->amount(), average);
    QCOMPARE(sink.series.first()->bars.first()->volume, double(volume));
}

void tst_HksReplyDecoder::firstBarJoinsThePendingBars_data()
{
    QTest::addColumn<quint32>("firstTime");
    QTest::addColumn<QStringList>("closes");
    // Pending bars at 9:00, 9:01, 9:02 close 1, 2, 3; the reply's two bars
    // close 11 and 12 (open 10), a minute apart.
    QTest::newRow("at a pending time: merged, later pending bars dropped")
        << kNine + 60 << QStringList{"1", "11", "12"};
    QTest::newRow("after the last pending bar: appended")
        << kNine + 180 << QStringList{"1", "2", "3", "11", "12"};
    QTest::newRow("between pending bars: later pending bars dropped")
        << kNine + 90 << QStringList{"1", "2", "11", "12"};
    QTest::newRow("before every pending bar: the reply alone") << kNine - 60 << QStringList{"11", "12"};
}

// The reply's first time cuts the pending list: earlier bars stay, a bar at that very time is
// merged, later ones go. A first time of 9:01:30 keeps the bars of 9:00 and 9:01 and drops 9:02,
// which gives 1, 2, 11, 12.
void tst_HksReplyDecoder::firstBarJoinsThePendingBars()
{
    QFETCH(quint32, firstTime);
    QFETCH(QStringList, closes);
    HksRecordingSink sink;
    sink.dayBars[9] = {pendingBar(kNine, 1), pendingBar(kNine + 60, 2), pendingBar(kNine + 120, 3)};
    const QByteArray records = oneBar(firstTime, 10) + oneBar(firstTime + 60, 11);
    QVERIFY(feed(sink, Frames::hksBarBlock(1, 9, 2, records), HksLink::Chart, 0));
    QCOMPARE(sink.series.size(), 1);
    QStringList got;
    for (const auto& bar : qAsConst(sink.series.first()->bars))
        got << QString::number(bar->close);
    QCOMPARE(got, closes);
    if (firstTime == kNine + 60) {
        // The pending bar keeps its open and time and takes the rest.
        const tBar& merged = *sink.series.first()->bars.at(1);
        // The reply's bar has open 10, high 12, low 9 and volume 2. The low stays at 2, below the
        // reply's 9, and the volume is the reply's 2, not the sum 3.
        QCOMPARE(merged.open, 2.0);
        QCOMPARE(merged.high, 12.0);
        QCOMPARE(merged.low, 2.0);
        QCOMPARE(merged.volume, 2.0);
    }
}

// The number after "c" is the price change from the tick before: 0 for the first, 11 - 10 = 1 for
// the third. A price step stands for a run of ticks at one price and shows the run's last tick, so
// the two ticks at 10 give one step with the second's time and its volume 6, not 5 + 6.
void tst_HksReplyDecoder::tickBlockWithChangesAndSteps()
{
    const QByteArray records = Frames::hksTick(kNine, 10, 5) + Frames::hksTick(kNine + 1, 10, 6)
        + Frames::hksTick(kNine + 2, 11, 7);
    for (int chunk : {0, 1}) {
        HksRecordingSink sink;
        sink.sessions = {8};
        QVERIFY(feed(sink, Frames::hksTickBlock(4, 3, records), HksLink::Chart, chunk));
        QCOMPARE(sink.ticks.size(), 1);
        const tFBFJData& packet = *sink.ticks.first();
        QCOMPARE(packet.mapID, 4);
        QCOMPARE(packet.sessionNum, 8);
        QCOMPARE(HksRecordingSink::describe(packet.ticks),
                 QStringLiteral("[10@%1v5c0 10@%2v6c0 11@%3v7c1]").arg(kNine).arg(kNine + 1).arg(kNine + 2));
        QCOMPARE(HksRecordingSink::describe(packet.priceSteps),
                 QStringLiteral("[10@%1v6c0 11@%2v7c1]").arg(kNine + 1).arg(kNine + 2));
    }
}

void tst_HksReplyDecoder::tickBlockJoinsThePendingTicks()
{
    HksRecordingSink sink;
    // The cached part of the day ends with the reply's first second and
    // price.
    sink.pendingTicks[4] = {item(kNine - 5, 9), item(kNine, 10), item(kNine, 10)};
    sink.pendingSteps[4] = {item(kNine - 5, 9), item(kNine, 10)};
    const QByteArray records = Frames::hksTick(kNine, 10, 1) + Frames::hksTick(kNine + 3, 12, 1);
    QVERIFY(feed(sink, Frames::hksTickBlock(4, 2, records), HksLink::Chart, 0));
    // The two cached ticks at the reply's first second give way to the reply's one, which leaves
    // 9, 10, 12 instead of five ticks. The cached step at 10 and the reply's step at 10 likewise
    // become one, so there are 3 steps and not 4.
    QCOMPARE(sink.ticks.size(), 1);
    const tFBFJData& packet = *sink.ticks.first();
    QCOMPARE(packet.ticks.size(), 3);
    QCOMPARE(packet.ticks.at(0)->price, 9.0);
    QCOMPARE(packet.ticks.at(1)->time.toSecsSinceEpoch(), qint64(kNine));
    QCOMPARE(packet.priceSteps.size(), 3);
    QCOMPARE(packet.priceSteps.at(1)->price, 10.0);
    QVERIFY(sink.pendingTicks.isEmpty());

    // A tick block without pending ticks goes out with its own ticks.
    QVERIFY(feed(sink, Frames::hksTickBlock(5, 1, Frames::hksTick(kNine, 3, 1)), HksLink::Chart, 0));
    QCOMPARE(sink.ticks.size(), 2);
    QCOMPARE(sink.ticks.last()->ticks.size(), 1);
}

// Numbers go out by position, not by id: the blocks for ids 1, 3 and 2 get 5, 6 and 7. A block
// without records takes a number too, and the tick block needs no pending entry to do so.
void tst_HksReplyDecoder::sessionNumbersInReplyOrder()
{
    HksRecordingSink sink;
    sink.sessions = {5, 6, 7};
    sink.fsBars[1] = {};
    sink.dayBars[2] = {};
    const QByteArray stream = Frames::hksBarBlock(0, 1, 1, oneBar(kNine, 1))
        + Frames::hksTickBlock(3, 0, QByteArray()) + Frames::hksBarBlock(1, 2, 0, QByteArray());
    QVERIFY(feed(sink, stream, HksLink::Chart, 1));
    QCOMPARE(sink.series.size(), 2);
    QCOMPARE(sink.series.at(0)->sessionNum, 5);
    QCOMPARE(sink.ticks.first()->sessionNum, 6);
    QCOMPARE(sink.series.at(1)->sessionNum, 7);
    QCOMPARE(sink.series.at(1)->period, 6);
    // With no request left, a reply gets -1.
    sink.fsBars[1] = {};
    QVERIFY(feed(sink, Frames::hksBarBlock(0, 1, 0, QByteArray()), HksLink::Chart, 0));
    QCOMPARE(sink.series.last()->sessionNum, -1);
}

void tst_HksReplyDecoder::outOfStepKinds_data()
{
    // Kinds 6, 7 and 255 stop the decoder even with a count of 0. Kind 0 passes only if its count
    // is 0 after the cut to 16 bits, as 0x10000 & 0xffff is.
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("count");
    QTest::addColumn<bool>("inStep");
    QTest::newRow("kind 7") << 7 << 0u << false;
    QTest::newRow("kind 255 with a count") << 255 << 3u << false;
    QTest::newRow("kind 6") << 6 << 0u << false;
    QTest::newRow("kind 0 empty") << 0 << 0u << true;
    QTest::newRow("kind 0 with records") << 0 << 1u << false;
    QTest::newRow("kind 0, count 0x10000 reads as 0") << 0 << 0x10000u << true;
}

void tst_HksReplyDecoder::outOfStepKinds()
{
    QFETCH(int, kind);
    QFETCH(quint32, count);
    QFETCH(bool, inStep);
    for (HksLink link : {HksLink::Quote, HksLink::Chart}) {
        HksRecordingSink sink;
        sink.fsBars[1] = {};
        sink.sets = {{1}};
        // A good block after it is decoded only when the stream is in step.
        const QByteArray after = Frames::hksBarBlock(0, 1, 0, QByteArray()) + Frames::hksBlock(2, 0, QByteArray());
        const QByteArray stream = QByteArray(3, char(16)) + Frames::hksBlock(quint8(kind), count, QByteArray()) + after;
        for (int chunk : {0, 1}) {
            // A run uses up the pending entry or the set, so each works on a copy.
            HksRecordingSink run = sink;
            QByteArray left;
            QCOMPARE(feed(run, stream, link, chunk, &left), inStep);
            if (inStep) {
                QCOMPARE(run.events.size(), 1);
                QVERIFY(left.isEmpty());
            } else {
                QVERIFY(run.events.isEmpty());
                // The decoder has taken the bad block's kind and count and nothing beyond them.
                QCOMPARE(left, after);
            }
        }
    }
}

// A snapshot takes the front set, {5, 6, 7}, and leaves {9}. The records name only 5 and 6, so the
// 7 in the result shows that the set comes from the queue and not from the records.
void tst_HksReplyDecoder::snapshotPacketHoldsTheOldestSet()
{
    HksRecordingSink sink;
    sink.sets = {{5, 6, 7}, {9}};
    const QByteArray records = Frames::hksSnapshot(kNine, 5, {10.25f}, {}) + Frames::hksSnapshot(kNine, 6, {3}, {});
    QVERIFY(feed(sink, Frames::hksBlock(2, 2, records), HksLink::Quote, 1));
    QCOMPARE(sink.packets.size(), 1);
    QCOMPARE(sink.sets.size(), 1);

    KelvoAnalyst_HksQuotePacket::Block block;
    QVERIFY(KelvoAnalyst_HksQuotePacket::read(*sink.packets.first(), &block));
    QCOMPARE(block.kind, 2);
    QCOMPARE(block.count, 2);
    QCOMPARE(block.block.mid(KelvoAnalyst_HksQuotePacket::kHeaderSize), records);
    QCOMPARE(block.subscription, (QSet<int>{5, 6, 7}));

    // The raw form: the block as a byte array, then the set's size and ids.
    QDataStream stream(*sink.packets.first());
    QByteArray bytes;
    qint32 size = 0;
    stream >> bytes >> size;
    QCOMPARE(bytes.left(9), QByteArray::fromHex("020000000002000000"));
    QCOMPARE(size, 3);

    // A depth block carries no set and takes none.
    QVERIFY(feed(sink, Frames::hksBlock(3, 1, Frames::hksDepth(6, {})), HksLink::Quote, 0));
    QCOMPARE(sink.sets.size(), 1);
    QVERIFY(KelvoAnalyst_HksQuotePacket::read(*sink.packets.last(), &block));
    QCOMPARE(block.kind, 3);
    QVERIFY(block.subscription.isEmpty());
}

// A block with count 0 is complete at its last count byte. Waiting for one byte more would hold it
// back until the next block arrives.
void tst_HksReplyDecoder::emptyQuoteBlockEndsWithoutMoreBytes()
{
    HksRecordingSink sink;
    QByteArray left;
    QVERIFY(feed(sink, Frames::hksBlock(3, 0, QByteArray()), HksLink::Quote, 1, &left));
    QCOMPARE(sink.packets.size(), 1);
    QVERIFY(left.isEmpty());

    // A part-arrived trade block waits in the buffer.
    HksRecordingSink part;
    const QByteArray trade = Frames::hksBlock(4, 1, Frames::hksTrade(kNine, 2, 12.5f, 0, 3, 0));
    // A missing byte is no error: decodeHksReply() returns true and leaves the record in the
    // buffer.
    QVERIFY(feed(part, trade.left(trade.size() - 1), HksLink::Quote, 0, &left));
    QVERIFY(part.packets.isEmpty());
    // Kind and count are taken; 21 of the record's 22 bytes wait.
    QCOMPARE(left.size(), 21);
}

// The other link's blocks come first, so a link finds its own only if each foreign block is
// stepped over by its exact length. Skipping must also leave the session numbers and sets alone,
// or later replies would get the wrong ones.
void tst_HksReplyDecoder::blocksOfTheOtherLinkAreSkipped()
{
    const QByteArray quoteBlocks = Frames::hksBlock(2, 1, Frames::hksSnapshot(kNine, 5, {1}, {}))
        + Frames::hksBlock(4, 1, Frames::hksTrade(kNine, 5, 1, 0, 1, 0));
    const QByteArray chartBlocks = Frames::hksBarBlock(0, 5, 1, oneBar(kNine, 1))
        + Frames::hksTickBlock(5, 1, Frames::hksTick(kNine, 1, 1));
    HksRecordingSink chart;
    chart.fsBars[5] = {};
    chart.sets = {{5}};
    chart.sessions = {1, 2};
    QVERIFY(feed(chart, quoteBlocks + chartBlocks, HksLink::Chart, 0));
    QCOMPARE(chart.events.size(), 2);
    QVERIFY(chart.packets.isEmpty());
    QCOMPARE(chart.sets.size(), 1);

    HksRecordingSink quote;
    quote.fsBars[5] = {};
    quote.sets = {{5}};
    quote.sessions = {1, 2};
    QVERIFY(feed(quote, chartBlocks + quoteBlocks, HksLink::Quote, 0));
    QCOMPARE(quote.packets.size(), 2);
    QVERIFY(quote.series.isEmpty() && quote.ticks.isEmpty());
    QCOMPARE(quote.sessions.size(), 2);
}

QTEST_GUILESS_MAIN(tst_HksReplyDecoder)
#include "tst_HksReplyDecoder.moc"
