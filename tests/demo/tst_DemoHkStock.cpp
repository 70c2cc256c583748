#include "KelvoDemo_HkStock.h"
#include "KelvoDemo_Market.h"
#include "KelvoTest_MarketCentre.h"
#include "ZoneGuard.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The demonstration centre's HK-stock chart databases: a finished day's
// minute database, in the machine's zone.
class tst_DemoHkStock : public QObject
{
    Q_OBJECT

private slots:
    void minuteDatabaseHoldsTheWholeDay_data();
    void minuteDatabaseHoldsTheWholeDay();
};

namespace {

struct Row
{
    qint64 time;
    double volume;
};

QList<Row> rowsOf(const QByteArray& body, const QString& table)
{
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("min.db"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
        return {};
    file.close();
    QList<Row> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("select time, volume from \"%1\" order by rowid").arg(table));
            while (query.next())
                rows.append({query.value(0).toLongLong(), query.value(1).toDouble()});
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
    return rows;
}

} // namespace

void tst_DemoHkStock::minuteDatabaseHoldsTheWholeDay_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("daysAgo");
    QTest::newRow("Shanghai, yesterday") << QByteArray("Asia/Shanghai") << QDate(2026, 3, 5) << 1;
    QTest::newRow("Shanghai, five days ago") << QByteArray("Asia/Shanghai") << QDate(2026, 3, 5) << 5;
    QTest::newRow("UTC, ten days ago") << QByteArray("UTC") << QDate(2026, 3, 5) << 10;
    QTest::newRow("New York, spring forward") << QByteArray("America/New_York") << QDate(2026, 3, 8) << 2;
    QTest::newRow("New York, fall back") << QByteArray("America/New_York") << QDate(2026, 11, 1) << 1;
}

void tst_DemoHkStock::minuteDatabaseHoldsTheWholeDay()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, day);
    QFETCH(int, daysAgo);
    const ZoneGuard guard(zone);
    KelvoDemo_Market prices;
    KelvoTest_MarketCentre centre;
    const KelvoDemo_HkStock hk(prices, centre);
    // The centre's clock (the local wall clock) at 10:00 some days later.
    const qint64 now = QDateTime(day.addDays(daysAgo), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
    KelvoTest_HttpResponder::Response response;
    QVERIFY(hk.database(QStringLiteral("/db/MG/%1/1_AU.db").arg(day.toString("yyyy-MM-dd")), now, &response));
    const QList<Row> rows = rowsOf(response.body, QStringLiteral("1_AU"));

    // Every minute of the wall clock's day, each on that local day, in
    // order: a minute the clock skips is taken on past the gap.
    QCOMPARE(rows.size(), 1440);
    const qint64 dayStart = QDateTime(day, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    const qint64 dayEnd = QDateTime(day.addDays(1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    qint64 last = dayStart;
    for (const Row& row : rows) {
        QVERIFY2(row.time >= last && row.time < dayEnd,
                 qPrintable(QDateTime::fromSecsSinceEpoch(row.time).toString(Qt::ISODate)));
        last = row.time;
    }

    // Volumes accumulated over the day, as intraday series carry them: the
    // last row's is the day's minutes' sum.
    double sum = 0;
    for (const KelvoTest_MarketFrames::Bar& bar : prices.dayMinutes(1, QStringLiteral("AU"),
                                                                    QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch(), now))
        sum += bar.volume;
    QVERIFY(sum > 0);
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY(rows.at(i).volume >= rows.at(i - 1).volume);
    QCOMPARE(rows.last().volume, sum);
}

QTEST_GUILESS_MAIN(tst_DemoHkStock)
#include "tst_DemoHkStock.moc"
