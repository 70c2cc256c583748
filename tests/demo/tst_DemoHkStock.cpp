#include "KelvoDemo_HkStock.h"
#include "KelvoDemo_Market.h"
#include "KelvoTest_MarketCentre.h"
#include "ZoneGuard.h"

#include <QDateTime>
#include <QJsonObject>
#include <QtEndian>
#include <cstring>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The demonstration centre's HK-stock chart data: a finished day's minute
// database and the live trade records beside the day's points, the same in
// any zone of the machine.
class tst_DemoHkStock : public QObject
{
    Q_OBJECT

private slots:
    void minuteDatabaseHoldsTheWholeDay_data();
    void minuteDatabaseHoldsTheWholeDay();
    void liveTradesCarryTheDaysVolume_data();
    void liveTradesCarryTheDaysVolume();
    void pointsCarryTheirMinutesPrices_data();
    void pointsCarryTheirMinutesPrices();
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

float floatAt(const QByteArray& bytes, int offset)
{
    const quint32 word = qFromLittleEndian<quint32>(bytes.constData() + offset);
    float value;
    memcpy(&value, &word, sizeof value);
    return value;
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
    // The centre's clock at 10:00 some days later.
    const qint64 now = QDateTime(day.addDays(daysAgo), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
    KelvoTest_HttpResponder::Response response;
    QVERIFY(hk.database(QStringLiteral("/db/MG/%1/1_AU.db").arg(day.toString("yyyy-MM-dd")), now, &response));
    const QList<Row> rows = rowsOf(response.body, QStringLiteral("1_AU"));

    // Every minute of the centre's day, eight hours ahead of UTC, in order,
    // whatever the machine's zone.
    QCOMPARE(rows.size(), 1440);
    const qint64 dayStart = QDateTime(day, QTime(0, 0), Qt::OffsetFromUTC, 8 * 3600).toSecsSinceEpoch();
    for (int i = 0; i < rows.size(); ++i)
        QVERIFY2(rows.at(i).time == dayStart + 60 * i,
                 qPrintable(QDateTime::fromSecsSinceEpoch(rows.at(i).time, Qt::UTC).toString(Qt::ISODate)));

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

void tst_DemoHkStock::liveTradesCarryTheDaysVolume_data()
{
    QTest::addColumn<QByteArray>("zone");
    // The centre's clock at the quotes.
    QTest::addColumn<QDateTime>("wall");
    QTest::newRow("Shanghai, mid-morning") << QByteArray("Asia/Shanghai") << QDateTime(QDate(2026, 3, 5), QTime(10, 0, 30), Qt::UTC);
    QTest::newRow("UTC, the day's first minute") << QByteArray("UTC") << QDateTime(QDate(2026, 3, 5), QTime(0, 0, 40), Qt::UTC);
    QTest::newRow("New York, after the spring forward") << QByteArray("America/New_York")
                                                        << QDateTime(QDate(2026, 3, 8), QTime(4, 10, 5), Qt::UTC);
}

void tst_DemoHkStock::liveTradesCarryTheDaysVolume()
{
    // Each live quote's volume is the day's so far, as the day's points add
    // it up: the live minute after the points shows its own volume, not a
    // count since the centre's first step.
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, wall);
    const ZoneGuard guard(zone);
    KelvoDemo_Market prices;
    KelvoTest_MarketCentre centre;
    for (const KelvoDemo_Market::Market& market : KelvoDemo_Market::markets()) {
        QStringList codes;
        for (const KelvoDemo_Market::Commodity& commodity : market.commodities)
            codes << commodity.code;
        centre.addMarket(market.number, market.name, codes);
    }
    KelvoDemo_HkStock hk(prices, centre);
    const int id = centre.hkId(1, QStringLiteral("AU"));
    QVERIFY(id > 0);
    const qint64 secs = wall.toSecsSinceEpoch();
    // Two rounds a minute apart; the points are asked at each.
    for (const qint64 now : {secs, secs + 60}) {
        QByteArray trade;
        for (const auto& record : hk.trades(prices.step(now * 1000))) {
            if (record.first == id)
                trade = record.second;
        }
        QCOMPARE(trade.size(), 22);
        const QJsonObject request{{QStringLiteral("cmdCode"), QStringLiteral("7005")},
                                  {QStringLiteral("mapID"), id},
                                  {QStringLiteral("graphType"), 0},
                                  {QStringLiteral("startTime"), QStringLiteral("2000-01-01 00:00:00")}};
        const QByteArray points = hk.answer(request, now);
        double dm = 0; for (const auto& b : prices.dayMinutes(1, QStringLiteral("AU"), now - now % 86400, now)) dm += b.volume;
        double pts = 0; for (const auto& b : prices.bars(1, QStringLiteral("AU"), 9, now, 0, 1440)) pts += b.volume;
        // A filler byte, then kind, flags, id and count before the records.
        QVERIFY(points.size() >= 9 + 28);
        QCOMPARE((points.size() - 9) % 28, 0);
        const float dayVolume = floatAt(points, points.size() - 28 + 20);
        QVERIFY(dayVolume > 0);
        QCOMPARE(floatAt(trade, 14), dayVolume);
        // The amount over the volume is a price of the day.
        const double average = double(floatAt(trade, 18)) / double(floatAt(trade, 14));
        QVERIFY2(average > 0.5 * double(floatAt(trade, 6)) && average < 2.0 * double(floatAt(trade, 6)),
                 qPrintable(QString::number(average)));
    }
}

void tst_DemoHkStock::pointsCarryTheirMinutesPrices_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("wall");
    QTest::newRow("Shanghai, mid-morning") << QByteArray("Asia/Shanghai") << QDateTime(QDate(2026, 3, 5), QTime(10, 30, 30), Qt::UTC);
    QTest::newRow("UTC, evening") << QByteArray("UTC") << QDateTime(QDate(2026, 3, 5), QTime(20, 5, 10), Qt::UTC);
}

// The day's time-sharing points carry each minute's own open, high, low
// and close, as the centre's minute bars have them, and the day's average
// price in their amount over their volume.
void tst_DemoHkStock::pointsCarryTheirMinutesPrices()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, wall);
    const ZoneGuard guard(zone);
    KelvoDemo_Market prices;
    KelvoTest_MarketCentre centre;
    centre.addMarket(1, QStringLiteral("贵金属"), {QStringLiteral("AU")});
    KelvoDemo_HkStock hk(prices, centre);
    const int id = centre.hkId(1, QStringLiteral("AU"));
    const qint64 now = wall.toSecsSinceEpoch();
    hk.trades(prices.step(now * 1000));
    const QJsonObject request{{QStringLiteral("cmdCode"), QStringLiteral("7005")},
                              {QStringLiteral("mapID"), id},
                              {QStringLiteral("graphType"), 0},
                              {QStringLiteral("startTime"), QStringLiteral("2000-01-01 00:00:00")}};
    const QByteArray points = hk.answer(request, now);
    const QList<KelvoTest_MarketFrames::Bar> minutes = prices.dayMinutes(1, QStringLiteral("AU"), now - now % 86400, now);
    // A filler byte, then kind, flags, id and count before the records.
    QCOMPARE((points.size() - 9) / 28, minutes.size());
    int bodies = 0;
    for (int i = 0; i < minutes.size(); ++i) {
        const KelvoTest_MarketFrames::Bar& minute = minutes.at(i);
        const QString at = QDateTime::fromSecsSinceEpoch(minute.serverSecs, Qt::UTC).toString("hh:mm");
        QVERIFY2(floatAt(points, 9 + 28 * i + 4) == minute.open, qPrintable(at));
        QVERIFY2(floatAt(points, 9 + 28 * i + 8) == minute.close, qPrintable(at));
        QVERIFY2(floatAt(points, 9 + 28 * i + 12) == minute.high, qPrintable(at));
        QVERIFY2(floatAt(points, 9 + 28 * i + 16) == minute.low, qPrintable(at));
        bodies += minute.open != minute.close ? 1 : 0;
        const double average = double(floatAt(points, 9 + 28 * i + 24)) / double(floatAt(points, 9 + 28 * i + 20));
        QVERIFY2(average >= 0.5 * minute.low && average <= 2.0 * minute.high, qPrintable(at));
    }
    // Most minutes move.
    QVERIFY2(bodies > minutes.size() / 2, qPrintable(QString::number(bodies)));
}

QTEST_GUILESS_MAIN(tst_DemoHkStock)
#include "tst_DemoHkStock.moc"
