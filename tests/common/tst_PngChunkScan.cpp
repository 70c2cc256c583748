/*
 * Builds PNG streams in memory and checks that PngChunkScan::acceptable and BoundedImage::read
 * agree on which of them to take. Each data row pairs a stream with the expected verdict; small
 * helpers wrap text, profiles or filler into chunks, and png() places them around the pixels of a
 * plain picture. The test asks the scan first, then reads the image under a heap counter and,
 * where an image is due, looks at one pixel.
 */
#include "BoundedImage.h"
#include "KelvoTest_HeapCount.h"
#include "KelvoTest_PngChunks.h"
#include "PngChunkScan.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QtTest>

using namespace KelvoTest_PngChunks;

namespace {

// Larger than the test picture both ways; kShown is also the picture's own size.
const QSize kMost(200, 200);
const QSize kShown(100, 100);
// What reading an image of kShown takes beside its bytes: the pixels
// decoded and scaled, the decoder's own state.
const qint64 kReadingBytes = 2 * 1024 * 1024;

// After the keyword and its terminator come the compression flag and three zeros: compression
// method 0, an empty language tag and an empty translated keyword. Only the text itself is
// compressed.
QByteArray internationalText(bool compressed, const QByteArray& text)
{
    return chunk("iTXt",
                 QByteArray("Comment\0", 8) + char(compressed ? 1 : 0) + QByteArray(3, '\0')
                     + (compressed ? deflated(text) : text));
}

// The prefix is the profile name, its terminator and compression method 0.
QByteArray colourProfile(const QByteArray& profile)
{
    return chunk("iCCP", QByteArray("icc\0\0", 5) + deflated(profile));
}

// The chunk's data is eight bytes longer than size, for the keyword and its terminator. A size
// equal to the byte bound is therefore already past it.
QByteArray plainText(int size)
{
    return chunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(size, 'x'));
}

// A 100 x 100 picture with `before` between its header and its pixels,
// `after` between its pixels and its end, and no other chunk.
QByteArray png(const QByteArray& before = {}, const QByteArray& after = {})
{
    QImage image(kShown, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return withChunks(bytes, before, after);
}

} // namespace

// PNG streams whose chunks cost their decoder more than their bytes, read
// as the program reads an image from outside: refused before a pixel, at a
// cost within a small multiple of the file and the picture.
class tst_PngChunkScan : public QObject
{
    Q_OBJECT

private slots:
    void imageCostStaysWithinItsBytes_data();
    void imageCostStaysWithinItsBytes();
};

void tst_PngChunkScan::imageCostStaysWithinItsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");

    const int most = PngChunkScan::kMostAncillaryChunks;
    const int mostBytes = PngChunkScan::kMostAncillaryBytes;
    QTest::newRow("a plain picture is read") << png() << true;
    QTest::newRow("texts within the bound are read")
        << png(plainText(1000).repeated(4), internationalText(false, QByteArray(1000, 'y'))) << true;
    // One chunk sits after the pixels and the others before them, so the row reaches the bound
    // exactly only when both sides are counted.
    QTest::newRow("as many small chunks as the bound allows are read")
        << png(chunk("teSt", "x").repeated(most - 1), chunk("teSt", "x")) << true;
    QTest::newRow("ancillary bytes up to the bound are read")
        << png(chunk("teSt", QByteArray(mostBytes / 2, 'x')), chunk("teSt", QByteArray(mostBytes / 2, 'x'))) << true;
    // Compressed chunks cost what they inflate to.
    const int within = mostBytes / 2;
    // One byte over, the smallest excess an inflated size can have.
    const int past = mostBytes + 1;
    QTest::newRow("a compressed text within the bound is read") << png(compressedText(within)) << true;
    QTest::newRow("a compressed international text within the bound is read")
        << png(internationalText(true, QByteArray(within, 'x'))) << true;
    QTest::newRow("a colour profile is read")
        << png(colourProfile(QColorSpace(QColorSpace::SRgb).iccProfile())) << true;
    QTest::newRow("a compressed text past the bound is refused") << png(compressedText(past)) << false;
    QTest::newRow("compressed texts after the pixels past the bound are refused")
        << png({}, compressedText(4 << 20).repeated(4)) << false;
    QTest::newRow("a compressed international text past the bound is refused")
        << png(internationalText(true, QByteArray(past, 'x'))) << false;
    QTest::newRow("a colour profile past the bound is refused") << png(colourProfile(QByteArray(past, '\0'))) << false;
    // A row above accepts a single text of this size, so the total has to be carried across the
    // pixel data for the pair to be refused.
    QTest::newRow("compressed texts within the bound each, past it together, are refused")
        << png(compressedText(within), compressedText(within)) << false;
    QTest::newRow("a compressed text of 32 MiB in 32 KiB is refused") << png(compressedText(32 << 20)) << false;
    QTest::newRow("a colour profile of 32 MiB in 32 KiB is refused")
        << png(colourProfile(QByteArray(32 << 20, '\0'))) << false;
    const QByteArray stream = deflated(QByteArray(1000, 'x'));
    QTest::newRow("a compressed text cut short is refused")
        << png(chunk("zTXt", QByteArray("Comment\0\0", 9) + stream.left(stream.size() / 2))) << false;
    // Byte 2 follows the two-byte zlib header and opens the first deflate block; 0xff there
    // selects block type 3, which is reserved.
    QByteArray broken = stream;
    broken[2] = char(0xff);
    QTest::newRow("a compressed text whose stream is broken is refused")
        << png(chunk("zTXt", QByteArray("Comment\0\0", 9) + broken)) << false;
    // The last byte of the prefix is the compression method, and PNG defines only method 0.
    QTest::newRow("a compressed text of another method is refused")
        << png(chunk("zTXt", QByteArray("Comment\0\1", 9) + stream)) << false;
    QTest::newRow("a text past the bound is refused") << png(plainText(mostBytes)) << false;
    QTest::newRow("one small chunk past the bound is refused")
        << png(chunk("teSt", "x").repeated(most), chunk("teSt", "x")) << false;
    QTest::newRow("thousands of small texts are refused") << png(plainText(1).repeated(20000)) << false;
    const QByteArray whole = png();
    // A chunk's length field stands four bytes before its type, so this is where the first pixel
    // chunk begins. The next two rows replace just those four bytes.
    const int pixels = whole.indexOf("IDAT") - 4;
    QTest::newRow("a chunk length past the file is refused")
        << whole.left(pixels) + bigEndian(1 << 30) + whole.mid(pixels + 4) << false;
    // Taken as a signed 32-bit number this length is -16, which a signed comparison with an upper
    // limit would let through.
    QTest::newRow("a chunk length past 2^31 is refused")
        << whole.left(pixels) + bigEndian(0xfffffff0u) + whole.mid(pixels + 4) << false;
    // The end chunk takes 12 bytes: four each for length, type and checksum, and no data.
    QTest::newRow("a chunk list cut before its end is refused") << whole.left(whole.size() - 12) << false;
    QTest::newRow("bytes after the end chunk are ignored") << whole + compressedText(4 << 20) << true;
}

void tst_PngChunkScan::imageCostStaysWithinItsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);

    QCOMPARE(PngChunkScan::acceptable(bytes), read);
    // Counting starts after the scan's own call and stops right after the read, so the peak
    // includes the returned image but not that first scan.
    KelvoTest_HeapCount count;
    const QImage image = BoundedImage::read(bytes, kMost, kShown);
    count.stop();
    if (KelvoTest_HeapCount::isAvailable()) {
        // A file of 32 KiB may hold 128 KiB plus 2 MiB at its peak, so inflating a 32 MiB chunk in
        // full would go far past the bound.
        const qint64 bound = 4 * bytes.size() + kReadingBytes;
        QVERIFY2(count.peakBytes() <= bound,
                 qPrintable(QStringLiteral("%1 bytes held for %2 bytes").arg(count.peakBytes()).arg(bytes.size())));
    }
    // A refused stream must come back as a null image, matching the scan's verdict.
    QCOMPARE(!image.isNull(), read);
    if (read)
        QCOMPARE(image.pixel(50, 50), QColor(Qt::darkCyan).rgb());
}

QTEST_GUILESS_MAIN(tst_PngChunkScan)
#include "tst_PngChunkScan.moc"
