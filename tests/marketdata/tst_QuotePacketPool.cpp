#include "QuotePacketPool.h"

#include <QtTest>

#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace {

using Packet = QSharedPointer<QByteArray>;

// Packets of `size` bytes, each filled with its own letter.
std::vector<Packet> filledPackets(QuotePacketPool& pool, int count, int size)
{
    std::vector<Packet> packets;
    for (int i = 0; i < count; ++i) {
        packets.push_back(pool.packet(size));
        packets.back()->fill(char('a' + i % 26));
    }
    return packets;
}

// Lets go of the packets in a thread of their own, which passes the arrays
// on when it ends.
void letGoInAnotherThread(std::vector<Packet> packets)
{
    std::thread([held = std::move(packets)]() mutable { held.clear(); }).join();
}

// The arrays of the packets, to tell them again.
QSet<const QByteArray*> arraysOf(const std::vector<Packet>& packets)
{
    QSet<const QByteArray*> arrays;
    for (const Packet& packet : packets)
        arrays << packet.data();
    return arrays;
}

} // namespace

// The quote link's packets: their arrays come back when the last holder
// lets go, from any thread, and never change under a holder's copy.
class tst_QuotePacketPool : public QObject
{
    Q_OBJECT

private slots:
    void packetsHaveTheirSize();
    void arraysComeBackFromAnotherThread();
    void aThreadPassesOnABatchAtATime();
    void copiesOfTheBytesStayAsTheyWere();
    void heldPacketsAreNotHandedOutAgain();
    void grownArraysAreNotKept();
    void keepsAtMostItsShare();
};

void tst_QuotePacketPool::packetsHaveTheirSize()
{
    QuotePacketPool pool;
    for (int size : {98, 4, 120, 0, 98}) {
        Packet packet = pool.packet(size);
        QVERIFY(packet);
        QCOMPARE(packet->size(), size);
        QCOMPARE(packet->constData()[size], '\0');
    }
}

void tst_QuotePacketPool::arraysComeBackFromAnotherThread()
{
    QuotePacketPool pool;
    std::vector<Packet> packets = filledPackets(pool, 50, 98);
    const QSet<const QByteArray*> arrays = arraysOf(packets);
    // The receiver in another thread holds the last references.
    letGoInAnotherThread(std::move(packets));

    for (int i = 0; i < 50; ++i) {
        const Packet packet = pool.packet(98);
        QVERIFY2(arrays.contains(packet.data()), qPrintable(QStringLiteral("packet %1 is new").arg(i)));
    }
}

void tst_QuotePacketPool::aThreadPassesOnABatchAtATime()
{
    std::vector<Packet> packets;
    {
        QuotePacketPool pool;
        packets = filledPackets(pool, QuotePacketPool::kBatch, 98);
    }
    const QSet<const QByteArray*> arrays = arraysOf(packets);
    Packet last = packets.back();
    packets.pop_back();

    // How many of the arrays a pool of its own takes up now.
    const auto takenUp = [&arrays] {
        QuotePacketPool pool;
        std::vector<Packet> handedOut;
        for (int i = 0; i <= QuotePacketPool::kKept; ++i)
            handedOut.push_back(pool.packet(98));
        return (arraysOf(handedOut) & arrays).size();
    };

    std::promise<void> allButOneGone, lookedOnce, oneMoreGone, lookedTwice;
    std::thread receiver([&, held = std::move(packets)]() mutable {
        held.clear();
        allButOneGone.set_value();
        lookedOnce.get_future().wait();
        last.reset();
        oneMoreGone.set_value();
        // Still running when the pool looks again.
        lookedTwice.get_future().wait();
    });
    allButOneGone.get_future().wait();
    const int early = takenUp();
    lookedOnce.set_value();
    oneMoreGone.get_future().wait();
    const int full = takenUp();
    lookedTwice.set_value();
    receiver.join();

    QCOMPARE(early, 0);
    QCOMPARE(full, QuotePacketPool::kBatch);
}

void tst_QuotePacketPool::copiesOfTheBytesStayAsTheyWere()
{
    QuotePacketPool pool;
    Packet packet = pool.packet(4);
    std::memcpy(packet->data(), "abcd", 4);
    const QByteArray* array = packet.data();
    const QByteArray copy = *packet;
    std::vector<Packet> held;
    held.push_back(std::move(packet));
    letGoInAnotherThread(std::move(held));

    // The array given back last is the first a pool that holds none takes.
    QuotePacketPool taker;
    const Packet next = taker.packet(4);
    QCOMPARE(next.data(), array);
    std::memcpy(next->data(), "wxyz", 4);
    QCOMPARE(copy, QByteArray("abcd"));
    QCOMPARE(*next, QByteArray("wxyz"));
}

void tst_QuotePacketPool::heldPacketsAreNotHandedOutAgain()
{
    QuotePacketPool pool;
    std::vector<Packet> held = filledPackets(pool, 30, 98);
    // Packets let go of while others are held.
    for (int round = 0; round < 3; ++round)
        filledPackets(pool, 40, 98);
    const QSet<const QByteArray*> arrays = arraysOf(filledPackets(pool, 100, 98));
    QCOMPARE(arrays.size(), 100);
    for (int i = 0; i < 30; ++i) {
        QVERIFY(!arrays.contains(held[size_t(i)].data()));
        QCOMPARE(*held[size_t(i)], QByteArray(98, char('a' + i % 26)));
    }
}

void tst_QuotePacketPool::grownArraysAreNotKept()
{
    QuotePacketPool pool;
    std::vector<Packet> grown = filledPackets(pool, 1, 98);
    grown.back()->resize(QuotePacketPool::kLargestKept * 4);
    letGoInAnotherThread(std::move(grown));
    // Held, so that everything the pool holds is handed out.
    std::vector<Packet> handedOut;
    for (int i = 0; i <= QuotePacketPool::kKept; ++i) {
        handedOut.push_back(pool.packet(98));
        QVERIFY(handedOut.back()->capacity() <= QuotePacketPool::kLargestKept);
    }
}

void tst_QuotePacketPool::keepsAtMostItsShare()
{
    // Arrays that come back carry a capacity no new packet of 10 bytes has.
    QuotePacketPool giver;
    std::vector<Packet> packets;
    for (int i = 0; i < QuotePacketPool::kKept + 100; ++i) {
        packets.push_back(giver.packet(200));
        packets.back()->resize(10);
    }
    letGoInAnotherThread(std::move(packets));
    packets.clear();

    QuotePacketPool taker;
    int used = 0;
    for (int i = 0; i < QuotePacketPool::kKept + 100; ++i) {
        packets.push_back(taker.packet(10));
        if (packets.back()->capacity() >= 200)
            ++used;
    }
    QCOMPARE(used, QuotePacketPool::kKept);
}

QTEST_GUILESS_MAIN(tst_QuotePacketPool)

#include "tst_QuotePacketPool.moc"
