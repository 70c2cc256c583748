/*
 * Pins down the transform that turns request text into a Base64 parameter. Text becomes GBK bytes,
 * which are filled up with zero bytes to blocks of 16, transformed block by block with each block
 * depending on those before it, and written as Base64. Fixed vectors hold the exact output, while
 * the other tests hold the length rules, the chaining and the way back through the inverse in the
 * test support. encryptPara starts from text, paraOfBytes from bytes and paraBlock from a single
 * block, so a failure can be narrowed down to one step.
 */
#include "GbkCodec.h"
#include "KelvoTest_TradeWire.h"
#include "ParaTransform.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// Reads 16 bytes whatever the size of the array, so the caller must pass at least that many.
QByteArray blockOf(const QByteArray& bytes)
{
    unsigned char out[16];
    paraBlock(reinterpret_cast<const unsigned char*>(bytes.constData()), out);
    return QByteArray(reinterpret_cast<const char*>(out), 16);
}

// fromBase64 skips characters outside the alphabet by default, so this suits output of the
// transform only. Strict checking is left to undoPara.
QByteArray decoded(const QByteArray& para)
{
    return QByteArray::fromBase64(para);
}

// The bound is exclusive, so values run from 0 to 255. Callers pass a generator with a fixed seed,
// which makes a failing round come back on the next run.
QByteArray randomBytes(QRandomGenerator& random, int size)
{
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

} // namespace

// Vectors and round trips complement each other: a round trip alone would still pass if the
// transform and its inverse changed in the same way, and the vectors alone cover few inputs.
class tst_ParaTransform : public QObject
{
    Q_OBJECT

private slots:
    void blockVectors_data();
    void blockVectors();
    void textVectors_data();
    void textVectors();
    void blocksPerLength_data();
    void blocksPerLength();
    void aChangedByteChangesItsBlockAndTheLaterOnes();
    void chineseTextIsTransformedOverItsGbkBytes();
    void blockStepIsUndone();
    void randomBytesReadBack();
    void undoRefusesWhatIsNoTransformedText_data();
    void undoRefusesWhatIsNoTransformedText();
};

void tst_ParaTransform::blockVectors_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("zero block gives FB throughout") << QByteArray(16, '\0') << QByteArray(16, char(0xfb));
    QTest::newRow("bytes 00 to 0F") << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f")
                                    << QByteArray::fromHex("023c4c4a7135fd6ee7de4ad1cc02c3ef");
}

void tst_ParaTransform::blockVectors()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    QCOMPARE(blockOf(in).toHex(), out.toHex());
}

void tst_ParaTransform::textVectors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("para");
    // 3 bytes are filled up to 16, and 16 bytes take 24 Base64 characters, of which the last two
    // are padding.
    QTest::newRow("abc, one padded block") << "abc"
                                           << "0PtSrPtwrM4Ph9/7Jt/7Dw==";
    // No bytes means no block at all, not one block of filling.
    QTest::newRow("empty text") << ""
                                << "";
    // The text is 17 bytes in GBK, 13 for the ASCII part and 4 for the two Chinese characters, so
    // it needs a second block and gives 44 characters.
    QTest::newRow("chinese parameter text")
        << QString::fromUtf8("{\"mmcode\":\"用户\"}") << "Mgf2n0f8gU3556I3DlsXmEkaomMOiy6BLo1+I3NoVkc=";
}

void tst_ParaTransform::textVectors()
{
    QFETCH(QString, text);
    QFETCH(QString, para);
    QCOMPARE(encryptPara(text), para);
}

void tst_ParaTransform::blocksPerLength_data()
{
    QTest::addColumn<int>("size");
    // Blocks are size / 16 rounded up, and characters are 4 for each 3 bytes begun: 17 bytes make
    // 2 blocks or 32 bytes, so 4 * 11 = 44, and 100 bytes make 7 blocks or 112 bytes, so 4 * 38 =
    // 152.
    QTest::addColumn<int>("characters");
    QTest::newRow("1 byte, one block") << 1 << 24;
    QTest::newRow("15 bytes, one block") << 15 << 24;
    QTest::newRow("16 bytes, one block and no padding block") << 16 << 24;
    QTest::newRow("17 bytes, two blocks") << 17 << 44;
    QTest::newRow("32 bytes, two blocks") << 32 << 44;
    QTest::newRow("33 bytes, three blocks") << 33 << 64;
    QTest::newRow("100 bytes, seven blocks") << 100 << 152;
}

void tst_ParaTransform::blocksPerLength()
{
    QFETCH(int, size);
    QFETCH(int, characters);
    QByteArray text;
    // Letters only, so the text has no zero byte at its end that the way back would take for
    // filling.
    for (int k = 0; k < size; ++k)
        text.append(char('a' + k % 26));
    const QByteArray para = paraOfBytes(text);
    QCOMPARE(para.size(), characters);

    // The first block depends on the first 16 bytes only.
    const QByteArray first = decoded(paraOfBytes(text.left(16)));
    QCOMPARE(decoded(para).left(16).toHex(), first.left(16).toHex());

    // The last block holds the tail and zero bytes, nothing more.
    QByteArray readBack;
    QVERIFY(KelvoTest_TradeWire::undoPara(para, &readBack));
    QCOMPARE(readBack, text);
}

void tst_ParaTransform::aChangedByteChangesItsBlockAndTheLaterOnes()
{
    const QByteArray text(60, 'x');
    const QByteArray before = decoded(paraOfBytes(text));
    // The same input must give the same output on each call, otherwise the comparison with the
    // changed text would prove nothing.
    QCOMPARE(decoded(paraOfBytes(text)), before);

    QByteArray changed = text;
    // Index 20 lies in block 1, which covers bytes 16 to 31. The 60 bytes fill four blocks, the
    // last with 4 zero bytes.
    changed[20] = 'y';
    const QByteArray after = decoded(paraOfBytes(changed));
    QCOMPARE(after.size(), 64);
    QCOMPARE(after.mid(0, 16), before.mid(0, 16));
    // The plain bytes of blocks 2 and 3 are the same in both texts, so their output can differ
    // only through what the earlier block hands on.
    for (int block = 1; block < 4; ++block)
        QVERIFY2(after.mid(16 * block, 16) != before.mid(16 * block, 16), qPrintable(QString::number(block)));
}

void tst_ParaTransform::chineseTextIsTransformedOverItsGbkBytes()
{
    const QString chinese = QString::fromUtf8("白银白银白银白银白银");
    const QByteArray gbk = GbkCodec::fromUnicode(chinese);
    // Ten characters of two bytes each; UTF-8 would give 30 bytes.
    QCOMPARE(gbk.size(), 20);
    QCOMPARE(encryptPara(chinese), QString::fromLatin1(paraOfBytes(gbk)));
    // 20 bytes need two blocks and 44 characters, while ten letters fit one block and 24
    // characters.
    QVERIFY(encryptPara(chinese).size() > encryptPara(QString(chinese.size(), 'a')).size());
}

void tst_ParaTransform::blockStepIsUndone()
{
    // The test support's inverse is built from the definitions of the steps,
    // so a wrong entry in the client's tables shows as a block that does not
    // come back.
    QRandomGenerator random(22);
    for (int round = 0; round < 2000; ++round) {
        QByteArray block = randomBytes(random, 16);
        // The first 256 rounds use a block of one repeated value, so each byte value passes
        // through each position at least once. The other 1744 rounds are random.
        if (round < 256)
            block.fill(char(round));
        const QByteArray out = blockOf(block);
        unsigned char back[16];
        KelvoTest_TradeWire::unBlock(reinterpret_cast<const unsigned char*>(out.constData()), back);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(back), 16).toHex(), block.toHex());
    }
}

void tst_ParaTransform::randomBytesReadBack()
{
    QRandomGenerator random(2208);
    for (int round = 0; round < 1000; ++round) {
        // The bound of 101 gives lengths from 0 to 100, so the empty input is among the possible
        // ones.
        QByteArray bytes = randomBytes(random, int(random.bounded(101)));
        // Trailing zero bytes cannot be told from padding; text never ends in one.
        if (!bytes.isEmpty() && bytes.endsWith('\0'))
            bytes.back() = 'z';
        const QByteArray para = paraOfBytes(bytes);
        const int padded = (bytes.size() + 15) / 16 * 16;
        // The length rule written out for each size: 17 bytes pad to 32 and give 4 * (34 / 3) =
        // 44, and 0 bytes give 4 * (2 / 3) = 0 in whole-number division.
        QCOMPARE(para.size(), 4 * ((padded + 2) / 3));
        QByteArray readBack;
        QVERIFY(KelvoTest_TradeWire::undoPara(para, &readBack));
        QCOMPARE(readBack.toHex(), bytes.toHex());
    }
}

void tst_ParaTransform::undoRefusesWhatIsNoTransformedText_data()
{
    QTest::addColumn<QByteArray>("para");
    QTest::newRow("not Base64") << QByteArray("0PtSrPtwrM4Ph9/7Jt/7D*==");
    // Correct Base64, but four characters carry 3 bytes, less than a block.
    QTest::newRow("no whole block") << QByteArray("YWJj");
    QTest::newRow("padding left off") << QByteArray("0PtSrPtwrM4Ph9/7Jt/7Dw");
    // 24 characters without padding carry 18 bytes, 2 more than a block.
    QTest::newRow("one block and a bit") << QByteArray("0PtSrPtwrM4Ph9/7Jt/7DwAA");
}

void tst_ParaTransform::undoRefusesWhatIsNoTransformedText()
{
    QFETCH(QByteArray, para);
    // A refused input must leave the caller's bytes alone, so the array starts with a text that
    // any write would change.
    QByteArray bytes("untouched");
    QVERIFY(!KelvoTest_TradeWire::undoPara(para, &bytes));
    QCOMPARE(bytes, QByteArray("untouched"));
}

QTEST_MAIN(tst_ParaTransform)
#include "tst_ParaTransform.moc"
