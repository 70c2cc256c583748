/*
 * Writes, damages and reads back the files of the bar and tick cache, and checks which of them are
 * removed when the program starts or the server's data dates change. Each test gets a fresh data
 * folder with the cache folder prepared in it, so tests can create and delete files freely. Day
 * caches are checked as plain bytes, while the SQLite databases are made with deliberate content
 * or shape and must be read without being changed. The version tests put a small market model in
 * the pool, lay out files by name and compare what is left after checkDataVersions().
 */
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_HKSHelper.h"
#include "KelvoAnalyst_HksBarDatabase.h"
#include "KelvoAnalyst_HksCache.h"
#include "KelvoTest_BarDatabase.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_WaitFor.h"
#include "WholeFile.h"
#include "tLoginMarket.h"
#include "tMerp.h"

#include <QDataStream>
#include <QDir>
#include <QtTest>
#include <memory>

namespace Cache = KelvoAnalyst_HksCache;

namespace {

const QDateTime kNine(QDate(2024, 3, 1), QTime(9, 0));

// The amount is half the price, so a reader that mixed up the two fields would be noticed. Halves
// of small whole numbers are exact in a double and can be compared directly.
QSharedPointer<tBar> bar(const QDateTime& t, double price, bool extended)
{
    auto b = QSharedPointer<tBar>::create(extended);
    b->time = t;
    b->open = b->close = b->high = b->low = price;
    b->volume = 3;
    b->setAmount(price / 2);
    return b;
}

QSharedPointer<tFBFJItem> tick(const QDateTime& t, double price)
{
    auto item = QSharedPointer<tFBFJItem>::create();
    item->time = t;
    item->price = price;
    item->volume = 2;
    item->change = 1;
    return item;
}

// Sorted by character code, whatever order the folder gives, so expected lists must be written in
// that order: "dataversions.data" comes before "day3_00700.db". Folders and hidden files are left
// out.
QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    return names;
}

// The single "x" is no valid content for any of these files. It does for tests that only look at
// whether a file is still there.
bool touch(const QString& path, const QByteArray& bytes = QByteArray("x"))
{
    return WholeFile::write(path, bytes);
}

} // namespace

class tst_HksCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startRemovesOnlyTheDaysCaches();
    void aFolderThatCannotBeMadeIsToldInTheProgramsBox();
    void timeSharingFileRoundTrip();
    void tickFileRoundTrip();
    void damagedCacheFiles_data();
    void damagedCacheFiles();
    void safeCodes_data();
    void safeCodes();
    void databaseRowsInTimeOrder();
    void databaseOfAnyCodeIsReadAsData();
    void databasesThatAreNone_data();
    void databasesThatAreNone();
    void databasesOfAnotherShape_data();
    void databasesOfAnotherShape();
    void newMarketDateDropsItsDatabases();
    void sameDatesChangeNothing();
    void oldCommodityDateIsCarriedOver();

private:
    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    // Made anew for each test, unlike the market, which lives for the whole run and is rebuilt by
    // the tests that need a model of their own.
    std::unique_ptr<KelvoTest_DataHome> m_home;
};

void tst_HksCache::initTestCase()
{
    m_market.reset(new KelvoTest_MarketFixture);
}

void tst_HksCache::cleanupTestCase()
{
    m_market.reset();
}

void tst_HksCache::init()
{
    m_home.reset(new KelvoTest_DataHome);
    QVERIFY(Cache::prepareFolder());
    // The tests below delete files in this folder, so it has to lie under the test's own data
    // folder before they go on.
    QVERIFY(Cache::folder().startsWith(m_home->dirBase()));
}

void tst_HksCache::cleanup()
{
    m_home.reset();
}

void tst_HksCache::startRemovesOnlyTheDaysCaches()
{
    const QString folder = Cache::folder();
    // The two names with a plain date and market number are caches of one day. The databases and
    // the version file must outlive a restart, or bars would have to be fetched again.
    for (const char* name : {"fs20240301_7.data", "fbfj20240301_7.data", "day3_00700.db", "min3_00700_20240229.db",
                             "dataversions.data"})
        QVERIFY(touch(folder + name));
    // init() has already prepared the folder; this second call, with files in it, stands for the
    // next start of the program.
    QVERIFY(Cache::prepareFolder());
    QCOMPARE(filesIn(folder), (QStringList{"dataversions.data", "day3_00700.db", "min3_00700_20240229.db"}));
}

void tst_HksCache::aFolderThatCannotBeMadeIsToldInTheProgramsBox()
{
    // A file where the folder goes.
    const QString folder = Cache::folder();
    QVERIFY(QDir(folder).removeRecursively());
    // The folder's path ends in a slash. Without it the path names a file, and no folder can be
    // made under a name that a file holds.
    QVERIFY(touch(folder.chopped(1)));
    KelvoTest_MessageBoxRecorder boxes;
    // Has to come before the helper is made, so that the recorder is in place when the failure is
    // told.
    boxes.publishHelper();
    // Making the helper is enough to set off the attempt to create the folder.
    KelvoAnalyst_HKSHelper helper;
    // Once the program waits for the user, in its one bounded box.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{QStringLiteral("创建目录失败\n") + folder},
                              kKelvoTestPatienceMs);
    QVERIFY(!boxes.boxes().first().withCancel);
}

void tst_HksCache::timeSharingFileRoundTrip()
{
    // One bar of each kind, since the extended flag is stored for each bar and not once for the
    // file.
    const Cache::Bars bars{bar(kNine, 10, true), bar(kNine.addSecs(60), 11, false)};
    Cache::Bars read;
    QVERIFY(Cache::readTimeSharing(Cache::timeSharingBytes(bars), &read));
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.at(0)->time, kNine);
    QVERIFY(read.at(0)->isExtended());
    // 10 / 2, as bar() sets it.
    QCOMPARE(read.at(0)->amount(), 5.0);
    QVERIFY(!read.at(1)->isExtended());
    QCOMPARE(read.at(1)->close, 11.0);
    // The name is the date without separators followed by the market's number, so each market has
    // one file a day.
    QCOMPARE(Cache::timeSharingPath(kNine.date(), 7), Cache::folder() + "fs20240301_7.data");
}

void tst_HksCache::tickFileRoundTrip()
{
    // Both lists go into one block of bytes. Their lengths differ, three and two, so a reader that
    // swapped them or lost the border between them would fail.
    const Cache::Items ticks{tick(kNine, 1), tick(kNine.addSecs(1), 2), tick(kNine.addSecs(2), 2)};
    const Cache::Items steps{tick(kNine, 1), tick(kNine.addSecs(2), 2)};
    Cache::Items readTicks;
    Cache::Items readSteps;
    QVERIFY(Cache::readTicks(Cache::tickBytes(ticks, steps), &readTicks, &readSteps));
    QCOMPARE(readTicks.size(), 3);
    QCOMPARE(readSteps.size(), 2);
    QCOMPARE(readSteps.last()->time, kNine.addSecs(2));
    QCOMPARE(readTicks.at(1)->price, 2.0);
    QCOMPARE(Cache::tickPath(kNine.date(), 7), Cache::folder() + "fbfj20240301_7.data");
}

void tst_HksCache::damagedCacheFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ticks");
    // Two bars, so that a cut can leave the first whole and damage the second.
    const QByteArray good = Cache::timeSharingBytes({bar(kNine, 10, true), bar(kNine, 11, true)});
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("cut short") << good.left(good.size() - 3) << false;
    // The first four bytes are the count, highest byte first, and mid(4) keeps the bars after it.
    // 7fffffff is 2147483647, far more than the bytes can hold, so the count must not be trusted
    // for reserving memory.
    QTest::newRow("count of two billion") << QByteArray::fromHex("7fffffff") + good.mid(4) << false;
    // The same four bytes read as a signed number give -1.
    QTest::newRow("negative count") << QByteArray::fromHex("ffffffff") + good.mid(4) << false;
    // A tick file starts with two counts, here 65535 each, with 40 bytes behind them.
    QTest::newRow("tick counts past the bytes") << QByteArray::fromHex("0000ffff0000ffff") + QByteArray(40, 'a')
                                                << true;
    // One tick and no steps are announced, but five bytes are too few for a tick.
    QTest::newRow("garbage ticks") << QByteArray::fromHex("0000000100000000") + QByteArray(5, '\xff') << true;
}

void tst_HksCache::damagedCacheFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ticks);
    if (ticks) {
        Cache::Items a;
        Cache::Items b;
        QVERIFY(!Cache::readTicks(bytes, &a, &b));
        // On failure the lists may hold what was read before the damage, so callers must go by the
        // returned value and not by the lists.
        QVERIFY(a.size() < 2 && b.isEmpty());
    } else {
        Cache::Bars bars;
        QVERIFY(!Cache::readTimeSharing(bytes, &bars));
        QVERIFY(bars.size() < 2);
    }
}

void tst_HksCache::safeCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("safe");
    QTest::newRow("digits") << "00700" << true;
    // Allowed, because the code is quoted where it becomes a table name;
    // databaseOfAnyCodeIsReadAsData() covers that side.
    QTest::newRow("a quote inside") << "a\"b" << true;
    // Allowed as well, so whatever compares file names with a code must take these characters
    // literally.
    QTest::newRow("pattern characters") << "a.*" << true;
    QTest::newRow("a folder up") << "../x" << false;
    // Refused even without a slash: two dots in a row are enough, wherever they stand.
    QTest::newRow("two dots inside") << "a..b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("leading dot") << ".hidden" << false;
    // Joined from parts, as a plain literal would end at the NUL and give just "a".
    QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_HksCache::safeCodes()
{
    QFETCH(QString, code);
    QFETCH(bool, safe);
    QCOMPARE(Cache::isSafeCode(code), safe);
    // An empty path is how a code is refused, so callers have to check for it before they open or
    // write anything.
    QCOMPARE(Cache::dayDatabasePath(3, code).isEmpty(), !safe);
    QCOMPARE(Cache::minuteDatabasePath(3, code, kNine.date()).isEmpty(), !safe);
    // The address takes the code percent-encoded.
    QVERIFY(!Cache::dayDatabaseUrl("http://127.0.0.1/", 3, code).contains("../"));
}

void tst_HksCache::databaseRowsInTimeOrder()
{
    const QString path = Cache::dayDatabasePath(3, "00700");
    // The values after the time are open, close, high, low, volume and amount. The newer row is
    // written first, so that reading in stored order would give the wrong result.
    QVERIFY(KelvoTest_BarDatabase::write(path, 3, "00700",
                                         {{kNine.addDays(-1), 2, 3, 4, 1, 50, 99}, {kNine.addDays(-3), 5, 6, 7, 4, 60, 9}}));
    Cache::Bars bars;
    QVERIFY(Cache::readDatabase(path, 3, "00700", KelvoAnalyst_HksBarDatabase::kMostDayRows, &bars));
    QCOMPARE(bars.size(), 2);
    QCOMPARE(bars.first()->time, kNine.addDays(-3));
    QCOMPARE(bars.first()->close, 6.0);
    QCOMPARE(bars.last()->high, 4.0);
    QCOMPARE(bars.last()->volume, 50.0);
    QVERIFY(!bars.last()->isExtended());
    // The newest time is the greatest one, here the row that was stored first.
    QCOMPARE(Cache::newestBarTime(path, 3, "00700", KelvoAnalyst_HksBarDatabase::kMostDayRows), kNine.addDays(-1));
}

void tst_HksCache::databaseOfAnyCodeIsReadAsData()
{
    // The code becomes a quoted name, whatever it holds.
    for (const QString& code : {QString("a\"b"), QString("x\" union select 1,2,3,4,5,6,7 --")}) {
        // A fixed file name, so that just the table's name depends on the code.
        const QString path = Cache::folder() + "odd.db";
        QVERIFY(KelvoTest_BarDatabase::write(path, 3, code, {{kNine, 1, 2, 3, 0.5, 10, 20}}));
        Cache::Bars bars;
        QVERIFY2(Cache::readDatabase(path, 3, code, KelvoAnalyst_HksBarDatabase::kMostDayRows, &bars), qPrintable(code));
        // Pasted in without doubling its quotes, the second code would end the name early and add
        // a row of 1 to 7 by its union.
        QCOMPARE(bars.size(), 1);
        Cache::Bars other;
        // The table's name must match the whole code: "x" is how the second code begins, yet it
        // finds nothing.
        QVERIFY(!Cache::readDatabase(path, 3, "x", KelvoAnalyst_HksBarDatabase::kMostDayRows, &other));
    }
}

void tst_HksCache::databasesThatAreNone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text") << QByteArray("no database at all");
    // SQLite takes an empty file for a valid database without tables, so here opening succeeds and
    // the missing table has to be noticed.
    QTest::newRow("empty file") << QByteArray();
    // The length is given because the 16-byte header ends in a NUL, which a plain literal would
    // lose. The file passes for a database at first sight and fails on what follows.
    QTest::newRow("a header and garbage") << QByteArray("SQLite format 3\0", 16) + QByteArray(300, '\x7f');
}

void tst_HksCache::databasesThatAreNone()
{
    QFETCH(QByteArray, bytes);
    const QString path = Cache::dayDatabasePath(3, "00700");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    Cache::Bars bars;
    QVERIFY(!Cache::readDatabase(path, 3, "00700", KelvoAnalyst_HksBarDatabase::kMostDayRows, &bars));
    QVERIFY(bars.isEmpty());
    // An invalid time stands for "no bars known", the same answer whether the file is damaged or
    // lacks the table.
    QVERIFY(!Cache::newestBarTime(path, 3, "00700", KelvoAnalyst_HksBarDatabase::kMostDayRows).isValid());
    // Opened read-only: the file is as it was.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    // A missing database is not made.
    QVERIFY(!Cache::readDatabase(Cache::folder() + "missing.db", 3, "00700", KelvoAnalyst_HksBarDatabase::kMostDayRows, &bars));
    // SQLite creates a missing file by default; an empty one left behind would look like a cached
    // database.
    QVERIFY(!QFile::exists(Cache::folder() + "missing.db"));
}

namespace {

// The one correct shape. The rows below derive their faulty tables from this text, so each differs
// from it in a single point.
const QString kColumns = QStringLiteral("time integer, openprice real, closeprice real, highestprice real, "
                                        "lowestprice real, volume real, amount real");

// Statements filling table "3_00700" with `rows` minutes from nine o'clock.
QStringList minuteRows(int rows)
{
    // The recursion starts at 0 and goes on while i + 1 < rows: 3 gives 0, 1 and 2, thus 09:00,
    // 09:01 and 09:02. It yields at least one row, so `rows` should be 1 or more. The row count
    // fills %1 and the start time %2, in the order of the arg() calls.
    return {QStringLiteral("create table \"3_00700\" (%1)").arg(kColumns),
            QStringLiteral("insert into \"3_00700\" with recursive n(i) as (select 0 union all select i + 1 from n "
                           "where i + 1 < %1) select %2 + 60 * i, 1, 2, 3, 0.5, 10, 20 from n")
                .arg(rows)
                .arg(kNine.toSecsSinceEpoch())};
}

} // namespace

void tst_HksCache::databasesOfAnotherShape_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("timeLimitMs");
    // How many bars the read must give, or -1 where it must be refused.
    QTest::addColumn<int>("bars");
    const int most = KelvoAnalyst_HksBarDatabase::kMostMinuteRows;
    const int time = KelvoAnalyst_HksBarDatabase::kReadTimeLimitMs;
    QTest::newRow("a day of minutes: read") << minuteRows(most) << time << most;
    // One row above the limit refuses the whole database; it is not cut down to the limit.
    QTest::newRow("a minute more than a day holds") << minuteRows(most + 1) << time << -1;
    // Names and order of the columns are right, so nothing but its being a view gives it away.
    // Reading it to the end would never finish.
    QTest::newRow("a view of rows without end")
        << QStringList{QStringLiteral("create view \"3_00700\" as with recursive n(i) as (select 0 union all select "
                                      "i + 1 from n) select i as time, 1.0 as openprice, 2.0 as closeprice, 3.0 as "
                                      "highestprice, 0.5 as lowestprice, 10.0 as volume, 20.0 as amount from n")}
        << time << -1;
    // The table alone would be read, as the row with the most minutes shows. Anything else in the
    // schema is reason enough to refuse.
    QTest::newRow("a trigger beside the table")
        << (minuteRows(2) << QStringLiteral("create trigger t after insert on \"3_00700\" begin select 1; end"))
        << time << -1;
    QTest::newRow("a view beside the table")
        << (minuteRows(2) << QStringLiteral("create view other as select * from \"3_00700\"")) << time << -1;
    // The number of columns still fits, so this one needs the names to be compared.
    QTest::newRow("a column misspelt")
        << QStringList{QString("create table \"3_00700\" (%1)").arg(QString(kColumns).replace("amount", "amonut"))}
        << time << -1;
    QTest::newRow("a column more")
        << QStringList{QString("create table \"3_00700\" (%1, note text)").arg(kColumns)} << time << -1;
    QTest::newRow("a column less")
        << QStringList{QString("create table \"3_00700\" (%1)").arg(QString(kColumns).remove(", amount real"))}
        << time << -1;
    QTest::newRow("a generated column")
        << QStringList{QString("create table \"3_00700\" (%1, slow as (time * 2))").arg(kColumns)} << time << -1;
    // SQLite doesn't tell column names apart by case, so the check must not either.
    QTest::newRow("columns named in capitals: read")
        << QStringList{QString("create table \"3_00700\" (%1)").arg(kColumns.toUpper()),
                       QString("insert into \"3_00700\" values (%1, 1, 2, 3, 0.5, 10, 20)").arg(kNine.toSecsSinceEpoch())}
        << time << 1;
    // The same full table as in the first row. With no time allowed the read is given up, and what
    // it had read so far is not handed out.
    QTest::newRow("a read past its time") << minuteRows(most) << 0 << -1;
}

void tst_HksCache::databasesOfAnotherShape()
{
    QFETCH(QStringList, statements);
    QFETCH(int, timeLimitMs);
    QFETCH(int, bars);
    const QString path = Cache::minuteDatabasePath(3, "00700", kNine.date());
    QVERIFY(KelvoTest_BarDatabase::writeMade(path, statements));
    // Taken after the file is made and before anything reads it, for the comparison at the end.
    const QByteArray before = KelvoTest_BarDatabase::bytesOf(path);
    KelvoAnalyst_HksBarDatabase::setReadTimeLimit(timeLimitMs);
    Cache::Bars read;
    const bool ok = Cache::readDatabase(path, 3, "00700", KelvoAnalyst_HksBarDatabase::kMostMinuteRows, &read);
    const QDateTime newest = Cache::newestBarTime(path, 3, "00700", KelvoAnalyst_HksBarDatabase::kMostMinuteRows);
    // The limit is shared by the whole process. It is put back before the first comparison,
    // because a failing QCOMPARE leaves the function at once and would pass a limit of 0 on to
    // later tests.
    KelvoAnalyst_HksBarDatabase::setReadTimeLimit(KelvoAnalyst_HksBarDatabase::kReadTimeLimitMs);
    QCOMPARE(ok, bars >= 0);
    // -1 turns into 0 here: a refused database leaves the list empty.
    QCOMPARE(read.size(), qMax(bars, 0));
    QCOMPARE(newest.isValid(), bars > 0);
    if (bars > 0) {
        QCOMPARE(read.first()->time, kNine);
        // Both readers must agree on the end: with n rows, the last bar is n - 1 minutes after
        // nine.
        QCOMPARE(newest, read.last()->time);
    }
    // Read only: the file is as it was.
    QCOMPARE(KelvoTest_BarDatabase::bytesOf(path), before);
}

namespace {

// Market 3 with "00700" (id 700), "a.*" (id 8) and "../x" (id 9); market 4
// with "00005" (id 5).
QVector<tLoginMarket> versionModel()
{
    QVector<tLoginMarket> markets(2);
    markets[0].id = "3";
    markets[1].id = "4";
    // The number is the commodity's id, under which merpDates keeps its date; the code is what
    // file names carry.
    const QList<QPair<QString, int>> three{{"00700", 700}, {"a.*", 8}, {"../x", 9}};
    for (const auto& entry : three) {
        tLoginMerp merp;
        merp.code = entry.first;
        merp.index = entry.second;
        markets[0].merps << merp;
    }
    tLoginMerp other;
    other.code = "00005";
    other.index = 5;
    markets[1].merps << other;
    return markets;
}

// For market 3 the four names with a known code and a proper ending are to go. The others are near
// misses: "x" is no date, "abc" fits "a.*" only as a pattern, "db.tmp" is another ending, and two
// belong to market 4.
const QStringList kDatabases{"day3_00700.db",         "min3_00700_20240229.db", "min3_00700_x.db",
                             "day3_a.*.db",           "min3_a.*_20240229.db",   "min3_abc_20240229.db",
                             "day4_00005.db",         "min4_00005_20240229.db", "min3_00700_20240229.db.tmp"};

} // namespace

void tst_HksCache::newMarketDateDropsItsDatabases()
{
    QVERIFY(m_market->rebuild(versionModel(), F_USE_HKSTOCK_INTERFACE));
    const QString folder = Cache::folder();
    for (const QString& name : kDatabases)
        QVERIFY(touch(folder + name));
    QVERIFY(QDir().mkpath(m_home->dirBase() + "x"));
    // This and the next file lie outside the cache folder, where a path made from the code "../x"
    // could lead. They must survive.
    QVERIFY(touch(m_home->dirBase() + "x/keep.db"));
    QVERIFY(touch(m_home->dirBase() + "day3_..db"));

    // No version file exists yet in the new data folder, so the date of market 3 counts as
    // changed, while market 4 has no date and is left alone.
    tDataVersions fresh;
    fresh.marketDates.insert(3, QDate(2024, 3, 1));
    QVERIFY(Cache::checkDataVersions(*m_market->pool(), fresh));
    // Of nine databases four are gone and five left, and the version file has been added.
    QCOMPARE(filesIn(folder), (QStringList{"dataversions.data", "day4_00005.db", "min3_00700_20240229.db.tmp",
                                           "min3_00700_x.db", "min3_abc_20240229.db", "min4_00005_20240229.db"}));
    QVERIFY(QFile::exists(m_home->dirBase() + "x/keep.db"));
    QVERIFY(QFile::exists(m_home->dirBase() + "day3_..db"));
    tDataVersions stored;
    Cache::readDataVersions(folder + "dataversions.data", &stored);
    // The new date is stored, so that the next check with the same dates finds no change.
    QCOMPARE(stored.marketDates, fresh.marketDates);
}

void tst_HksCache::sameDatesChangeNothing()
{
    QVERIFY(m_market->rebuild(versionModel(), F_USE_HKSTOCK_INTERFACE));
    const QString folder = Cache::folder();
    tDataVersions versions;
    versions.marketDates.insert(3, QDate(2024, 3, 1));
    // Id 5 is "00005" of market 4. That market has no date of its own, so its database hangs on
    // the commodity's date alone.
    versions.merpDates.insert(5, QDate(2024, 2, 1));
    QVERIFY(Cache::writeDataVersions(folder + "dataversions.data", versions));
    QVERIFY(touch(folder + "day3_00700.db"));
    QVERIFY(touch(folder + "day4_00005.db"));
    const QDateTime written = QFileInfo(folder + "dataversions.data").lastModified();
    // False means that nothing differed: no database dropped and, by the file's time below,
    // nothing written.
    QVERIFY(!Cache::checkDataVersions(*m_market->pool(), versions));
    QVERIFY(QFile::exists(folder + "day3_00700.db"));
    QVERIFY(QFile::exists(folder + "day4_00005.db"));
    QCOMPARE(QFileInfo(folder + "dataversions.data").lastModified(), written);

    // An unreadable file counts as empty: every dated commodity starts anew.
    QVERIFY(touch(folder + "dataversions.data", "garbage"));
    QVERIFY(Cache::checkDataVersions(*m_market->pool(), versions));
    // This one goes by the date of market 3, the next by the date of commodity 5, so both kinds of
    // date are seen to work.
    QVERIFY(!QFile::exists(folder + "day3_00700.db"));
    QVERIFY(!QFile::exists(folder + "day4_00005.db"));
}

void tst_HksCache::oldCommodityDateIsCarriedOver()
{
    QVERIFY(m_market->rebuild(versionModel(), F_USE_HKSTOCK_INTERFACE));
    const QString path = Cache::folder() + "dataversions.data";
    tDataVersions old;
    // Known from an earlier check and absent from the new dates below.
    old.merpDates.insert(700, QDate(2024, 1, 1));
    QVERIFY(Cache::writeDataVersions(path, old));
    tDataVersions fresh;
    // A new date for market 4 makes the check rewrite the file, which is when the older entry
    // could get lost.
    fresh.marketDates.insert(4, QDate(2024, 3, 1));
    QVERIFY(Cache::checkDataVersions(*m_market->pool(), fresh));
    tDataVersions stored;
    Cache::readDataVersions(path, &stored);
    QCOMPARE(stored.marketDates, fresh.marketDates);
    // Without the old entry, id 700 would look new the next time its date came in, even an
    // unchanged one, and its databases would be dropped for nothing.
    QCOMPARE(stored.merpDates, (QMap<qint32, QDate>{{700, QDate(2024, 1, 1)}}));
}

int main(int argc, char* argv[])
{
    tst_HksCache test;
    return KelvoTest_Lua::execWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_HksCache.moc"
