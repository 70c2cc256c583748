/*
 * Runs the advertisement refresh and the login dialog's picture label against a loopback web
 * server and a data home set up anew for each test. Builders at the top make the pictures, from
 * plain one-colour ones to small files that unpack to huge sizes. The fetch tests put files in the
 * cache, set the served responses, run a helper until it deletes itself, and then compare the
 * cached files and the request counts. The last test skips the fetch, puts a picture straight into
 * the cache and watches the dialog show or remove it. Both picture tests share one table of rows,
 * so the helper and the dialog must agree on what is acceptable.
 */
#include "BoundedImage.h"
#include "DirBase.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_LoginAdvHelper.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_GuiProbe.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_MemoryKeyring.h"
#include "KelvoTest_PngChunks.h"
#include "KelvoTest_WaitFor.h"
#include "Md5.h"
#include "Ui_KelvoAnalystUi_Login.h"

#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QPointer>
#include <QtTest>

namespace {

QByteArray encoded(const QImage& image, const char* format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray picture(const QSize& size, Qt::GlobalColor color, const char* format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return encoded(image, format);
}

// A few hundred kilobytes that unpack to 20,000 × 20,000 pixels.
QByteArray bomb()
{
    // Mono keeps this affordable for the test itself: at one bit a pixel a row is 2,500 bytes and
    // the whole image 50,000,000 bytes, where 32 bits a pixel would need 1.6 GB.
    QImage image(20000, 20000, QImage::Format_Mono);
    image.fill(0);
    return encoded(image);
}

// A GIF of 100 x 100 pixels whose codes unpack to 100,000,000 pixels of
// one colour: each code the table's next entry, a pixel longer than the
// last, until the table is full, then its longest entry again and again.
QByteArray gifBomb()
{
    QByteArray gif("GIF89a");
    // GIF stores its 16-bit numbers low byte first, so 100 becomes the bytes 64 00 in hex.
    const auto word = [&gif](int value) {
        gif += char(value & 0xff);
        gif += char(value >> 8);
    };
    word(100);
    word(100);
    // The explicit length is needed: the literal holds zero bytes, and without it the array would
    // end at the first of them.
    gif += QByteArray("\x81\0\0\0\0\0\xff\xff\xff\0\0\0\xff\0\0,", 16);
    word(0);
    word(0);
    word(100);
    word(100);
    gif += QByteArray("\0\x02", 2);
    QByteArray codes;
    quint32 bits = 0;
    int held = 0;
    // Packs codes of varying width into bytes, lowest bits first. The opening codes 4, 0 and 6,
    // three bits each, give 0x184 in nine bits: byte 0x84 goes out and one bit stays held. At most
    // seven bits are left from one call to the next, so adding twelve fits the 32-bit store
    // easily.
    const auto put = [&](int code, int size) {
        bits |= quint32(code) << held;
        for (held += size; held >= 8; held -= 8, bits >>= 8)
            codes += char(bits & 0xff);
    };
    // Clear, then the one colour.
    put(4, 3);
    put(0, 3);
    int next = 6;
    int size = 3;
    int length = 1;
    // Code 6 stands for two pixels, 7 for three, and so on to 4095 with 4,091. The growing codes
    // cover 8,370,186 pixels together; repeating 4095 another 22,398 times passes the 100,000,000,
    // all in some 40 kilobytes.
    for (qint64 pixels = 1; pixels < 100000000; pixels += length) {
        if (next < 4096) {
            put(next++, size);
            ++length;
            // The width must grow exactly when the decoder's does, or each later code is misread.
            // After code 7 next is 8, which no longer fits three bits, so four are used from then
            // on; twelve is the format's ceiling.
            if (next == 1 << size && size < 12)
                ++size;
        } else {
            put(4095, 12);
        }
    }
    // End-of-information code, at the width now in force. Bits still held after it need a last,
    // partly filled byte.
    put(5, size);
    if (held > 0)
        codes += char(bits & 0xff);
    // GIF data travels in blocks led by a one-byte length, hence at most 255 bytes each. The
    // zero-length block added at the return ends the chain.
    for (int at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif += char(block.size()) + block;
    }
    return gif + QByteArray("\0;", 2);
}

// A progressive JPEG of size in one colour with `scans` scans: the ten of
// the encoder's progression for colour, then its last one again and again
// (a decoder takes each, over the whole image). With a comment segment
// of `comment` after its start.
QByteArray progressive(const QSize& size, int scans, const QByteArray& comment = QByteArray())
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    // Must equal the number of scans the encoder writes by itself. Copies are only ever added, so
    // asking for fewer than ten still gives ten.
    const int written = 10;
    // The last scan runs to the end-of-image marker.
    const int last = bytes.lastIndexOf("\xff\xda");
    // Leaves off the two bytes of the end marker. In a file of 1,000 bytes with the last scan at
    // 900 this takes 98 bytes, 900 to 997, and the copies are then inserted at 998, ahead of the
    // marker.
    const QByteArray scan = bytes.mid(last, bytes.size() - 2 - last);
    QByteArray more;
    for (int i = written; i < scans; ++i)
        more += scan;
    bytes.insert(bytes.size() - 2, more);
    if (!comment.isEmpty()) {
        // The segment's length counts its own two bytes: a comment of 60,000 bytes is written as
        // 60,002, hex ea 62, high byte first. Sixteen bits hold no more than 65,535, so a comment
        // may have at most 65,533 bytes.
        const int length = comment.size() + 2;
        bytes.insert(2, QByteArray("\xff\xfe") + char(length >> 8) + char(length & 0xff) + comment);
    }
    return bytes;
}

// Same size, different colour: the two encode to different bytes, so reading the cache back tells
// whether the served picture or the earlier one is there.
const QByteArray kImage = picture({40, 30}, Qt::blue);
const QByteArray kOldImage = picture({40, 30}, Qt::red);

QByteArray readFile(const QString& path)
{
    // A file that cannot be opened reads as empty, just like an empty one. Tests that care about
    // the difference ask QFile::exists as well.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The advertisement refresh against a loopback web server.
class tst_LoginAdvHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void digests_data();
    void digests();
    void upperCaseDigestDownloadsEveryTime();
    void digestTextAge_data();
    void digestTextAge();
    void noAddressNoFetch();
    void deletingItMidFetchReturnsSoon();
    void imagesByTheirPixels_data();
    void imagesByTheirPixels();
    void dialogReadsTheCacheAwayFromTheGuiThread_data();
    void dialogReadsTheCacheAwayFromTheGuiThread();

private:
    // Runs one helper to its end.
    void runOnce();
    QString cache(const char* name) const { return KelvoAnalystUi_LoginAdvHelper::cachePath(QLatin1String(name)); }
    int requestsOf(const QString& target) const { return m_web->requests().count(target); }

    // Created in this order by init() and released in reverse by cleanup(), so the web server and
    // the configuration are gone before the data home they were used with.
    std::unique_ptr<KelvoTest_DataHome> m_home;
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
    std::unique_ptr<KelvoTest_HttpResponder> m_web;
};

void tst_LoginAdvHelper::init()
{
    m_home.reset(new KelvoTest_DataHome);
    m_config.reset(new KelvoAnalyst_ConfigHelper(QStringLiteral("/nonexistent/Configs.xml")));
    m_web.reset(new KelvoTest_HttpResponder);
    // The addresses are set by hand on a configuration whose file does not exist. Only the picture
    // gets a response here; a test that wants a digest text must set one for /adv.md5 itself.
    m_config->advUrl = m_web->url("/adv.png");
    m_config->advMd5Url = m_web->url("/adv.md5");
    m_web->setResponse("/adv.png", KelvoTest_HttpResponder::ok(kImage));
}

void tst_LoginAdvHelper::cleanup()
{
    m_web.reset();
    m_config.reset();
    m_home.reset();
}

void tst_LoginAdvHelper::runOnce()
{
    // The QPointer turns null when the helper is deleted, which is the only sign of the end used
    // here. A timeout returns from this method alone, so the calling test still goes on to its own
    // checks.
    QPointer<KelvoAnalystUi_LoginAdvHelper> helper(new KelvoAnalystUi_LoginAdvHelper(this));
    helper->startFetch();
    // It deletes itself once its run has ended.
    QTRY_VERIFY_WITH_TIMEOUT(helper.isNull(), kKelvoTestPatienceMs);
}

void tst_LoginAdvHelper::digests_data()
{
    QTest::addColumn<QByteArray>("digestText");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QByteArray>("md5Kept");

    const QByteArray digest = md5HexLower(kImage).toLatin1();
    QTest::newRow("matching image") << digest << kImage << digest;
    QTest::newRow("white space around is trimmed") << " \r\n" + digest + "\r\n" << kImage << digest;
    // A digest is 32 hex digits once trimmed. One digit less or more is refused as a whole: the
    // text is not stored and the old picture stays.
    QTest::newRow("31 bytes write nothing") << digest.left(31) << kOldImage << QByteArray();
    QTest::newRow("33 bytes write nothing") << digest + "0" << kOldImage << QByteArray();
    QTest::newRow("a mismatching image keeps the old")
        << md5HexLower("something else").toLatin1() << kOldImage << md5HexLower("something else").toLatin1();
    QTest::newRow("no digest text") << QByteArray() << kOldImage << QByteArray();
}

void tst_LoginAdvHelper::digests()
{
    QFETCH(QByteArray, digestText);
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, md5Kept);
    QVERIFY(writeFile(cache("adv.png"), kOldImage));
    if (!digestText.isEmpty())
        m_web->setResponse("/adv.md5", KelvoTest_HttpResponder::ok(digestText));
    runOnce();
    QCOMPARE(readFile(cache("adv.png")), image);
    QCOMPARE(QFile::exists(cache("md5.txt")), !md5Kept.isEmpty());
    QCOMPARE(readFile(cache("md5.txt")), md5Kept);
    // The current image is not fetched again.
    const int before = requestsOf("/adv.png");
    runOnce();
    // A second run asks for the picture again only in the mismatching row, where a valid digest is
    // stored but the cached picture still differs from it. With the new picture in place, or with
    // no digest to compare, the count stays as it was.
    QCOMPARE(requestsOf("/adv.png"), before + (image == kImage || md5Kept.isEmpty() ? 0 : 1));
}

void tst_LoginAdvHelper::upperCaseDigestDownloadsEveryTime()
{
    // The upper-case digest is good enough for the downloaded picture to be kept, but the cached
    // copy does not count as current on the next run. Hence two picture requests, against one for
    // the digest text, which is still fresh the second time.
    m_web->setResponse("/adv.md5", KelvoTest_HttpResponder::ok(md5HexLower(kImage).toUpper().toLatin1()));
    runOnce();
    QCOMPARE(readFile(cache("adv.png")), kImage);
    runOnce();
    QCOMPARE(requestsOf("/adv.png"), 2);
    QCOMPARE(requestsOf("/adv.md5"), 1);
    QCOMPARE(readFile(cache("adv.png")), kImage);
}

void tst_LoginAdvHelper::digestTextAge_data()
{
    QTest::addColumn<int>("ageHours");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("an hour old is kept") << 1 << false;
    QTest::newRow("older than a day is fetched again") << 25 << true;
}

void tst_LoginAdvHelper::digestTextAge()
{
    QFETCH(int, ageHours);
    QFETCH(bool, fetched);
    const QByteArray digest = md5HexLower(kImage).toLatin1();
    m_web->setResponse("/adv.md5", KelvoTest_HttpResponder::ok(digest));
    QVERIFY(writeFile(cache("md5.txt"), digest));
    QFile md5(cache("md5.txt"));
    // Setting a file time needs an open file, and ReadWrite leaves the content alone; WriteOnly by
    // itself would empty the digest. For 25 hours the time is moved back by 90,000 seconds.
    QVERIFY(md5.open(QIODevice::ReadWrite));
    QVERIFY(md5.setFileTime(QDateTime::currentDateTime().addSecs(-3600 * ageHours), QFileDevice::FileModificationTime));
    md5.close();
    runOnce();
    QCOMPARE(requestsOf("/adv.md5"), fetched ? 1 : 0);
    // No picture was cached beforehand, so finding it here in both rows shows that the stored
    // digest text was put to use as well as a fetched one.
    QCOMPARE(readFile(cache("adv.png")), kImage);
}

void tst_LoginAdvHelper::noAddressNoFetch()
{
    // Only the digest's address is removed. The picture's is still set, yet it must not be
    // requested either, and the helper must still end and delete itself.
    m_config->advMd5Url.clear();
    QPointer<KelvoAnalystUi_LoginAdvHelper> helper(new KelvoAnalystUi_LoginAdvHelper);
    helper->startFetch();
    QTRY_VERIFY_WITH_TIMEOUT(helper.isNull(), kKelvoTestPatienceMs);
    QVERIFY(m_web->requests().isEmpty());
    QVERIFY(!QFileInfo::exists(cache("")));
}

void tst_LoginAdvHelper::deletingItMidFetchReturnsSoon()
{
    KelvoTest_HttpResponder::Response slow = KelvoTest_HttpResponder::ok(md5HexLower(kImage).toLatin1());
    slow.delayMs = 8000;
    m_web->setResponse("/adv.md5", slow);
    auto* helper = new KelvoAnalystUi_LoginAdvHelper;
    helper->startFetch();
    // Waits until the request has reached the server, so that the deletion really falls into the
    // eight seconds before the answer and not ahead of the fetch.
    QTRY_COMPARE_WITH_TIMEOUT(requestsOf("/adv.md5"), 1, kKelvoTestPatienceMs);
    QElapsedTimer timer;
    timer.start();
    delete helper;
    // Back before the answer could have come.
    QVERIFY2(timer.elapsed() < slow.delayMs, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!QFile::exists(cache("md5.txt")));
    QVERIFY(!QFile::exists(cache("adv.png")));
}

void tst_LoginAdvHelper::imagesByTheirPixels_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("kept");
    const QSize most = KelvoAnalystUi_LoginAdvHelper::kMostSize;
    QTest::newRow("as large as its place takes") << picture(most, Qt::green) << true;
    QTest::newRow("a pixel wider") << picture(most + QSize(1, 0), Qt::green) << false;
    QTest::newRow("a pixel higher") << picture(most + QSize(0, 1), Qt::green) << false;
    QTest::newRow("a JPEG a pixel wider") << picture(most + QSize(1, 0), Qt::green, "JPEG") << false;
    QTest::newRow("a decompression bomb of 20,000 x 20,000") << bomb() << false;
    QTest::newRow("a GIF whose codes unpack far past its frame") << gifBomb() << false;
    // A progressive JPEG costs a pass over the image per scan.
    QTest::newRow("a progressive JPEG as large as its place takes") << progressive(most, 10) << true;
    QTest::newRow("a progressive JPEG of as many scans as allowed")
        << progressive(most, BoundedImage::kMostJpegScans) << true;
    QTest::newRow("a progressive JPEG of a scan more") << progressive(most, BoundedImage::kMostJpegScans + 1) << false;
    // 15,000 repeats put 60,000 bytes that look like scan starts into the comment. Counting those
    // would go far past the limit, so the row passes only if the comment is skipped as a segment.
    QTest::newRow("a JPEG whose comment holds the bytes of scans")
        << progressive(most, BoundedImage::kMostJpegScans, QByteArray("\xff\xda\0\x02", 4).repeated(15000)) << true;
    // A PNG's texts are read with its header, before any pixel.
    const QByteArray plain = picture(most, Qt::green);
    QTest::newRow("a PNG with a short text")
        << KelvoTest_PngChunks::withChunks(plain, KelvoTest_PngChunks::chunk("tEXt", QByteArray("Title\0ad", 8)))
        << true;
    QTest::newRow("a PNG whose compressed texts unpack to megabytes")
        << KelvoTest_PngChunks::withChunks(plain, KelvoTest_PngChunks::compressedText(8 << 20).repeated(8)) << false;
    QTest::newRow("bytes that are no image") << QByteArray("an image of the centre's own") << false;
    QTest::newRow("a vector image, its drawing unbounded")
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                      "<rect width=\"40\" height=\"30\" fill=\"green\"/></svg>")
        << false;
}

void tst_LoginAdvHelper::imagesByTheirPixels()
{
    QFETCH(QByteArray, image);
    QFETCH(bool, kept);
    QVERIFY(writeFile(cache("adv.png"), kOldImage));
    m_web->setResponse("/adv.png", KelvoTest_HttpResponder::ok(image));
    m_web->setResponse("/adv.md5", KelvoTest_HttpResponder::ok(md5HexLower(image).toLatin1()));
    runOnce();
    // Shows that the picture was really downloaded, so a cache still holding the old one means
    // refusal and not a run that did nothing.
    QCOMPARE(requestsOf("/adv.png"), 1);
    // Its digest matched, yet an image its place cannot take is not kept.
    QCOMPARE(readFile(cache("adv.png")), kept ? image : kOldImage);
}

void tst_LoginAdvHelper::dialogReadsTheCacheAwayFromTheGuiThread_data()
{
    imagesByTheirPixels_data();
}

void tst_LoginAdvHelper::dialogReadsTheCacheAwayFromTheGuiThread()
{
    QFETCH(QByteArray, image);
    QFETCH(bool, kept);
    KelvoTest_MemoryKeyring keyring;
    // Cached at an earlier start; no fetch this time.
    QVERIFY(writeFile(cache("adv.png"), image));
    m_config->advUrl.clear();
#ifndef __SANITIZE_THREAD__
    // Under ThreadSanitizer the probe's own bookkeeping is reported (a copy
    // of its list of losses shared with its thread): the hold is measured
    // in the other builds.
    KelvoTest_GuiProbe probe;
    // Started ahead of the dialog so that its construction and first showing are measured too,
    // along with the reading of the picture.
    probe.start();
#endif
    KelvoAnalystUi_Login dialog(false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, int(kKelvoTestPatienceMs)));
    QLabel* place = dialog.form()->lab_img;
    // Either outcome ends the wait: the label has a picture, or the refused file has been removed.
    // Waiting for one alone would run every row of the other kind into the timeout.
    QVERIFY(kelvoTestWaitFor([&] { return !place->pixmap(Qt::ReturnByValue).isNull() || !QFile::exists(cache("adv.png")); },
                             kKelvoTestPatienceMs));
#ifndef __SANITIZE_THREAD__
    QVERIFY2(probe.longestHoldMs() < KelvoTest_GuiProbe::kHoldBoundMs, qPrintable(QString::number(probe.longestHoldMs())));
#endif
    QCOMPARE(!place->pixmap(Qt::ReturnByValue).isNull(), kept);
    // A refused image leaves the cache; a kept one stays and shows at the
    // size of its place.
    QCOMPARE(QFile::exists(cache("adv.png")), kept);
    if (kept) {
        QCOMPARE(place->pixmap(Qt::ReturnByValue).size(), KelvoAnalystUi_LoginAdvHelper::kShownSize);
        // Green, give or take what a JPEG's rounding makes of it.
        const QColor shown = place->pixmap(Qt::ReturnByValue).toImage().pixelColor(10, 10);
        QVERIFY2(qAbs(shown.red()) <= 2 && qAbs(shown.green() - 255) <= 2 && qAbs(shown.blue()) <= 2,
                 qPrintable(shown.name()));
    }
}

// The class with Q_OBJECT is declared in a .cpp, so its generated .moc has to be included after
// it.
QTEST_MAIN(tst_LoginAdvHelper)
#include "tst_LoginAdvHelper.moc"
