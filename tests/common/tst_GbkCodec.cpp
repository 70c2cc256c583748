/*
 * Compares GbkCodec's direct conversion from GBK to UTF-8 with the longer way through a QString,
 * which serves as the reference. The rows mix ASCII, two-byte and four-byte characters and broken
 * sequences, and each is converted with many piece sizes so that cuts fall inside characters too.
 */
#include "GbkCodec.h"

#include <QtTest>

// Wire text straight to UTF-8: as decoded whole, wherever its pieces are
// cut, and ASCII text without a copy.
class tst_GbkCodec : public QObject
{
    Q_OBJECT

private slots:
    void toUtf8AsDecodedWhole_data();
    void toUtf8AsDecodedWhole();
    void asciiIsNotCopied();
};

void tst_GbkCodec::toUtf8AsDecodedWhole_data()
{
    QTest::addColumn<QByteArray>("gbk");
    const QByteArray chinese = GbkCodec::fromUnicode(QStringLiteral("白银现货"));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ascii") << QByteArray("{\"cmd\":102,\"para\":{}}");
    QTest::newRow("chinese alone") << chinese;
    QTest::newRow("chinese between ascii") << "{\"n\":\"" + chinese + "\",\"m\":\"" + chinese + "ab\"}";
    // Second bytes that read as ASCII on their own.
    QTest::newRow("second bytes @ [ \\ ]") << QByteArray("a\x81@b\x95\\c\x81[\x81]dd");
    QTest::newRow("broken: a lead before a quote") << QByteArray("{\"x\":\"\x81\",\"y\":\"\x81\"}");
    QTest::newRow("broken: a lead at the end") << QByteArray("ab\x81");
    // The literal is split before cd because a hex escape takes in every hex digit that follows;
    // \x30cd would be read as one escape.
    QTest::newRow("four bytes") << QByteArray("ab\x81\x30\x81\x30" "cd\x81\x30");
    QTest::newRow("0x80 and 0xff") << QByteArray("a\x80" "b\xff" "cd\xff\xff");
    // Four characters of two bytes, 40 times: 320 bytes with no ASCII byte among them.
    QTest::newRow("chinese without ascii") << chinese.repeated(40);
    QTest::newRow("pairs after a broken lead") << QByteArray("\x81\xff\x81\x40\xd6\xd0\xd6\xd0");
    // Pairing depends on the start: from the first byte it is d6d6 d0d6 d0d6, from the second d6d0
    // d6d0 and a leftover d6.
    QTest::newRow("pairs after a lone lead") << QByteArray("\xd6\xd6\xd0\xd6\xd0\xd6");
    QTest::newRow("a lead before 0x7f") << QByteArray("\xd6\x7f\xd6\xd0\xd6\xd0");
    QTest::newRow("four bytes among pairs") << QByteArray("\xd6\xd0\x81\x30\x81\x30\xd6\xd0\xd6\xd0");
    QTest::newRow("0x80 among pairs") << QByteArray("\xd6\xd0\x80\xd6\xd0\xd6\xd0");
}

void tst_GbkCodec::toUtf8AsDecodedWhole()
{
    QFETCH(QByteArray, gbk);
    const QByteArray whole = GbkCodec::toUnicode(gbk).toUtf8();
    // Size 1 cuts after each byte, and size + 1 leaves the text in one piece; the empty row still
    // gets one round.
    for (int chunk = 1; chunk <= gbk.size() + 1; ++chunk)
        QVERIFY2(GbkCodec::toUtf8(gbk, chunk) == whole, qPrintable(QStringLiteral("pieces of %1").arg(chunk)));
    QCOMPARE(GbkCodec::toUtf8(gbk), whole);
}

void tst_GbkCodec::asciiIsNotCopied()
{
    const QByteArray ascii = QByteArray("{\"a\":1}").repeated(1000);
    QCOMPARE(GbkCodec::toUtf8(ascii).constData(), ascii.constData());
}

QTEST_GUILESS_MAIN(tst_GbkCodec)
#include "tst_GbkCodec.moc"
