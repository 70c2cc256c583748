/*
 * Checks the MD5 helpers against known digests and against Qt's QCryptographicHash. Two routes to
 * a digest are compared: the one-call helpers, and the md5Init, md5Update, md5Final sequence that
 * digestInPieces drives with a chosen piece size. A context serves one such sequence, and after
 * md5Final it is expected to hold nothing but zero bytes.
 */
#include "Md5.h"

#include <QtTest>

namespace {

QString digestInPieces(const QByteArray& data, int piece)
{
    Md5Context context;
    md5Init(&context);
    // piece must be above zero, or the loop would not advance. The last call takes what is left:
    // 1000 bytes in pieces of 63 give 15 full calls and one of 55. Empty data makes no call, so
    // init and final alone must yield the digest.
    for (int at = 0; at < data.size(); at += piece) {
        const int length = qMin(piece, data.size() - at);
        md5Update(&context, reinterpret_cast<const unsigned char*>(data.constData() + at), unsigned(length));
    }
    unsigned char digest[16];
    md5Final(digest, &context);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), 16).toHex());
}

} // namespace

class tst_Md5 : public QObject
{
    Q_OBJECT

private slots:
    void rfc1321Vectors_data();
    void rfc1321Vectors();
    void piecesGiveTheDigestOfOneCall_data();
    void piecesGiveTheDigestOfOneCall();
    void finalWipesTheContext();
    void dashedFormHashesUtf16LowByteFirst();
};

void tst_Md5::rfc1321Vectors_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << QByteArray("") << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("a") << QByteArray("a") << "0cc175b9c0f1b6a831c399e269772661";
    QTest::newRow("abc") << QByteArray("abc") << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("message digest") << QByteArray("message digest") << "f96b697d7cb7938d525a2f31aaf161d0";
    QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz") << "c3fcd3d76192e4007dfb496cca67e13b";
    // 62 bytes leave no room in a 64-byte block for the padding marker and the 8-byte length, so
    // the padding runs into a second block.
    QTest::newRow("alphanumeric") << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
                                  << "d174ab98d277d9f5a5611c2c9f419d9f";
    QTest::newRow("digits") << QByteArray(
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890")
                            << "57edf4a22be3c955ac49da2e2107b67a";
}

void tst_Md5::rfc1321Vectors()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, digest);
    QCOMPARE(md5HexLower(input), digest);
    QCOMPARE(digestInPieces(input, 1), digest);
}

void tst_Md5::piecesGiveTheDigestOfOneCall_data()
{
    QTest::addColumn<int>("piece");
    // Against 64-byte blocks these pieces fall one byte short, fit exactly, run one byte over or,
    // with 7, cross block ends at shifting offsets.
    QTest::newRow("63") << 63;
    QTest::newRow("64") << 64;
    QTest::newRow("65") << 65;
    QTest::newRow("7") << 7;
}

void tst_Md5::piecesGiveTheDigestOfOneCall()
{
    QFETCH(int, piece);
    QByteArray data;
    // 31 is odd, so the bytes pass through all 256 values before they repeat.
    for (int k = 0; k < 1000; ++k)
        data.append(char(k * 31 + 7));
    const QString whole = md5HexLower(data);
    QCOMPARE(whole, QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()));
    QCOMPARE(digestInPieces(data, piece), whole);
    // Lengths around the padding boundary.
    for (int length : {55, 56, 57, 63, 64, 65, 119, 120, 128}) {
        // 55 bytes, the marker and the 8-byte length fill exactly 64; 56 bytes need another block.
        // 119 and 120 are the same pair one block later.
        const QByteArray head = data.left(length);
        QCOMPARE(digestInPieces(head, piece),
                 QString::fromLatin1(QCryptographicHash::hash(head, QCryptographicHash::Md5).toHex()));
    }
}

void tst_Md5::finalWipesTheContext()
{
    Md5Context context;
    md5Init(&context);
    md5Update(&context, reinterpret_cast<const unsigned char*>("abc"), 3);
    unsigned char digest[16];
    md5Final(digest, &context);
    // Viewing the structure as raw bytes covers each field without naming it.
    const QByteArray raw(reinterpret_cast<const char*>(&context), sizeof context);
    QCOMPARE(raw, QByteArray(int(sizeof context), '\0'));
}

void tst_Md5::dashedFormHashesUtf16LowByteFirst()
{
    QCOMPARE(md5HexDashed(QStringLiteral("abc")), QStringLiteral("CE-14-73-CF-80-C6-B3-FD-A8-E3-DF-C0-06-AD-C3-15"));
    // The explicit length keeps the zero bytes, which would otherwise end the array after the
    // first letter. The pattern adds a dash after each pair of digits but the last.
    QCOMPARE(md5HexDashed(QStringLiteral("abc")),
             md5HexLower(QByteArray("a\0b\0c\0", 6)).toUpper().replace(QRegularExpression("(..)(?!$)"), "\\1-"));
    // 16 pairs of digits and 15 dashes make 47 characters.
    QCOMPARE(md5HexDashed(QString()).size(), 47);
    QCOMPARE(md5HexDashed(QString()), QStringLiteral("D4-1D-8C-D9-8F-00-B2-04-E9-80-09-98-EC-F8-42-7E"));
    // A Chinese character is hashed as its UTF-16 unit, not as GBK or UTF-8.
    const QString chinese = QStringLiteral("中");
    QCOMPARE(md5HexDashed(chinese).remove('-').toLower(),
             QString::fromLatin1(QCryptographicHash::hash(QByteArray("\x2d\x4e", 2), QCryptographicHash::Md5).toHex()));
}

QTEST_APPLESS_MAIN(tst_Md5)
#include "tst_Md5.moc"
