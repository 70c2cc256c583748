#include "GbkCodec.h"
#include "QPeltClient_TradeFraming.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

QByteArray gbk(const QString& text)
{
    return GbkCodec::fromUnicode(text);
}

const int kNoLimit = 1 << 30;

QStringList take(QByteArray& buffer)
{
    bool outOfStep = false;
    const QStringList messages = QPeltClient_TradeFraming::takeMessages(buffer, kNoLimit, &outOfStep);
    if (outOfStep)
        QTest::qFail("out of step", __FILE__, __LINE__);
    return messages;
}

} // namespace

class tst_TradeFraming : public QObject
{
    Q_OBJECT

private slots:
    void cutsAtTheSeparator_data();
    void cutsAtTheSeparator();
    void aMessageSplitAtEveryByteComesOnce();
    void aFloodOfSmallMessagesIsCutInOnePass();
    void anOverlongMessagePutsTheStreamOutOfStep_data();
    void anOverlongMessagePutsTheStreamOutOfStep();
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
    QTest::newRow("a NUL cuts the message") << QByteArray("abc") + '\0' + "def\r\n\r\nnext\r\n\r\n"
                                            << QStringList{"abc", "next"} << QByteArray();
    QTest::newRow("a NUL first leaves an empty message") << QByteArray(1, '\0') + "abc\r\n\r\n"
                                                         << QStringList{""} << QByteArray();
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

    QByteArray buffer = bytes;
    bool outOfStep = true;
    QCOMPARE(QStringList(QPeltClient_TradeFraming::takeMessages(buffer, kNoLimit, &outOfStep)), messages);
    QVERIFY(!outOfStep);
    QCOMPARE(buffer, left);
}

void tst_TradeFraming::aMessageSplitAtEveryByteComesOnce()
{
    const QByteArray stream = gbk("{\"Bc\":\"update_user\",\"Para\":\"白银\"}\r\n\r\n");
    for (int cut = 0; cut <= stream.size(); ++cut) {
        QByteArray buffer = stream.left(cut);
        QStringList got = take(buffer);
        buffer += stream.mid(cut);
        got += take(buffer);
        QVERIFY2(got == QStringList{"{\"Bc\":\"update_user\",\"Para\":\"白银\"}"},
                 qPrintable(QStringLiteral("cut at %1").arg(cut)));
        QVERIFY(buffer.isEmpty());
    }

    // A byte a read.
    QByteArray buffer;
    QStringList got;
    for (char byte : stream) {
        buffer += byte;
        got += take(buffer);
    }
    QCOMPARE(got.size(), 1);
    QVERIFY(buffer.isEmpty());
}

void tst_TradeFraming::aFloodOfSmallMessagesIsCutInOnePass()
{
    // 2 MB of eleven-byte messages: removing each from the front on its own
    // would move about 180 GB.
    const int count = 180000;
    QByteArray buffer = QByteArray("{\"n\":1}\r\n\r\n").repeated(count) + "tail";
    QElapsedTimer timer;
    timer.start();
    const QStringList messages = take(buffer);
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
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
    QTest::newRow("the limit waiting with most of its separator")
        << QByteArray("12345678\r\n\r") << QStringList() << false << QByteArray("12345678\r\n\r");
    QTest::newRow("one byte over, waiting without separator")
        << QByteArray("a\r\n\r\n123456789\r\n\r") << QStringList{"a"} << true << QByteArray("123456789\r\n\r");
    QTest::newRow("a NUL does not shorten what counts") << QByteArray("1234") + '\0'
            + "56789\r\n\r\n" << QStringList() << true << QByteArray("1234") + '\0' + "56789\r\n\r\n";
}

void tst_TradeFraming::anOverlongMessagePutsTheStreamOutOfStep()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, messages);
    QFETCH(bool, outOfStep);
    QFETCH(QByteArray, left);

    QByteArray buffer = bytes;
    bool gotOutOfStep = !outOfStep;
    QCOMPARE(QStringList(QPeltClient_TradeFraming::takeMessages(buffer, 8, &gotOutOfStep)), messages);
    QCOMPARE(gotOutOfStep, outOfStep);
    QCOMPARE(buffer, left);
}

QTEST_GUILESS_MAIN(tst_TradeFraming)
#include "tst_TradeFraming.moc"
