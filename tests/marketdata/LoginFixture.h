/*
 * Supplies login data for parser tests in two forms. On the plain path, para() is the complete
 * input and verify() holds the values its parse must give, so the two have to be changed together.
 * On the HK path the markets sit in a separate GBK file from hkLoginFile(), and hkPara() is the
 * short reply that points to it by URL and MD5.
 */
#pragma once

#include "GbkCodec.h"
#include "KelvoAnalyst_JsonParserLogin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// The "para" of a login reply on the plain path: two markets (the second's
// number written as text) with three commodities, and four trading-hour
// entries over three records, one of them a night session past midnight.
namespace LoginFixture {

inline QJsonObject para()
{
    // Several irregular values are deliberate inputs for verify(): "2" and "0.02" as text,
    // "31.12.2030" in another date form, "9:30" without a leading zero, and no tradeMarket in the
    // second market.
    static const char json[] = R"({
      "version": "1.0.0",
      "GIP": "127.0.0.1", "GPort": 9402, "PIP": "127.0.0.2", "PPort": 9404,
      "IntervalTime": 60, "GIntervalTime": 15,
      "marketlist": [
        {"marketID": 1, "name": "现货市场", "type": 2, "index": 0, "unit": 100, "operator": 1,
         "tradeMarket": true, "expiretime": "2030-12-31",
         "merplist": [
           {"mpcode": "AG01", "mpname": "白银", "precision": 2, "unit": 1, "diff": 0.5,
            "OCTlist": [{"index": 1}, {"index": 2}]},
           {"mpcode": "CU02", "mpname": "铜", "precision": 0, "unit": 5, "diff": 10,
            "OCTlist": [{"index": 1}]}
         ]},
        {"marketID": "2", "name": "夜盘市场", "type": 1, "index": 1, "unit": 10, "operator": 2,
         "expiretime": "31.12.2030",
         "merplist": [
           {"mpcode": "AU03", "mpname": "黄金", "precision": 3, "unit": 1000, "diff": "0.02",
            "OCTlist": [{"index": 3}]}
         ]}
      ],
      "OCTDic": [
        {"index": 1, "OT": "09:00", "CT": "11:30", "week": 1},
        {"index": 1, "OT": "13:30", "CT": "15:00", "week": 2},
        {"index": 2, "OT": "9:30", "CT": "10:15", "week": 5},
        {"index": 3, "OT": "21:00", "CT": "02:30", "week": 3}
      ]
    })";
    QJsonParseError error;
    // Text that does not parse gives an empty object, so the check below stops the run instead of
    // letting every later comparison fail without a clear cause.
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("login fixture: %s", qPrintable(error.errorString()));
    return object;
}

// Opening and closing times are minutes after midnight, and weekdays is a mask with bit n set for
// week n. The count is compared before the loop, and a mismatch returns, so the arrays are read
// only as far as both sides agree.
inline void compareSession(const tLoginSessions& record, int index, int weekdays, QList<QPair<int, int>> pairs)
{
    QCOMPARE(int(record.index), index);
    QCOMPARE(int(record.weekdays), weekdays);
    QCOMPARE(int(record.count), pairs.size());
    for (int i = 0; i < pairs.size(); ++i) {
        QCOMPARE(int(record.opens[i]), pairs.at(i).first);
        QCOMPARE(int(record.closes[i]), pairs.at(i).second);
    }
}

// What a successful parse of para() gives (commodity numbers are counted
// process-wide, so only their succession is known).
inline void verify(const KelvoAnalyst_JsonParserLogin& result)
{
    QCOMPARE(result.status, 0);
    QCOMPARE(result.GIP, QString("127.0.0.1"));
    QCOMPARE(int(result.GPort), 9402);
    QCOMPARE(result.PIP, QString("127.0.0.2"));
    QCOMPARE(int(result.PPort), 9404);
    QCOMPARE(result.IntervalTime, 60);
    QCOMPARE(result.GIntervalTime, 15);
    // para() has no PIntervalTime, so 20 is the value that stands when the reply leaves it out.
    QCOMPARE(result.PIntervalTime, 20);

    QCOMPARE(result.markets.size(), 2);
    const tLoginMarket& spot = result.markets.at(0);
    QCOMPARE(spot.id, QString("1"));
    QCOMPARE(spot.name, QString("现货市场"));
    QCOMPARE(spot.type, 2);
    QCOMPARE(spot.index, 0);
    QCOMPARE(spot.unit, 100);
    QCOMPARE(spot.unitOperator, 1);
    QCOMPARE(spot.tradeMarket, true);
    QCOMPARE(spot.expireTime, QDateTime(QDate(2030, 12, 31), QTime(0, 0)));
    QCOMPARE(spot.merps.size(), 2);
    const tLoginMerp& silver = spot.merps.at(0);
    QCOMPARE(silver.code, QString("AG01"));
    QCOMPARE(silver.name, QString("白银"));
    QCOMPARE(silver.precision, 2);
    QCOMPARE(silver.unit, 1);
    // The commodities have no operator of their own in para(); they take their market's, 1 here
    // and 2 for gold below.
    QCOMPARE(silver.unitOperator, 1);
    QCOMPARE(silver.diff, 0.5);
    QCOMPARE(silver.sessionIds, QSet<int>({1, 2}));
    const tLoginMerp& copper = spot.merps.at(1);
    QCOMPARE(copper.code, QString("CU02"));
    QCOMPARE(copper.diff, 10.0);
    // Numbers run on in reading order and across markets: copper is one after silver, and gold in
    // the second market is two after.
    QCOMPARE(copper.index, silver.index + 1);
    QCOMPARE(copper.sessionIds, QSet<int>({1}));

    const tLoginMarket& night = result.markets.at(1);
    QCOMPARE(night.id, QString("2"));
    QCOMPARE(night.name, QString("夜盘市场"));
    QCOMPARE(night.unitOperator, 2);
    // An absent tradeMarket reads as false.
    QCOMPARE(night.tradeMarket, false);
    // The day-first date is not accepted and leaves the time invalid, while the market itself is
    // kept.
    QVERIFY(!night.expireTime.isValid());
    QCOMPARE(night.merps.size(), 1);
    const tLoginMerp& gold = night.merps.at(0);
    QCOMPARE(gold.name, QString("黄金"));
    QCOMPARE(gold.diff, 0.02);
    QCOMPARE(gold.unit, 1000);
    QCOMPARE(gold.unitOperator, 2);
    QCOMPARE(gold.index, silver.index + 2);
    QCOMPARE(gold.sessionIds, QSet<int>({3}));

    QCOMPARE(result.sessionRecords.keys(), QList<int>({1, 2, 3}));
    // Both entries with index 1 merge into one record. Weeks 1 and 2 give the mask 2 | 4 = 6;
    // 09:00 is 9 * 60 = 540, 11:30 is 690, 13:30 is 810 and 15:00 is 900. The record does not say
    // which pair came with which weekday.
    compareSession(result.sessionRecords.value(1), 1, (1 << 1) | (1 << 2), {{540, 690}, {810, 900}});
    compareSession(result.sessionRecords.value(2), 2, 1 << 5, {{570, 615}});
    // The night session closes after midnight.
    compareSession(result.sessionRecords.value(3), 3, 1 << 3, {{1260, 150}});
}

// HK-stock path: the login file (GBK JSON) with one market of two
// commodities (ids 700 and 5) and one trading-hour record of two pairs on
// Monday and Tuesday, and a reply naming it.
inline QByteArray hkLoginFile()
{
    static const char json[] = R"({
      "marketlist": [
        {"marketID": 3, "name": "港股市场", "type": 2, "index": 0, "unit": 100, "operator": 1, "dd": "2024-03-01",
         "merplist": [
           {"mpcode": "00700", "mpname": "腾讯", "precision": 2, "unit": 1, "diff": 0, "index": 700,
            "dd": "2024-02-28", "OCTlist": [1]},
           {"mpcode": "00005", "mpname": "汇丰", "precision": 2, "unit": 1, "diff": 0.5, "index": 5,
            "OCTlist": [1, 2]}
         ]}
      ],
      "OCTDic": [
        {"index": 1, "week": [1, 2],
         "OTCT": [{"opentime": "09:00", "closetime": "11:30"}, {"opentime": "13:30", "closetime": "15:00"}]}
      ]
    })";
    // The literal is UTF-8 in the source, so it goes through QString before it is encoded as GBK.
    return GbkCodec::fromUnicode(QString::fromUtf8(json));
}

// Both arguments are inserted as given and no digest is worked out here, so the caller decides
// whether md5 matches the file.
inline QJsonObject hkPara(const QString& url, const QString& md5)
{
    QJsonObject para;
    para.insert(QStringLiteral("GIP"), QStringLiteral("127.0.0.1"));
    para.insert(QStringLiteral("GPort"), 9402);
    para.insert(QStringLiteral("PIP"), QStringLiteral("127.0.0.1"));
    para.insert(QStringLiteral("PPort"), 9404);
    para.insert(QStringLiteral("MD5"), md5);
    para.insert(QStringLiteral("URL"), url);
    para.insert(QStringLiteral("DBURL"), QStringLiteral("http://127.0.0.1:9/db/"));
    // Number 3 is the market in hkLoginFile(), which has no tradeMarket there; the reply supplies
    // it.
    QJsonObject market;
    market.insert(QStringLiteral("marketID"), 3);
    market.insert(QStringLiteral("tradeMarket"), true);
    para.insert(QStringLiteral("marketlist"), QJsonArray{market});
    return para;
}

} // namespace LoginFixture
