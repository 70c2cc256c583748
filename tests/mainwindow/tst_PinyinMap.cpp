/*
 * Checks how a Chinese name is turned into the strings of its pinyin initials, and the table file
 * behind it. initials() and match() run on the four entries of fixture(), so their results don't
 * depend on the shipped table. shippedTable() and shippedFileLayout() look at the real table in
 * the program's resources, and damagedFile() feeds PinyinMapFile::read() bytes that are whole or
 * broken. bytesOf() is the way from a map back to file bytes and serves the last two.
 */
#include "PinyinMap.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QtTest>

namespace {

const QChar kBai(0x767D);   // 白
const QChar kYin(0x94F6);   // 银
const QChar kChang(0x957F); // 长
const QChar kPa(0x94AF);    // 钯
// A character of six readings in the fixture.
const QChar kSix(0x4E2D);

PinyinMap fixture()
{
    PinyinMap map;
    map[kBai.unicode()] = {QLatin1Char('b')};
    map[kYin.unicode()] = {QLatin1Char('y')};
    map[kChang.unicode()] = {QLatin1Char('c'), QLatin1Char('z')};
    map[kSix.unicode()] = {QLatin1Char('a'), QLatin1Char('b'), QLatin1Char('c'),
                           QLatin1Char('d'), QLatin1Char('e'), QLatin1Char('f')};
    return map;
}

QByteArray bytesOf(const PinyinMap& map)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    PinyinMapFile::write(&buffer, map);
    return bytes;
}

QSet<QChar> letters(const char* text)
{
    QSet<QChar> set;
    for (const char* c = text; *c; ++c)
        set.insert(QLatin1Char(*c));
    return set;
}

} // namespace

// The initials of names over a small table, the shipped table made by the
// build, and the table's file read from damaged bytes.
class tst_PinyinMap : public QObject
{
    Q_OBJECT

private slots:
    void initials_data();
    void initials();
    void match_data();
    void match();

    void shippedTable();
    void shippedFileLayout();

    void damagedFile_data();
    void damagedFile();
};

void tst_PinyinMap::initials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    // One empty string and not an empty list: the number of strings is the product of the
    // characters' reading counts, which over no characters is 1. Six readings followed by two give
    // 6 * 2 = 12.
    QTest::newRow("an empty name gives one empty string") << QString() << QStringList{QString()};
    QTest::newRow("letters outside the table stay as they are")
        << QStringLiteral("AG1") << QStringList{QStringLiteral("AG1")};
    QTest::newRow("letters and initials") << (QStringLiteral("AG") + kBai + kYin)
                                          << QStringList{QStringLiteral("AGby")};
    QTest::newRow("two initials double the strings")
        << (QString(kChang) + kBai) << QStringList{QStringLiteral("cb"), QStringLiteral("zb")};
    QTest::newRow("six initials multiply by six")
        << (QString(kSix) + kChang)
        << QStringList{QStringLiteral("ac"), QStringLiteral("az"), QStringLiteral("bc"), QStringLiteral("bz"),
                       QStringLiteral("cc"), QStringLiteral("cz"), QStringLiteral("dc"), QStringLiteral("dz"),
                       QStringLiteral("ec"), QStringLiteral("ez"), QStringLiteral("fc"), QStringLiteral("fz")};
}

void tst_PinyinMap::initials()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    QStringList got = pinyinInitials(fixture(), name);
    // The order follows the letter sets' iteration; only the strings count.
    QCOMPARE(got.size(), expected.size());
    // Sorting keeps repeats, so a string produced twice in place of another still fails.
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
}

void tst_PinyinMap::match_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    const QString baiyin = QString(kBai) + kYin;
    QTest::newRow("capitals find small initials") << baiyin << QStringLiteral("BY") << true;
    QTest::newRow("small letters") << baiyin << QStringLiteral("by") << true;
    // The name gives "AGby", and "gb" is found across the capital G and the small b, so case is
    // ignored on both sides.
    QTest::newRow("in the middle of the string") << (QStringLiteral("AG") + baiyin) << QStringLiteral("gb") << true;
    QTest::newRow("the second of two initials") << (QString(kChang) + kBai) << QStringLiteral("zb") << true;
    QTest::newRow("initials in the wrong order") << baiyin << QStringLiteral("yb") << false;
    QTest::newRow("a reading is not its initial") << baiyin << QStringLiteral("bai") << false;
    QTest::newRow("the empty text is in every string") << baiyin << QString() << true;
}

void tst_PinyinMap::match()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    QCOMPARE(matchPinyinInitials(fixture(), name, text), matches);
}

void tst_PinyinMap::shippedTable()
{
    PinyinMap map;
    loadPinyinMap(map);
    // The block 4E00 to 9FA5 has 20902 characters and 3007 is one more, so a full table has at
    // most 20903 entries; the bound catches one that was cut short.
    QVERIFY(map.size() > 20000);
    QCOMPARE(map.value(kBai.unicode()), letters("b"));
    QCOMPARE(map.value(kYin.unicode()), letters("y"));
    QCOMPARE(map.value(kChang.unicode()), letters("cz"));
    QCOMPARE(map.value(kPa.unicode()), letters("bp"));
    QCOMPARE(map.value(0x3007), letters("l"));
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        QVERIFY2(it.key() == 0x3007 || (it.key() >= 0x4E00 && it.key() <= 0x9FA5),
                 qPrintable(QString::number(it.key(), 16)));
        QVERIFY(!it->isEmpty());
        for (QChar letter : *it) {
            QVERIFY2(letter >= QLatin1Char('a') && letter <= QLatin1Char('z'), qPrintable(QString(letter)));
            QVERIFY2(letter != QLatin1Char('i') && letter != QLatin1Char('u') && letter != QLatin1Char('v'),
                     qPrintable(QString::number(it.key(), 16)));
        }
    }
}

void tst_PinyinMap::shippedFileLayout()
{
    QFile file(QStringLiteral(":/res/pinyin.map"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    PinyinMap map;
    loadPinyinMap(map);
    // Four bytes of entry count, then for an entry a two-byte key, a four-byte letter count and
    // two bytes a letter. The fixture would take 4 + 4 * 6 + 2 * 10 = 48 bytes.
    qint64 expectedSize = 4;
    for (const QSet<QChar>& set : qAsConst(map))
        expectedSize += 6 + 2 * set.size();
    QCOMPARE(qint64(bytes.size()), expectedSize);
    // Descending keys, ascending letters: the table written again is the
    // same bytes, whatever order the sets iterate in.
    QCOMPARE(bytesOf(map), bytes);
    // QDataStream reads big-endian by default, which is the file's byte order; the first key is
    // the largest because the keys descend.
    QDataStream in(bytes);
    quint32 count = 0;
    quint16 firstKey = 0;
    in >> count >> firstKey;
    QCOMPARE(count, quint32(map.size()));
    QCOMPARE(firstKey, map.lastKey());
    // 3007 is the smallest key and so the last entry. With its one letter it takes 2 + 4 + 2 = 8
    // bytes, which is where its key starts counted from the end.
    QCOMPARE(quint16(qFromBigEndian<quint16>(bytes.constData() + bytes.size() - 8)), quint16(0x3007));
}

void tst_PinyinMap::damagedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("entries");
    const QByteArray good = bytesOf(fixture());
    QTest::newRow("the fixture") << good << true << 4;
    QTest::newRow("empty table") << QByteArray::fromHex("00000000") << true << 0;
    QTest::newRow("no bytes") << QByteArray() << false << 0;
    QTest::newRow("cut inside the last entry") << good.left(good.size() - 1) << false << 0;
    // Claims 2147483647 entries and holds one, 4E2D with the letter l; the read has to stop at the
    // end of the bytes with a failure.
    QTest::newRow("a count past the entries") << QByteArray::fromHex("7fffffff4e2d00000001006c") << false << 0;
    // 27 letters (1b) with 27 * 2 = 54 bytes behind them: nothing is missing, so the count alone
    // must be refused.
    QTest::newRow("more letters than the alphabet")
        << QByteArray::fromHex("000000014e2d0000001b") + QByteArray(54, 'a') << false << 0;
    QTest::newRow("a huge letter count") << QByteArray::fromHex("000000014e2dffffffff0061") << false << 0;
}

void tst_PinyinMap::damagedFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(int, entries);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PinyinMap map;
    // An entry from before the read. It has to be gone afterwards in both cases: replaced by the
    // file's entries on success, and the map left empty on failure.
    map[1] = {QLatin1Char('x')};
    QCOMPARE(PinyinMapFile::read(&buffer, map), ok);
    QCOMPARE(map.size(), entries);
    if (ok)
        QCOMPARE(map, entries ? fixture() : PinyinMap());
}

QTEST_GUILESS_MAIN(tst_PinyinMap)
#include "tst_PinyinMap.moc"
