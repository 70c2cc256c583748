/*
 * Checks the quote link in two layers. The parser tests hand byte arrays to the frame parser and
 * read the resulting packets back, while the link tests run the whole interface against a loopback
 * server that plays scripted chunks. The parser carries state from frame to frame: a code frame
 * names an id, later quote frames for that id become packets bearing the code, and quotes for
 * unnamed ids are dropped. A reset forgets the names, as the link must when it connects again.
 * Damage to a frame length puts the parser out of step, which makes the link reconnect.
 */
#include "GbkCodec.h"
#include "KelvoAnalyst_PriceInterface.h"
#include "KelvoAnalyst_PriceInterfaceWire.h"
#include "KelvoTest_MarketFrames.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_TcpServer.h"
#include "KelvoTest_WaitFor.h"
#include "LinkTesting.h"

#include <QtTest>

namespace {

using Frames = KelvoTest_MarketFrames;
using Server = KelvoTest_TcpServer;
using Wire = KelvoAnalyst_PriceInterfaceWire;
using Packets = QVector<QSharedPointer<QByteArray>>;

// A packet read back.
struct Quote
{
    QString code;
    qint32 market = 0;
    // Must have its full size beforehand, because readPacket writes straight into its data.
    Frames::QuoteWords words = Frames::QuoteWords(Wire::kQuoteWordCount, 0);
};

// A null or malformed packet becomes a code that no test expects, so the comparison fails instead
// of the test crashing. The null check has to stand first, since the second operand dereferences
// the packet.
Quote read(const QSharedPointer<QByteArray>& packet)
{
    Quote quote;
    if (!packet || !Wire::readPacket(*packet, &quote.code, &quote.market, quote.words.data()))
        quote.code = QStringLiteral("<unreadable>");
    return quote;
}

// Packets have to be compared by content; comparing the shared pointers would compare addresses.
QList<QByteArray> bytesOf(const Packets& packets)
{
    QList<QByteArray> bytes;
    for (const QSharedPointer<QByteArray>& packet : packets)
        bytes << *packet;
    return bytes;
}

// A stream of every sort of frame: heartbeats, codes, quotes, a quote for an
// id nobody named, a skipped kind, a code frame whose length carries more.
QByteArray mixedStream()
{
    // Five quote frames give four packets: AG at 3500.5, OIL, CU, and AG at 3501. Id 3 is not
    // named, so its quote yields nothing. The code frame for id 4 is 8 + 24 + 6 = 38 bytes long,
    // and its last six bytes have to be skipped with it.
    return QByteArray("\r\n") + Frames::codeFrame(7, 1, "AG") + Frames::codeFrame(9, 2, "OIL")
        + Frames::quoteFrame(7, 1, Frames::quoteWords(3500.5f, 10, 1000))
        + Frames::quoteFrame(7, 3, Frames::quoteWords(1.0f, 1, 1)) + "\r\n"
        + Frames::priceFrame(7, 7, 1, QByteArray(20, 'x'))
        + Frames::quoteFrame(9, 2, Frames::quoteWords(70.25f, 20, 2000))
        + Frames::priceFrame(1, 7, 4, Frames::codeFrame(0, 0, "CU").mid(8) + QByteArray(6, 'z'))
        + Frames::quoteFrame(7, 4, Frames::quoteWords(8.0f, 3, 3000))
        + Frames::quoteFrame(7, 1, Frames::quoteWords(3501.0f, 11, 1001));
}

QSharedPointer<QByteArray> packetAt(const KelvoTest_SignalWaiter& waiter, int i)
{
    // A missing argument, or one of another type, gives a null pointer, which read turns into the
    // unreadable code.
    return waiter.at(i).value(0).value<QSharedPointer<QByteArray>>();
}

// The two out-parameters stay null in tests that look only at the packets.
Packets parseAll(const QByteArray& bytes, Wire::Outcome* outcome = nullptr, QByteArray* left = nullptr)
{
    return parseOnce<Wire, Packets>(bytes, outcome, left);
}

} // namespace

// The quote link: its frame parser on byte arrays, then the link itself
// against a loopback quote server.
class tst_PriceInterface : public QObject
{
    Q_OBJECT

private slots:
    void codeThenQuoteGivesAPacket();
    void wholeAndSplitAtEveryByteAgree();
    void waitsForWholeFrames_data();
    void waitsForWholeFrames();
    void codes_data();
    void codes();
    void outOfStep_data();
    void outOfStep();
    void resetForgetsCodes();
    void resetForgetsEveryNamedCode_data();
    void resetForgetsEveryNamedCode();
    void randomBytes();
    void unreadablePackets_data();
    void unreadablePackets();
    void packetsReadIntoOneString();

    void linkDeliversPacketsToTheGuiThread();
    void linkOutOfStepReconnectsClean();
};

void tst_PriceInterface::codeThenQuoteGivesAPacket()
{
    Frames::QuoteWords words = Frames::quoteWords(3500.5f, 42, 1700000000, 123.25f);
    // Distinct values from 1008 to 1019, so that a dropped or swapped word shows up in the
    // comparison.
    for (int i = 8; i < 20; ++i)
        words[i] = quint32(1000 + i);
    // Starts as the opposite of the expected outcome, so a parse that does not set it fails the
    // test.
    Wire::Outcome outcome = Wire::OutOfStep;
    QByteArray left;
    const Packets packets = parseAll(
        Frames::codeFrame(0xFFFE, 65535, "AG(T+D)") + Frames::quoteFrame(0xFFFE, 65535, words), &outcome, &left);

    QCOMPARE(outcome, Wire::InStep);
    QCOMPARE(left, QByteArray());
    QCOMPARE(packets.size(), 1);
    // n, code, market (zero-extended), the body as it came.
    const QByteArray& packet = *packets[0];
    // Four bytes of code length, seven of code, four of market and 88 of body make 103, so the
    // body begins at byte 15.
    QCOMPARE(packet.size(), 4 + 7 + 4 + 88);
    QCOMPARE(packet.mid(4, 7), QByteArray("AG(T+D)"));
    // Market and id are only in the eight header bytes that mid(8) cuts off, so zeros serve for
    // them here.
    QCOMPARE(packet.mid(15), Frames::quoteFrame(0, 0, words).mid(8));
    const Quote quote = read(packets[0]);
    QCOMPARE(quote.code, QStringLiteral("AG(T+D)"));
    // The market is 16 bits wide in the frame and 32 in the packet. Sign extension would give -2
    // instead of 65534.
    QCOMPARE(quote.market, 0xFFFE);
    QCOMPARE(quote.words, words);
}

void tst_PriceInterface::wholeAndSplitAtEveryByteAgree()
{
    const QByteArray stream = mixedStream();
    const QList<QByteArray> whole = bytesOf(parseAll(stream));
    QCOMPARE(whole.size(), 4);
    QCOMPARE(read(QSharedPointer<QByteArray>::create(whole[0])).code, QStringLiteral("AG"));
    QCOMPARE(read(QSharedPointer<QByteArray>::create(whole[1])).code, QStringLiteral("OIL"));
    QCOMPARE(read(QSharedPointer<QByteArray>::create(whole[2])).code, QStringLiteral("CU"));
    // AG also came first, so the words, not the code, show that this is the later quote.
    QCOMPARE(read(QSharedPointer<QByteArray>::create(whole[3])).words, Frames::quoteWords(3501.0f, 11, 1001));

    feedSplitAtEveryByte<Wire, Packets>(stream, &bytesOf);
}

void tst_PriceInterface::waitsForWholeFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("left");

    const QByteArray quote = Frames::codeFrame(7, 1, "AG") + Frames::quoteFrame(7, 1, Frames::quoteWords(1, 1, 1));
    // It may be the first half of a heartbeat, so it has to wait for the next byte.
    QTest::newRow("a lone carriage return") << QByteArray("\r") << 1;
    // The heartbeat is consumed, and three bytes are too few for the eight-byte header. The
    // explicit size is needed because the literal contains a NUL.
    QTest::newRow("heartbeat then three header bytes") << QByteArray("\r\n\x02\x00\x60", 5) << 3;
    // The code frame is consumed, and the quote frame of 8 + 88 = 96 bytes lacks one, so 95 stay.
    QTest::newRow("quote short of its last byte") << quote.chopped(1) << 95;
    // The code frame takes 32 bytes. The header after it is complete but announces a body that has
    // not come, so its eight bytes stay in the buffer.
    QTest::newRow("quote short of its length by the header") << quote.left(32 + 8) << 8;
}

void tst_PriceInterface::waitsForWholeFrames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, left);
    Wire::Outcome outcome = Wire::OutOfStep;
    QByteArray rest;
    QVERIFY(parseAll(bytes, &outcome, &rest).isEmpty());
    // Too few bytes are no damage: the parser stays in step and keeps the unread tail for the next
    // call.
    QCOMPARE(outcome, Wire::InStep);
    QCOMPARE(rest, bytes.right(left));
}

void tst_PriceInterface::codes_data()
{
    QTest::addColumn<QByteArray>("codeBytes");
    QTest::addColumn<QString>("code");

    QTest::newRow("short, NUL-padded") << QByteArray("AU") << QStringLiteral("AU");
    // A code that fills its field has no terminator, so the reader has to stop at the width of 24.
    QTest::newRow("exactly 24 characters, no NUL")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWX") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX");
    // The first NUL ends the code, and what follows it in the field is ignored.
    QTest::newRow("NUL in the middle") << QByteArray("AG\0XY", 5) << QStringLiteral("AG");
    // An id named with an empty code still counts as named, so its quote gives a packet.
    QTest::newRow("empty") << QByteArray() << QString();
}

void tst_PriceInterface::codes()
{
    QFETCH(QByteArray, codeBytes);
    QFETCH(QString, code);
    // A later code for the same id replaces the earlier one.
    const Packets packets = parseAll(Frames::codeFrame(7, 5, "OLD") + Frames::codeFrame(7, 5, codeBytes)
                                     + Frames::quoteFrame(7, 5, Frames::quoteWords(1, 1, 1)));
    QCOMPARE(packets.size(), 1);
    QCOMPARE(read(packets[0]).code, code);
    // The packet carries the code without the padding of the frame. Characters equal bytes here
    // because these codes are ASCII.
    QCOMPARE(packets[0]->size(), 4 + code.size() + 4 + 88);
}

void tst_PriceInterface::outOfStep_data()
{
    QTest::addColumn<QByteArray>("bad");

    const QByteArray body = Frames::quoteFrame(7, 1, Frames::quoteWords(1, 1, 1)).mid(8);
    // The last argument replaces the length in the header. Taking a frame of length 0 would not
    // move the parser forward at all.
    QTest::newRow("length 0") << Frames::priceFrame(2, 7, 1, body, 0);
    QTest::newRow("length below the header") << Frames::priceFrame(9, 7, 1, QByteArray(), 7);
    QTest::newRow("length 4, header only") << Frames::priceFrame(9, 7, 1, QByteArray(), 4);
    // A code frame needs 8 + 24 = 32 bytes and a quote frame 96. Here the header itself announces
    // one byte too few, so unlike a frame cut short, waiting for more cannot help.
    QTest::newRow("code frame short of its code") << Frames::priceFrame(1, 7, 1, QByteArray(24, 'A'), 31);
    QTest::newRow("quote frame short of its body") << Frames::priceFrame(2, 7, 1, body, 95);
    QTest::newRow("quote frame of header only") << Frames::priceFrame(2, 7, 1, QByteArray(), 8);
}

void tst_PriceInterface::outOfStep()
{
    QFETCH(QByteArray, bad);
    const QByteArray good = Frames::codeFrame(7, 1, "AG") + Frames::quoteFrame(7, 1, Frames::quoteWords(2, 3, 4));
    const QByteArray after = Frames::quoteFrame(7, 1, Frames::quoteWords(5, 6, 7));
    Wire::Outcome outcome = Wire::InStep;
    QByteArray left;
    const Packets packets = parseAll(good + bad + after, &outcome, &left);

    QCOMPARE(outcome, Wire::OutOfStep);
    // What came before the damage is kept; nothing is read past it.
    QCOMPARE(packets.size(), 1);
    QCOMPARE(read(packets[0]).words, Frames::quoteWords(2, 3, 4));
    // The good frames are consumed, and the buffer then begins at the first byte of the bad one.
    QCOMPARE(left, bad + after);
}

void tst_PriceInterface::resetForgetsCodes()
{
    Wire wire;
    Packets packets;
    QByteArray buffer = Frames::codeFrame(7, 1, "AG") + Frames::quoteFrame(7, 1, Frames::quoteWords(1, 1, 1));
    QCOMPARE(wire.parse(buffer, &packets), Wire::InStep);
    QCOMPARE(packets.size(), 1);

    wire.reset();
    buffer = Frames::quoteFrame(7, 1, Frames::quoteWords(1, 1, 1));
    QCOMPARE(wire.parse(buffer, &packets), Wire::InStep);
    // parse appends to the list, so a count still at 1 means that the second quote gave no packet.
    QCOMPARE(packets.size(), 1);
    // A quote for an unknown id is dropped, not held back until its code arrives.
    QCOMPARE(buffer, QByteArray());
}

void tst_PriceInterface::resetForgetsEveryNamedCode_data()
{
    QTest::addColumn<QList<int>>("ids");

    // The ids are 16 bits wide, so 0 and 65535 are the ends of what the parser has to remember and
    // forget.
    QTest::newRow("lowest") << QList<int>{0};
    QTest::newRow("highest") << QList<int>{65535};
    QTest::newRow("several, high first") << QList<int>{65535, 3, 40000, 0};
    // Naming an id again must not upset the reset. Its quote is also sent twice, so three packets
    // are expected.
    QTest::newRow("one named twice") << QList<int>{12, 12, 13};
}

void tst_PriceInterface::resetForgetsEveryNamedCode()
{
    QFETCH(QList<int>, ids);
    Wire wire;
    // One parser serves all rounds, so rounds 1 and 2 begin with what the reset left behind. The
    // code changes from C0 to C1 to C2, which would expose a name kept from an earlier round.
    for (int round = 0; round < 3; ++round) {
        const QByteArray code = "C" + QByteArray::number(round);
        QByteArray names;
        QByteArray quotes;
        for (const int id : ids) {
            names += Frames::codeFrame(7, quint16(id), code);
            quotes += Frames::quoteFrame(7, quint16(id), Frames::quoteWords(1, 1, 1));
        }
        // Before the codes are named on this connection, no quote passes.
        Packets packets;
        QByteArray buffer = quotes;
        QCOMPARE(wire.parse(buffer, &packets), Wire::InStep);
        QCOMPARE(packets.size(), 0);

        buffer = names + quotes;
        QCOMPARE(wire.parse(buffer, &packets), Wire::InStep);
        QCOMPARE(packets.size(), ids.size());
        for (const QSharedPointer<QByteArray>& packet : qAsConst(packets))
            QCOMPARE(read(packet).code, QString::fromLatin1(code));
        wire.reset();
    }
}

void tst_PriceInterface::randomBytes()
{
    // Damage may change what a packet says, but whatever the parser gives out must still have a
    // form that readPacket accepts. A failed QVERIFY leaves only this lambda, not the whole test.
    feedDamagedStreams<Wire, Packets>(mixedStream(), 20240607, [](const Packets& packets) {
        for (const QSharedPointer<QByteArray>& packet : packets)
            QVERIFY(read(packet).code != QStringLiteral("<unreadable>"));
    });
}

void tst_PriceInterface::unreadablePackets_data()
{
    QTest::addColumn<QByteArray>("packet");

    // All zeros would be a readable packet with an empty code. The length is little-endian, so
    // 0x80 in its fourth byte sets the sign bit and makes it negative.
    QByteArray negative(4 + 4 + 88, '\0');
    negative[3] = char(0x80);
    // The packet has 99 bytes with room for a code of three, while the length claims four and
    // would need 100.
    QByteArray tooLong(4 + 3 + 4 + 88, '\0');
    tooLong[0] = 4;
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("three bytes") << QByteArray(3, '\0');
    QTest::newRow("negative code length") << negative;
    QTest::newRow("code longer than the packet holds") << tooLong;
    // The code length is 0, so 4 + 4 + 88 = 96 bytes are needed and 95 are there.
    QTest::newRow("body one byte short") << QByteArray(4 + 4 + 87, '\0');
}

void tst_PriceInterface::unreadablePackets()
{
    QFETCH(QByteArray, packet);
    QString code;
    qint32 market = 0;
    quint32 words[Wire::kQuoteWordCount];
    QVERIFY(!Wire::readPacket(packet, &code, &market, words));
}

void tst_PriceInterface::packetsReadIntoOneString()
{
    // The reader keeps the code it holds when the next packet repeats it.
    const QList<QByteArray> codes = {"AG", "AG", "OIL", GbkCodec::fromUnicode(QStringLiteral("白银")), "AG", "", "CU"};
    QByteArray stream;
    for (int i = 0; i < codes.size(); ++i)
        stream += Frames::codeFrame(7, quint16(i), codes[i])
            + Frames::quoteFrame(7, quint16(i), Frames::quoteWords(i, i, i));
    const Packets packets = parseAll(stream);
    QCOMPARE(packets.size(), codes.size());

    // One string serves all packets, so each read begins with the code of the packet before.
    QString code;
    qint32 market = 0;
    quint32 words[Wire::kQuoteWordCount];
    // The codes repeat, change length, leave ASCII, and go from AG to empty at index 5, where a
    // code wrongly kept would show.
    for (int i = 0; i < codes.size(); ++i) {
        QVERIFY(Wire::readPacket(*packets[i], &code, &market, words));
        QCOMPARE(code, GbkCodec::toUnicode(codes[i]));
        QCOMPARE(words[0], Frames::quoteWords(i, i, i)[0]);
    }
    // An empty code reads as an empty text, not a null one, as it always has.
    QString fresh;
    QVERIFY(Wire::readPacket(*packets[5], &fresh, &market, words));
    // A null QString equals an empty one, so only isNull can tell whether the reader assigned the
    // text.
    QVERIFY(fresh.isEmpty() && !fresh.isNull());
}

void tst_PriceInterface::linkDeliversPacketsToTheGuiThread()
{
    Server server;
    // The code frame fills bytes 0 to 31 and the quotes begin at 32, 128 and 224, so cuts at 33
    // and 37 hit a header and those at 100 and 200 a body. Id 2 is not named, which leaves two
    // packets out of three quotes.
    const QByteArray frames = Frames::codeFrame(7, 1, "AG") + Frames::quoteFrame(7, 1, Frames::quoteWords(1, 1, 1))
        + Frames::quoteFrame(7, 2, Frames::quoteWords(2, 2, 2)) + Frames::quoteFrame(7, 1, Frames::quoteWords(3, 3, 3));
    // Cut inside the code, the header and the body of the frames.
    server.setConnectScript(0, {Server::split(frames, {5, 20, 33, 37, 100, 200})});

    KelvoAnalyst_PriceInterface link;
    link.setFirstMsg("{\"cmdCode\":\"7004\",marketIDs:[{marketID:\"7\"}]}\r\n\r\n");
    // A receiver in this thread, as the data manager will be: the packet
    // crosses queued, which needs its type registered.
    QList<QSharedPointer<QByteArray>> received;
    QList<QThread*> threads;
    // Declared after the lists that the lambda fills, so it is destroyed first and its connection
    // ends before they do.
    QObject receiver;
    connect(&link, &KelvoAnalyst_PriceInterface::signal_PriceData, &receiver, [&](QSharedPointer<QByteArray> packet) {
        received << packet;
        threads << QThread::currentThread();
    });
    // The cast makes a port above 32767 negative but keeps its sixteen bits.
    link.start(QStringLiteral("127.0.0.1"), short(server.port()));

    QVERIFY(QTest::qWaitFor([&] { return received.size() >= 2; }, kKelvoTestPatienceMs));
    QVERIFY(server.waitForReceived(0, QByteArray("{\"cmdCode\":\"7004\"")));
    // The wait above ends at the second packet. This one gives a third, which must not come, time
    // to arrive.
    QTest::qWait(50);
    QCOMPARE(received.size(), 2);
    QCOMPARE(read(received[0]).words, Frames::quoteWords(1, 1, 1));
    QCOMPARE(read(received[1]).words, Frames::quoteWords(3, 3, 3));
    QCOMPARE(threads, (QList<QThread*>{QThread::currentThread(), QThread::currentThread()}));
}

void tst_PriceInterface::linkOutOfStepReconnectsClean()
{
    Server server;
    const QByteArray code = Frames::codeFrame(7, 1, "AG");
    // A quote frame whose header says length 0 puts the parser out of step, so the quote of nines
    // behind it must not be delivered.
    const QByteArray bad = Frames::priceFrame(2, 7, 1, QByteArray(88, '\0'), 0);
    server.setConnectScript(0,
                            {Server::whole(code + Frames::quoteFrame(7, 1, Frames::quoteWords(1, 1, 1)) + bad
                                           + Frames::quoteFrame(7, 1, Frames::quoteWords(9, 9, 9)))});
    // The next connection: the old id is no longer known until it is named again.
    server.setConnectScript(1,
                            {Server::whole(Frames::quoteFrame(7, 1, Frames::quoteWords(2, 2, 2))),
                             Server::whole(Frames::codeFrame(7, 1, "AU"), 30),
                             Server::whole(Frames::quoteFrame(7, 1, Frames::quoteWords(3, 3, 3)), 30)});

    auto link = reconnectingLink<KelvoAnalyst_PriceInterface>();
    // Attached before the link starts, so that no packet can slip by unseen.
    KelvoTest_SignalWaiter packets(link.get(), &KelvoAnalyst_PriceInterface::signal_PriceData);
    link->start(QStringLiteral("127.0.0.1"), short(server.port()));
    // The link itself has to drop the damaged connection and then open a second one.
    QVERIFY(server.waitForClosed(0));
    QVERIFY(server.waitForConnections(2));
    QVERIFY(packets.wait(2));
    // Exactly two packets may come: neither the quote behind the damage nor the one sent before
    // the id is named again.
    QVERIFY(packets.stays(2, 100));
    QCOMPARE(read(packetAt(packets, 0)).code, QStringLiteral("AG"));
    QCOMPARE(read(packetAt(packets, 0)).words, Frames::quoteWords(1, 1, 1));
    // AU shows that the name comes from the second connection; a name kept from the first would
    // give AG.
    QCOMPARE(read(packetAt(packets, 1)).code, QStringLiteral("AU"));
    QCOMPARE(read(packetAt(packets, 1)).words, Frames::quoteWords(3, 3, 3));
    // After the reconnect the link must not be left showing an error.
    QCOMPARE(link->errorFlag(), qint16(0));
}

QTEST_GUILESS_MAIN(tst_PriceInterface)

#include "tst_PriceInterface.moc"
