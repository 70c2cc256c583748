/*
 * Tests how a QPeltClient_TradeFraming cuts a byte stream into messages ending in CR LF CR LF,
 * decodes them from GBK and refuses overlong ones. Each test puts bytes in a buffer it owns and
 * calls take(), which removes the finished messages from the front and leaves the rest for a later
 * read. The framing keeps state between calls, so one object belongs with one buffer, and reset()
 * must come before another buffer is used. Two tests use very large input with a time bound, to
 * catch work that grows with the square of the input.
 */
#include "GbkCodec.h"
#include "QPeltClient_TradeFraming.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

QByteArray gbk(const QString& text)
{
    return GbkCodec::fromUnicode(text);
}

// About 1 GB, far above the largest buffer here (6.6 MB) and still within int, so the length check
// stays out of the way.
const int kNoLimit = 1 << 30;

// qFail records the failure but does not leave the function, and QFAIL's bare return would not
// compile where a list is returned. A caller therefore carries on with whatever came out.
QStringList take(QPeltClient_TradeFraming& framing, QByteArray& buffer)
{
    const QStringList messages = framing.take(buffer);
    if (framing.outOfStep())
        QTest::qFail("out of step", __FILE__, __LINE__);
    return messages;
}

} // namespace

class tst_TradeFraming : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data first, then runs the slot of the same name once for
    // each row.
    void cutsAtTheSeparator_data();
    void cutsAtTheSeparator();
    void aMessageSplitAtEveryByteComesOnce();
    void aFloodOfSmallMessagesIsCutInOnePass();
    void anOverlongMessagePutsTheStreamOutOfStep_data();
    void anOverlongMessagePutsTheStreamOutOfStep();
    void aLongMessageTrickledInIsSearchedOnce();
    void resetForgetsTheSearchedBytes();
};

void tst_TradeFraming::cutsAtTheSeparator_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("left");

    QTest::newRow("two messages in one read, in order")
        << QByteArray("{\"Bc\":\"a\"}\r\n\r\n{\"Bc\":\"b\"}\r\n\r\n") << QStringList{"{\"Bc\":\"a\"}", "{\"Bc\":\"b\"}"}
        << QByteArray();
    QTest::newRow("no separator yet keeps every byte")
        << QByteArray("{\"Bc\":\"a\"}\r\n\r") << QStringList() << QByteArray("{\"Bc\":\"a\"}\r\n\r");
    QTest::newRow("the start of the next message waits")
        << QByteArray("one\r\n\r\ntw") << QStringList{"one"} << QByteArray("tw");
    QTest::newRow("a leading separator gives nothing")
        << QByteArray("\r\n\r\nx\r\n\r\n") << QStringList{"x"} << QByteArray();
    QTest::newRow("separators only give nothing") << QByteArray("\r\n\r\n\r\n\r\n") << QStringList() << QByteArray();
    // The NUL is appended as a char because a QByteArray built from one literal would end at it.
    // "def" is dropped, yet "next" still arrives, so the search for the separator runs past the
    // NUL.
    QTest::newRow("a NUL cuts the message") << QByteArray("abc") + '\0' + "def\r\n\r\nnext\r\n\r\n"
                                            << QStringList{"abc", "next"} << QByteArray();
    // Unlike a leading separator, which yields no entry, this yields one empty string.
    QTest::newRow("a NUL first leaves an empty message") << QByteArray(1, '\0') + "abc\r\n\r\n"
                                                         << QStringList{""} << QByteArray();
    // The separator starts at the CR at index 3, so the line feed at index 2 belongs to the
    // message.
    QTest::newRow("a line feed before the separator stays in the message")
        << QByteArray("{}\n\r\n\r\n") << QStringList{"{}\n"} << QByteArray();
    QTest::newRow("GBK text is decoded") << gbk("{\"mpname\":\"白银\"}\r\n\r\n") << QStringList{"{\"mpname\":\"白银\"}"}
                                         << QByteArray();
    QTest::newRow("three carriage returns and a line feed are no separator")
        << QByteArray("a\r\r\r\nb\r\n\r\n") << QStringList{"a\r\r\r\nb"} << QByteArray();
}

void tst_TradeFraming::cutsAtTheSeparator()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, left);

    QPeltClient_TradeFraming framing(kNoLimit);
    QByteArray buffer = bytes;
    QCOMPARE(framing.take(buffer), messages);
    QVERIFY(!framing.outOfStep());
    QCOMPARE(buffer, left);
}

void tst_TradeFraming::aMessageSplitAtEveryByteComesOnce()
{
    const QByteArray stream = gbk("{\"Bc\":\"update_user\",\"Para\":\"白银\"}\r\n\r\n");
    // Both ends count: cut 0 starts with an empty read, and the last cut adds nothing in the
    // second. Some cuts fall inside a two-byte GBK character, so decoding has to wait for the
    // whole message.
    for (int cut = 0; cut <= stream.size(); ++cut) {
        QPeltClient_TradeFraming framing(kNoLimit);
        QByteArray buffer = stream.left(cut);
        QStringList got = take(framing, buffer);
        buffer += stream.mid(cut);
        got += take(framing, buffer);
        QVERIFY2(got == QStringList{"{\"Bc\":\"update_user\",\"Para\":\"白银\"}"},
                 qPrintable(QStringLiteral("cut at %1").arg(cut)));
        QVERIFY(buffer.isEmpty());
    }

    // A byte a read, twice over.
    QPeltClient_TradeFraming framing(kNoLimit);
    QByteArray buffer;
    QStringList got;
    for (char byte : stream + stream) {
        buffer += byte;
        got += take(framing, buffer);
    }
    QCOMPARE(got.size(), 2);
    QCOMPARE(got.at(1), got.at(0));
    QVERIFY(buffer.isEmpty());
}

void tst_TradeFraming::aFloodOfSmallMessagesIsCutInOnePass()
{
    // 6.6 MB of eleven-byte messages: removing each from the front on its own
    // would move about 2 TB, minutes of copying even on a fast machine; one
    // pass takes well under a second (several under the sanitizers).
    const int count = 600000;
    QByteArray buffer = QByteArray("{\"n\":1}\r\n\r\n").repeated(count) + "tail";
    QPeltClient_TradeFraming framing(kNoLimit);
    QElapsedTimer timer;
    timer.start();
    const QStringList messages = take(framing, buffer);
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    QCOMPARE(messages.size(), count);
    QCOMPARE(messages.last(), QString("{\"n\":1}"));
    QCOMPARE(buffer, QByteArray("tail"));
}

void tst_TradeFraming::anOverlongMessagePutsTheStreamOutOfStep_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("outOfStep");
    QTest::addColumn<QByteArray>("left");

    // The limit is 8 bytes.
    QTest::newRow("a message of the limit passes")
        << QByteArray("a\r\n\r\n12345678\r\n\r\n") << QStringList{"a", "12345678"} << false << QByteArray();
    QTest::newRow("one byte over stops after the messages before it")
        << QByteArray("a\r\n\r\n123456789\r\n\r\nb\r\n\r\n") << QStringList{"a"} << true
        << QByteArray("123456789\r\n\r\nb\r\n\r\n");
    // These 11 bytes exceed the limit of 8, but the last three may belong to a separator, so the
    // message can still turn out to fit.
    QTest::newRow("the limit waiting with most of its separator")
        << QByteArray("12345678\r\n\r") << QStringList() << false << QByteArray("12345678\r\n\r");
    // With 9 bytes before the first CR, no later input can bring this message within 8, so it
    // fails without waiting for the separator.
    QTest::newRow("one byte over, waiting without separator")
        << QByteArray("a\r\n\r\n123456789\r\n\r") << QStringList{"a"} << true << QByteArray("123456789\r\n\r");
    // The length counted is 4 + 1 + 5 = 10 bytes, though the text before the NUL has only 4.
    QTest::newRow("a NUL does not shorten what counts") << QByteArray("1234") + '\0'
            + "56789\r\n\r\n" << QStringList() << true << QByteArray("1234") + '\0' + "56789\r\n\r\n";
}

void tst_TradeFraming::anOverlongMessagePutsTheStreamOutOfStep()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, messages);
    QFETCH(bool, outOfStep);
    QFETCH(QByteArray, left);

    QPeltClient_TradeFraming framing(8);
    QByteArray buffer = bytes;
    QCOMPARE(framing.take(buffer), messages);
    QCOMPARE(framing.outOfStep(), outOfStep);
    QCOMPARE(buffer, left);

    // Out of step it takes nothing more, until reset for a new buffer.
    if (!outOfStep)
        return;
    QByteArray next("b\r\n\r\n");
    // The message is complete, so only the out-of-step state holds it back. It must also stay in
    // the buffer, since the take after reset() expects it.
    QVERIFY(framing.take(next).isEmpty());
    framing.reset();
    QCOMPARE(framing.take(next), QStringList{"b"});
    QVERIFY(!framing.outOfStep());
}

void tst_TradeFraming::aLongMessageTrickledInIsSearchedOnce()
{
    // 1 MB a byte a read: searching the whole buffer at every read would look
    // at about 500 GB.
    const int size = 1 << 20;
    // Four times the message size, so the limit is not reached.
    QPeltClient_TradeFraming framing(4 << 20);
    QByteArray buffer;
    buffer.reserve(size + 8);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < size; ++i) {
        buffer += char('a' + i % 26);
        QVERIFY(take(framing, buffer).isEmpty());
        // Checking every 65536 reads ends a slow run early instead of after all 1048576.
        if (i % 65536 == 0)
            QVERIFY2(timer.elapsed() < 60000,
                     qPrintable(QStringLiteral("%1 bytes in %2 ms").arg(i).arg(timer.elapsed())));
    }
    buffer += "\r\n\r\n";
    const QStringList messages = take(framing, buffer);
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().size(), size);
    QVERIFY(buffer.isEmpty());
}

void tst_TradeFraming::resetForgetsTheSearchedBytes()
{
    QPeltClient_TradeFraming framing(kNoLimit);
    // 36 bytes are searched here, while the next buffer has its separator at index 2. A search
    // position kept from this one would skip it and "ok" would not come out.
    QByteArray buffer("a long first message without its end");
    QVERIFY(take(framing, buffer).isEmpty());
    // The buffer is replaced, as on a new connection.
    buffer = QByteArray("ok\r\n\r\n and some more bytes after it");
    framing.reset();
    QCOMPARE(take(framing, buffer), QStringList{"ok"});
}

// Needs no display, as it creates a QCoreApplication. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_TradeFraming)
#include "tst_TradeFraming.moc"
