#pragma once

#include "KelvoTest_TcpServer.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QtTest>
#include <memory>

// Helpers for the quote and chart-data links' tests.

// A link that reconnects 20 ms after it lost its connection; not started,
// so that what watches its signals is connected before the first comes.
template <typename Link>
std::unique_ptr<Link> reconnectingLink()
{
    auto link = std::make_unique<Link>();
    link->setReconnectSecs(1);
    link->setReconnectStepMs(20);
    return link;
}

// What a fresh parser gives for the bytes in one read; the outcome and the
// bytes it left when asked.
template <typename Wire, typename Output>
Output parseOnce(const QByteArray& bytes, typename Wire::Outcome* outcome = nullptr, QByteArray* left = nullptr)
{
    Wire wire;
    Output output;
    QByteArray buffer = bytes;
    const typename Wire::Outcome result = wire.parse(buffer, &output);
    if (outcome)
        *outcome = result;
    if (left)
        *left = buffer;
    return output;
}

// Feeds a link's frame parser a good stream cut at every byte into two
// reads, and then a byte a read: every way must give what the whole stream
// in one read gives (compared as `text` makes them).
template <typename Wire, typename Output, typename Text>
void feedSplitAtEveryByte(const QByteArray& stream, Text text)
{
    Wire wholeWire;
    Output whole;
    QByteArray all = stream;
    QCOMPARE(wholeWire.parse(all, &whole), Wire::InStep);
    QCOMPARE(all.size(), 0);

    for (int cut = 0; cut <= stream.size(); ++cut) {
        Wire wire;
        Output output;
        QByteArray buffer = stream.left(cut);
        QCOMPARE(wire.parse(buffer, &output), Wire::InStep);
        buffer += stream.mid(cut);
        QCOMPARE(wire.parse(buffer, &output), Wire::InStep);
        QVERIFY2(text(output) == text(whole), qPrintable(QStringLiteral("cut at %1").arg(cut)));
        QCOMPARE(buffer.size(), 0);
    }

    Wire wire;
    Output output;
    QByteArray buffer;
    for (char byte : stream) {
        buffer += byte;
        QCOMPARE(wire.parse(buffer, &output), Wire::InStep);
    }
    QVERIFY(text(output) == text(whole));
}

// Feeds a link's frame parser random bytes, and a good stream with bytes
// knocked out, in random pieces, as the link would: a stream out of step is
// dropped with its buffer and the parser starts again. No call may grow the
// buffer or leave more than a 16-bit length can ask to wait for; `check`
// sees what each stream gave.
template <typename Wire, typename Output, typename Check>
void feedDamagedStreams(const QByteArray& good, quint32 seed, Check check)
{
    QRandomGenerator random(seed);
    for (int round = 0; round < 400; ++round) {
        QByteArray stream;
        if (round % 2 == 0) {
            stream.resize(int(random.bounded(1, 4000)));
            for (char& byte : stream)
                byte = char(random.bounded(256));
        } else {
            stream = good + good;
            for (int hits = int(random.bounded(1, 6)); hits > 0; --hits)
                stream[int(random.bounded(stream.size()))] = char(random.bounded(256));
        }
        Wire wire;
        Output output;
        QByteArray buffer;
        int pos = 0;
        while (pos < stream.size()) {
            const int piece = int(random.bounded(1, 300));
            buffer += stream.mid(pos, piece);
            pos += piece;
            const int before = buffer.size();
            if (wire.parse(buffer, &output) == Wire::OutOfStep) {
                buffer.clear();
                wire.reset();
            }
            QVERIFY(buffer.size() <= before);
            QVERIFY(buffer.size() < 65536);
        }
        check(output);
        if (QTest::currentTestFailed())
            return;
    }
}
