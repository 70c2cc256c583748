#include "LocalTimeCache.h"
#include "MarketConversions.h"
#include "ZoneGuard.h"

#include <QDataStream>
#include <QRandomGenerator>
#include <QtTest>

namespace {

qint64 utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

QByteArray streamed(const QDateTime& time, QDataStream::Version version)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(version);
    stream << time;
    return bytes;
}

// Everything a caller can ask of the two values, side by side.
QStringList traits(const QDateTime& time)
{
    return {QString::number(time.timeSpec()),
            time.date().toString(Qt::ISODate),
            time.time().toString(Qt::ISODateWithMs),
            QString::number(time.isValid()),
            QString::number(time.isDaylightTime()),
            QString::number(time.offsetFromUtc()),
            QString::number(time.toMSecsSinceEpoch()),
            time.toString(Qt::ISODateWithMs),
            time.timeZoneAbbreviation(),
            QString::fromLatin1(streamed(time, QDataStream::Qt_4_6).toHex()),
            QString::fromLatin1(streamed(time, QDataStream::Qt_DefaultCompiledVersion).toHex())};
}

// The cache's value for `msecs` against Qt's own conversion.
bool sameAsQt(LocalTimeCache& cache, qint64 msecs, QString* difference)
{
    const QDateTime ours = cache.dateTime(msecs);
    const QDateTime qts = QDateTime::fromMSecsSinceEpoch(msecs);
    const QStringList ourTraits = traits(ours);
    const QStringList qtTraits = traits(qts);
    if (ours == qts && ourTraits == qtTraits)
        return true;
    *difference = QStringLiteral("at %1: ours %2, Qt's %3")
                      .arg(msecs)
                      .arg(ourTraits.join(QLatin1Char(' ')), qtTraits.join(QLatin1Char(' ')));
    return false;
}

// Around an offset change: the hour before to the hour and a half after,
// down to the millisecond at the change.
const qint64 kAroundAChange[] = {-3600000, -1800000, -60000, -59000, -30000,  -1001,   -1000,   -1,      0,      1, 999,
                                 1000,     30000,    59999,  60000,  1800000, 3599999, 3600000, 3600001, 5400000};

} // namespace

// The local times of the quote road against Qt's conversion: equal in
// every respect, in zones with and without daylight saving, at their
// changes, and when TZ changes while the process runs.
class tst_LocalTimeCache : public QObject
{
    Q_OBJECT

private slots:
    void aroundOffsetChanges_data();
    void aroundOffsetChanges();
    void scatteredInstants_data();
    void scatteredInstants();
    void followsAChangeOfZone();
    void keptInstantsAfterAChangeOfZone_data();
    void keptInstantsAfterAChangeOfZone();
    void wallClockTimes_data();
    void wallClockTimes();
    void quoteTimesAndTheClock();
};

void tst_LocalTimeCache::aroundOffsetChanges_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("change");

    QTest::newRow("Berlin, summer time begins") << QByteArray("Europe/Berlin") << utc("2024-03-31T01:00:00Z");
    QTest::newRow("Berlin, summer time ends") << QByteArray("Europe/Berlin") << utc("2024-10-27T01:00:00Z");
    QTest::newRow("New York, ends") << QByteArray("America/New_York") << utc("2024-11-03T06:00:00Z");
    // Half an hour forward and back.
    QTest::newRow("Lord Howe, ends") << QByteArray("Australia/Lord_Howe") << utc("2024-04-06T15:00:00Z");
    QTest::newRow("Lord Howe, begins") << QByteArray("Australia/Lord_Howe") << utc("2024-10-05T15:30:00Z");
    // The centre's zone kept summer time from 1986 to 1991.
    QTest::newRow("Shanghai, 1986 begins") << QByteArray("Asia/Shanghai") << utc("1986-05-03T18:00:00Z");
    QTest::newRow("Shanghai, 1991 ends") << QByteArray("Asia/Shanghai") << utc("1991-09-14T17:00:00Z");
    // An hour back without summer time: one standard time for another.
    QTest::newRow("Moscow, 2014") << QByteArray("Europe/Moscow") << utc("2014-10-25T22:00:00Z");
    QTest::newRow("rule in TZ itself") << QByteArray("EST5EDT,M3.2.0,M11.1.0") << utc("2024-03-10T07:00:00Z");
    // Where the cache hands over to Qt.
    QTest::newRow("first instant built") << QByteArray("Europe/Berlin") << LocalTimeCache::kFirstMSecs;
    QTest::newRow("end of the instants built") << QByteArray("America/New_York") << LocalTimeCache::kEndMSecs;
    // Past 2037 Qt borrows another year's rules, which the cache leaves to
    // Qt itself.
    QTest::newRow("New York, 2039") << QByteArray("America/New_York") << utc("2039-03-08T08:00:00Z");
}

void tst_LocalTimeCache::aroundOffsetChanges()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, change);
    const ZoneGuard guard(zone);

    // Backward, and forward from each instant with a fresh cache, so that
    // what one instant taught is used across the change.
    QList<qint64> instants;
    for (qint64 step : kAroundAChange)
        instants << change + step;
    QString difference;
    LocalTimeCache backward;
    for (auto it = instants.crbegin(); it != instants.crend(); ++it)
        QVERIFY2(sameAsQt(backward, *it, &difference), qPrintable(difference));
    for (int first = 0; first < instants.size(); ++first) {
        LocalTimeCache forward;
        for (int i = first; i < instants.size(); ++i)
            QVERIFY2(sameAsQt(forward, instants[i], &difference), qPrintable(difference));
    }
}

void tst_LocalTimeCache::scatteredInstants_data()
{
    QTest::addColumn<QByteArray>("zone");

    QTest::newRow("Shanghai") << QByteArray("Asia/Shanghai");
    QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
    QTest::newRow("Lord Howe") << QByteArray("Australia/Lord_Howe");
    QTest::newRow("UTC") << QByteArray("UTC");
}

void tst_LocalTimeCache::scatteredInstants()
{
    QFETCH(QByteArray, zone);
    const ZoneGuard guard(zone);

    // Single instants over 1970-2040, and runs of quotes seconds apart.
    QRandomGenerator random(20240531);
    const qint64 first = -86400000;
    const quint64 span = quint64(utc("2040-01-01T00:00:00Z") - first);
    LocalTimeCache cache;
    QString difference;
    for (int i = 0; i < 2000; ++i) {
        qint64 msecs = first + qint64(random.generate64() % span);
        QVERIFY2(sameAsQt(cache, msecs, &difference), qPrintable(difference));
        for (int quote = 0; quote < 5; ++quote) {
            msecs += random.bounded(3000);
            QVERIFY2(sameAsQt(cache, msecs, &difference), qPrintable(difference));
        }
    }
}

void tst_LocalTimeCache::followsAChangeOfZone()
{
    const qint64 summer = utc("2024-07-01T12:00:00.250Z");
    LocalTimeCache cache;
    const QDateTime inShanghai = [&] {
        const ZoneGuard guard("Asia/Shanghai");
        return cache.dateTime(summer);
    }();
    QCOMPARE(inShanghai.time(), QTime(20, 0, 0, 250));

    const ZoneGuard guard("Europe/Berlin");
    QString difference;
    // The very instant again, and one in the same minute.
    QVERIFY2(sameAsQt(cache, summer, &difference), qPrintable(difference));
    QVERIFY2(sameAsQt(cache, summer + 1000, &difference), qPrintable(difference));
    QCOMPARE(cache.dateTime(summer).time(), QTime(14, 0, 0, 250));
}

void tst_LocalTimeCache::keptInstantsAfterAChangeOfZone_data()
{
    QTest::addColumn<int>("kept");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");

    QTest::newRow("one kept") << 1 << QByteArray("Asia/Shanghai") << QByteArray("Europe/London");
    QTest::newRow("16 kept") << 16 << QByteArray("Asia/Shanghai") << QByteArray("Europe/London");
    QTest::newRow("4096 kept") << 4096 << QByteArray("Europe/London") << QByteArray("Asia/Shanghai");
    QTest::newRow("4096 kept, same zone") << 4096 << QByteArray("Europe/Berlin") << QByteArray("Europe/Berlin");
}

void tst_LocalTimeCache::keptInstantsAfterAChangeOfZone()
{
    QFETCH(int, kept);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);

    // Quote seconds with their stepped milliseconds and bar starts a minute
    // and a day apart, across London's spring change, visited in one zone
    // and again, in another order, in the next: what was kept is either
    // still right or made anew.
    QList<qint64> instants;
    const qint64 change = utc("2024-03-31T01:00:00Z");
    for (qint64 step : kAroundAChange) {
        instants << change + step << change + step + 1 << change + step + 2;
    }
    for (int i = -50; i < 50; ++i)
        instants << change + i * 60000LL << change + i * 86400000LL;
    LocalTimeCache cache(kept);
    QString difference;
    {
        const ZoneGuard guard(first);
        for (qint64 msecs : qAsConst(instants))
            QVERIFY2(sameAsQt(cache, msecs, &difference), qPrintable(difference));
    }
    std::reverse(instants.begin(), instants.end());
    const ZoneGuard guard(second);
    for (int pass = 0; pass < 2; ++pass) {
        for (qint64 msecs : qAsConst(instants))
            QVERIFY2(sameAsQt(cache, msecs, &difference), qPrintable(difference));
    }
}

void tst_LocalTimeCache::wallClockTimes_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("wall");

    // The wall clock is given as a UTC date and time that reads the same.
    const auto wall = [](const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); };
    QTest::newRow("Shanghai, a minute") << QByteArray("Asia/Shanghai") << wall("2024-05-31T21:07:00Z");
    QTest::newRow("Shanghai, before 1970") << QByteArray("Asia/Shanghai") << wall("1969-12-31T23:59:00Z");
    QTest::newRow("London, skipped") << QByteArray("Europe/London") << wall("2024-03-31T01:30:00Z");
    QTest::newRow("London, after the skip") << QByteArray("Europe/London") << wall("2024-03-31T02:00:00Z");
    QTest::newRow("London, twice") << QByteArray("Europe/London") << wall("2024-10-27T01:30:00Z");
    QTest::newRow("Lord Howe, half an hour skipped")
        << QByteArray("Australia/Lord_Howe") << wall("2024-10-06T02:15:00Z");
}

void tst_LocalTimeCache::wallClockTimes()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, wall);
    const qint64 wallMSecs = wall.toMSecsSinceEpoch();

    // Asked twice, each time against the local time Qt makes at that
    // wall-clock time, then once more after a change of zone.
    LocalTimeCache cache(16);
    {
        const ZoneGuard guard(zone);
        const QDateTime qts(wall.date(), wall.time(), Qt::LocalTime);
        QCOMPARE(traits(cache.atWall(wallMSecs)), traits(qts));
        QCOMPARE(traits(cache.atWall(wallMSecs)), traits(qts));
    }
    const ZoneGuard guard("America/New_York");
    QCOMPARE(traits(cache.atWall(wallMSecs)), traits(QDateTime(wall.date(), wall.time(), Qt::LocalTime)));
}

void tst_LocalTimeCache::quoteTimesAndTheClock()
{
    const ZoneGuard guard("Europe/Berlin");
    const qint64 change = utc("2024-10-27T01:00:00Z");
    for (qint64 step : kAroundAChange)
        QCOMPARE(traits(localDateTime(change + step)), traits(QDateTime::fromMSecsSinceEpoch(change + step)));

    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = currentLocalDateTime();
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(before <= now && now <= after);
    QCOMPARE(traits(now), traits(QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch())));
}

QTEST_GUILESS_MAIN(tst_LocalTimeCache)

#include "tst_LocalTimeCache.moc"
