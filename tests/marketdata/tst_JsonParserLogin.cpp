/*
 * Feeds hand-made login replies to the parser and compares the resulting fields, markets,
 * commodities, session records and update verdict with expected values. Most tests go through
 * parsed(), which reads the settings from the configuration object that init() makes, so a test
 * has to change m_config before it parses. Others call one parsing step directly, such as
 * parseSessions() or versionNumber(). Tests that involve a download run a local HTTP responder and
 * also check which paths were requested. Table-driven tests take their rows from the slot of the
 * same name ending in _data.
 */
#include "JsonField.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_JsonParserLogin.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_HttpResponder.h"
#include "LoginFixture.h"
#include "Md5.h"
#include "WholeFile.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace {

// Text that isn't a JSON object gives an empty field rather than an error, because QJsonDocument
// then returns an empty object. A typing slip in a test's JSON therefore shows up as missing
// values.
JsonField fieldOf(const QByteArray& json)
{
    return JsonField(QJsonDocument::fromJson(json).object());
}

// A login result as the login link makes it before parsing.
KelvoAnalyst_JsonParserLogin parsed(const QJsonObject& para, const bool* abortFlag = nullptr)
{
    KelvoAnalyst_JsonParserLogin result;
    // A fresh result has status -1, so starting from 0 is what lets the tests read a later -1 as a
    // failure that parse() reported.
    result.status = 0;
    // The settings are taken anew on each call. A test can therefore switch a flag between two
    // calls and get two different parsing paths.
    result.parse(JsonField(para), KelvoAnalyst_JsonParserLogin::Settings::fromConfig(), abortFlag);
    return result;
}

} // namespace

// Qt Test finds the tests by running through the private slots, so a new test must be declared
// there. The slots init, cleanup and those ending in _data are treated specially and aren't run as
// tests.
class tst_JsonParserLogin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyResultFailsByDefault();
    void parsesTheFixture();
    void serversPortsAndIntervals_data();
    void serversPortsAndIntervals();
    void commoditiesNumberedOnAcrossLogins();
    void sessionsAddUpPerRecord();
    void sessionsFromAnObjectInKeyOrder();
    void fifthPairAndStrangeWeekdaysAreIgnored();
    void sessionWithoutATimeOfDayIsSkipped_data();
    void sessionWithoutATimeOfDayIsSkipped();
    void minutesOfDay_data();
    void minutesOfDay();
    void tradeMarketConversion_data();
    void tradeMarketConversion();
    void marketWithoutDefinitionFails();
    void textMarketIdReadsAsZero();
    void hkLoginFile_data();
    void hkLoginFile();
    void hkDefinitionsFromTheLoginFile();
    void versionNumbers_data();
    void versionNumbers();
    void minVersionInDescriptions_data();
    void minVersionInDescriptions();
    void updateCheckAgainstTheServer_data();
    void updateCheckAgainstTheServer();
    void updateCheckEndsOnTheAbortFlag();

private:
    // Exists only between init() and cleanup(). It is never handed to the parser, whose settings
    // come from fromConfig() without an argument.
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
};

// Qt runs this before each test function and again before each data row, so a row can't inherit
// flags, a version or an update address from the one before.
void tst_JsonParserLogin::init()
{
    m_config = std::make_unique<KelvoAnalyst_ConfigHelper>(QStringLiteral("/nonexistent/Configs.xml"));
    // Clears F_USE_HKSTOCK_INTERFACE among the rest, so a test is on the plain path unless it sets
    // that flag itself.
    m_config->flags = 0;
    // The program's own version in the update comparisons; the expected results in those tables
    // depend on it wherever a row doesn't name another.
    m_config->version = QStringLiteral("1.2.3");
}

// Runs after each row, failed ones included. Without the reset, the assignment in init() would
// construct the next helper while the old one still existed.
void tst_JsonParserLogin::cleanup()
{
    m_config.reset();
}

void tst_JsonParserLogin::emptyResultFailsByDefault()
{
    const KelvoAnalyst_JsonParserLogin result;
    // A result that was never parsed must count as failed, so that a login that broke off early
    // can't pass for a good one.
    QCOMPARE(result.status, -1);
    QVERIFY(result.message.isEmpty());
    QVERIFY(result.markets.isEmpty());
    QVERIFY(result.sessionRecords.isEmpty());
    QCOMPARE(result.updateRequired, false);
    QCOMPARE(result.UID, 0);
}

void tst_JsonParserLogin::parsesTheFixture()
{
    const KelvoAnalyst_JsonParserLogin result = parsed(LoginFixture::para());
    LoginFixture::verify(result);
    QVERIFY(result.message.isEmpty());
    QCOMPARE(result.updateRequired, false);
}

void tst_JsonParserLogin::serversPortsAndIntervals_data()
{
    QTest::addColumn<QByteArray>("para");
    QTest::addColumn<int>("gPort");
    QTest::addColumn<int>("pPort");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("gInterval");
    QTest::addColumn<int>("pInterval");

    // The fallbacks are 0 for both ports, 200 for IntervalTime and 20 for the other two intervals.
    QTest::newRow("all absent") << QByteArray("{}") << 0 << 0 << 200 << 20 << 20;
    // A zero interval is treated like an absent one: 0 becomes 20, while 5 is kept.
    QTest::newRow("absent, zero, five") << QByteArray(R"({"GIntervalTime":0,"PIntervalTime":5})") << 0 << 0 << 200 << 20
                                        << 5;
    // PPort is given as text here and must still be read as the number 9001.
    QTest::newRow("ports as given") << QByteArray(R"({"GPort":8080,"PPort":"9001","IntervalTime":30})") << 8080 << 9001
                                    << 30 << 20 << 20;
    // Ports are held in a signed 16-bit field, so only the low 16 bits survive: 40000 becomes
    // 40000 - 65536 = -25536, and 65536 becomes 0.
    QTest::newRow("ports past 32767 turn negative")
        << QByteArray(R"({"GPort":40000,"PPort":65536})") << 40000 - 65536 << 0 << 200 << 20 << 20;
    // Only zero triggers the fallback; a test for "not positive" would wrongly turn this -1 into
    // 200.
    QTest::newRow("negative interval kept") << QByteArray(R"({"IntervalTime":-1})") << 0 << 0 << -1 << 20 << 20;
}

void tst_JsonParserLogin::serversPortsAndIntervals()
{
    QFETCH(QByteArray, para);
    QFETCH(int, gPort);
    QFETCH(int, pPort);
    QFETCH(int, interval);
    QFETCH(int, gInterval);
    QFETCH(int, pInterval);

    const KelvoAnalyst_JsonParserLogin result = parsed(QJsonDocument::fromJson(para).object());
    // None of the rows has a market list, so its absence alone is no failure.
    QCOMPARE(result.status, 0);
    QCOMPARE(int(result.GPort), gPort);
    QCOMPARE(int(result.PPort), pPort);
    // Widening keeps the sign of the 16-bit field.
    QCOMPARE(qint32(result.GPort), gPort);
    QCOMPARE(result.IntervalTime, interval);
    QCOMPARE(result.GIntervalTime, gInterval);
    QCOMPARE(result.PIntervalTime, pInterval);
}

// The commodity counter is shared by all results in the process, so two logins must not hand out
// the same number twice.
void tst_JsonParserLogin::commoditiesNumberedOnAcrossLogins()
{
    const KelvoAnalyst_JsonParserLogin first = parsed(LoginFixture::para());
    const KelvoAnalyst_JsonParserLogin second = parsed(LoginFixture::para());
    QList<int> numbers;
    for (const KelvoAnalyst_JsonParserLogin* result : {&first, &second}) {
        for (const tLoginMarket& market : result->markets) {
            for (const tLoginMerp& merp : market.merps)
                numbers.append(merp.index);
        }
    }
    // Three commodities from each of the two logins.
    QCOMPARE(numbers.size(), 6);
    // Compared relative to the first number, since earlier tests in the same run may already have
    // moved the counter on.
    for (int i = 1; i < numbers.size(); ++i)
        QCOMPARE(numbers.at(i), numbers.first() + i);
}

// Entries with the same index are merged into one record, which collects their time pairs and
// their weekdays. Array elements that aren't objects are passed over.
void tst_JsonParserLogin::sessionsAddUpPerRecord()
{
    KelvoAnalyst_JsonParserLogin result;
    result.parseSessions(fieldOf(R"({"d":[
        {"index":1,"OT":"09:00","CT":"11:30","week":1},
        {"index":7,"OT":"08:00","CT":"08:30","week":7},
        {"index":1,"OT":"13:30","CT":"15:00","week":2},
        "not an entry", 12
    ]})")[QStringLiteral("d")]);

    QCOMPARE(result.sessionRecords.keys(), QList<int>({1, 7}));
    // A weekday sets the bit of its own number, so weeks 1 and 2 give 2 + 4 = 6. Times are minutes
    // since midnight: 09:00 is 9 * 60 = 540 and 11:30 is 690.
    LoginFixture::compareSession(result.sessionRecords.value(1), 1, (1 << 1) | (1 << 2), {{540, 690}, {810, 900}});
    LoginFixture::compareSession(result.sessionRecords.value(7), 7, 1 << 7, {{480, 510}});
}

// The list may also arrive as an object with numbered keys. As text "10" sorts before "2", yet the
// 09:00 pair under "2" is expected first, so the order has to follow the keys as numbers.
void tst_JsonParserLogin::sessionsFromAnObjectInKeyOrder()
{
    KelvoAnalyst_JsonParserLogin result;
    result.parseSessions(fieldOf(R"({"d":{
        "10":{"index":4,"OT":"13:00","CT":"14:00","week":2},
        "2":{"index":4,"OT":"09:00","CT":"10:00","week":1}
    }})")[QStringLiteral("d")]);

    LoginFixture::compareSession(result.sessionRecords.value(4), 4, (1 << 1) | (1 << 2), {{540, 600}, {780, 840}});
}

void tst_JsonParserLogin::fifthPairAndStrangeWeekdaysAreIgnored()
{
    QJsonArray entries;
    // Six half-hour pairs from 08:00 to 13:00 on weekdays 1 to 6. The pairs at 12:00 and 13:00 no
    // longer fit, but bits 1 to 6 are all set, which makes 0x7e.
    for (int i = 0; i < 6; ++i) {
        entries.append(QJsonObject{
            {"index", 5}, {"OT", QString("%1:00").arg(8 + i)}, {"CT", QString("%1:30").arg(8 + i)}, {"week", 1 + i}});
    }
    // Weekdays outside 1 to 7 must set no bit. 256 + 3 would pass for weekday 3 if it were cut to
    // a byte before the range check.
    for (int week : {0, 8, 9, 255, 256 + 3, -1})
        entries.append(QJsonObject{{"index", 6}, {"OT", "01:00"}, {"CT", "02:00"}, {"week", week}});

    KelvoAnalyst_JsonParserLogin result;
    result.parseSessions(JsonField(QJsonObject{{"d", entries}})[QStringLiteral("d")]);

    // Four pairs are kept; the weekdays of the dropped ones still count.
    LoginFixture::compareSession(result.sessionRecords.value(5), 5, 0x7e,
                                 {{480, 510}, {540, 570}, {600, 630}, {660, 690}});
    const tLoginSessions& strange = result.sessionRecords.value(6);
    QCOMPARE(int(strange.weekdays), 0);
    // Six entries came in and the count stops at four. It also shows that equal pairs aren't
    // merged, since all six have the same times.
    QCOMPARE(int(strange.count), 4);
}

void tst_JsonParserLogin::sessionWithoutATimeOfDayIsSkipped_data()
{
    QTest::addColumn<QString>("opens");
    QTest::addColumn<QString>("closes");

    // This hour still fits a 64-bit integer, but multiplied by 60 it would overflow, so its range
    // has to be checked before the multiplication.
    QTest::newRow("huge opening hour") << "555555555555555555:00"
                                       << "11:00";
    QTest::newRow("huge closing hour") << "09:00"
                                       << "555555555555555555:00";
    QTest::newRow("opening minute 75") << "09:75"
                                       << "11:00";
    // 24:30 would be minute 1470, past the 1440 that ends the day.
    QTest::newRow("closing past 24:00") << "09:00"
                                        << "24:30";
}

void tst_JsonParserLogin::sessionWithoutATimeOfDayIsSkipped()
{
    QFETCH(QString, opens);
    QFETCH(QString, closes);
    // The first entry is good, the second spoils the same record, and the third is the only one
    // for index 8. That separates "adds nothing to an existing record" from "creates no record".
    const QJsonArray entries{
        QJsonObject{{"index", 3}, {"OT", "21:00"}, {"CT", "24:00"}, {"week", 1}},
        QJsonObject{{"index", 3}, {"OT", opens}, {"CT", closes}, {"week", 2}},
        QJsonObject{{"index", 8}, {"OT", opens}, {"CT", closes}, {"week", 3}},
    };

    KelvoAnalyst_JsonParserLogin result;
    result.parseSessions(JsonField(QJsonObject{{"d", entries}})[QStringLiteral("d")]);

    // Neither its pair nor its weekday counts, and it makes no record.
    QCOMPARE(result.sessionRecords.keys(), QList<int>({3}));
    // Only weekday 1 is left. The closing time 24:00 is valid and becomes 1440, so a session may
    // run up to midnight.
    LoginFixture::compareSession(result.sessionRecords.value(3), 3, 1 << 1, {{1260, 1440}});
}

// The result is hours * 60 + minutes, or -1 when the text is no time of day. Missing or unreadable
// parts count as 0, so only numbers out of range lead to -1.
void tst_JsonParserLogin::minutesOfDay_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minutes");

    QTest::newRow("09:30") << "09:30" << 570;
    QTest::newRow("15:00") << "15:00" << 900;
    QTest::newRow("9:") << "9:" << 540;
    QTest::newRow("00:00") << "00:00" << 0;
    QTest::newRow("23:59") << "23:59" << 1439;
    QTest::newRow("seconds ignored") << "10:15:30" << 615;
    QTest::newRow("hours alone") << "9" << 540;
    QTest::newRow("letters count as 0") << "ab:15" << 15;
    // Empty text is midnight, not an error; a caller can't tell it from "00:00".
    QTest::newRow("empty") << "" << 0;
    // The one valid time with hour 24; a single minute more is refused.
    QTest::newRow("end of day") << "24:00" << 1440;
    QTest::newRow("past the end of day") << "24:01" << -1;
    QTest::newRow("hour 25") << "25:00" << -1;
    // Needs a check on the minutes themselves, because the sum, 660, would look like a valid
    // 11:00.
    QTest::newRow("minute 60") << "10:60" << -1;
    QTest::newRow("negative hour") << "-1:00" << -1;
    // Same trap from below: 600 - 5 = 595 would be in range.
    QTest::newRow("negative minute") << "10:-5" << -1;
    QTest::newRow("hours beyond any day") << "555555555555555555:00" << -1;
    // The largest signed 64-bit value; adding the 60 minutes of the hour to it before the check
    // would overflow.
    QTest::newRow("minutes beyond any hour") << "1:9223372036854775807" << -1;
}

void tst_JsonParserLogin::minutesOfDay()
{
    QFETCH(QString, text);
    QFETCH(int, minutes);
    QCOMPARE(KelvoAnalyst_JsonParserLogin::minutesOfDay(text), minutes);
}

void tst_JsonParserLogin::tradeMarketConversion_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("tradeMarket");

    // An empty value stands for leaving the member out of the JSON, which differs from the
    // explicit null in the next row.
    QTest::newRow("absent") << QByteArray() << false;
    QTest::newRow("null") << QByteArray("null") << false;
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("one") << QByteArray("1") << true;
    QTest::newRow("zero") << QByteArray("0") << false;
    // Any text that isn't empty counts as true, whatever it says, so "no" switches the flag on.
    QTest::newRow("text") << QByteArray("\"no\"") << true;
    QTest::newRow("empty text") << QByteArray("\"\"") << false;
}

void tst_JsonParserLogin::tradeMarketConversion()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, tradeMarket);

    const QByteArray member = value.isEmpty() ? QByteArray() : ",\"tradeMarket\":" + value;
    const KelvoAnalyst_JsonParserLogin result
        = parsed(QJsonDocument::fromJson("{\"marketlist\":[{\"marketID\":3" + member + "}]}").object());
    // The market has no merplist at all, and that is still a successful parse.
    QCOMPARE(result.status, 0);
    QCOMPARE(result.markets.size(), 1);
    QCOMPARE(result.markets.first().tradeMarket, tradeMarket);
}

// A market that finds no definition marks the whole result as failed but doesn't stop the loop:
// the third market is still filled in.
void tst_JsonParserLogin::marketWithoutDefinitionFails()
{
    // "1.5" is defined under 1 and "0x10" under 16, but both read as market
    // 0, which nothing defines.
    const KelvoAnalyst_JsonParserLogin result = parsed(QJsonDocument::fromJson(R"({"marketlist":[
        {"marketID":"1.5","name":"B","merplist":[{"mpcode":"X"}]},
        {"marketID":"0x10","name":"C"},
        {"marketID":4,"name":"D","merplist":[{"mpcode":"Y"}]}
    ]})")
                                                           .object());

    QCOMPARE(result.status, -1);
    // Both failing markets read as 0, so the message names that number and not the id the reply
    // contained.
    QCOMPARE(result.message, QString("marketId 匹配失败 0"));
    QCOMPARE(result.markets.size(), 3);
    QCOMPARE(result.markets.at(0).id, QString("1.5"));
    QVERIFY(result.markets.at(0).name.isEmpty());
    QVERIFY(result.markets.at(0).merps.isEmpty());
    QVERIFY(result.markets.at(1).name.isEmpty());
    QCOMPARE(result.markets.at(2).name, QString("D"));
    QCOMPARE(result.markets.at(2).merps.size(), 1);
}

// Markets are matched by the number read from their id, while the result keeps the id's original
// text. Here the second market keeps "1.5" but takes over the name "A".
void tst_JsonParserLogin::textMarketIdReadsAsZero()
{
    // Both read as market 0: the second finds the first one's definition.
    const KelvoAnalyst_JsonParserLogin result = parsed(
        QJsonDocument::fromJson(R"({"marketlist":[{"marketID":"abc","name":"A"},{"marketID":"1.5","name":"B"}]})")
            .object());
    QCOMPARE(result.status, 0);
    QCOMPARE(result.markets.size(), 2);
    QCOMPARE(result.markets.at(0).id, QString("abc"));
    QCOMPARE(result.markets.at(0).name, QString("A"));
    QCOMPARE(result.markets.at(1).id, QString("1.5"));
    QCOMPARE(result.markets.at(1).name, QString("A"));
}

// Each row gives the local copy before the login, what the server offers, and then the expected
// number of downloads, message and local copy afterwards. An empty copy means no file at all.
void tst_JsonParserLogin::hkLoginFile_data()
{
    QTest::addColumn<QByteArray>("copy");
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<int>("servedStatus");
    QTest::addColumn<bool>("upperCaseMd5");
    QTest::addColumn<int>("downloads");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("copyAfter");
    const QByteArray file = LoginFixture::hkLoginFile();
    // The server would answer 404, so a needless fetch would be noticed both in the request list
    // and in the result.
    QTest::newRow("matching copy: nothing fetched") << file << QByteArray() << 404 << false << 0 << QString() << file;
    QTest::newRow("no copy: downloaded") << QByteArray() << file << 200 << false << 1 << QString() << file;
    QTest::newRow("stale copy: replaced") << QByteArray("old") << file << 200 << false << 1 << QString() << file;
    // The digest is compared with regard to case. Even a copy with the right content is fetched
    // again, and the fetched file is refused as well.
    QTest::newRow("upper-case MD5: downloaded, never equal")
        << file << file << 200 << true << 1 << QString("获取登录配置文件失败") << file;
    QTest::newRow("failed download keeps the old copy")
        << QByteArray("old") << QByteArray() << 404 << false << 1 << QString("获取登录配置文件失败") << QByteArray("old");
    // Pads the file with blanks to 4 MiB + 1 byte. The digest in the reply is that of the padded
    // file, so only the length can be the reason for the refusal.
    const QByteArray tooLong = file + QByteArray(4 * 1024 * 1024 + 1 - file.size(), ' ');
    QTest::newRow("a file past its limit keeps the old copy")
        << QByteArray("old") << tooLong << 200 << false << 1 << QString("获取登录配置文件失败") << QByteArray("old");
    // The digest matches, so the file is accepted and stored although it can't be parsed. The
    // failure comes later, when market 3 finds no definition.
    QTest::newRow("not JSON: no market matches")
        << QByteArray() << QByteArray("(function(){})") << 200 << false << 1 << QString("marketId 匹配失败 3")
        << QByteArray("(function(){})");
}

void tst_JsonParserLogin::hkLoginFile()
{
    QFETCH(QByteArray, copy);
    QFETCH(QByteArray, served);
    QFETCH(int, servedStatus);
    QFETCH(bool, upperCaseMd5);
    QFETCH(int, downloads);
    QFETCH(QString, message);
    QFETCH(QByteArray, copyAfter);
    m_config->setFlag(F_USE_HKSTOCK_INTERFACE, true);
    KelvoTest_DataHome home;
    const QString localCopy = home.dirBase() + "loginfile.txt";
    QVERIFY(QDir().mkpath(home.dirBase()));
    if (!copy.isEmpty())
        QVERIFY(WholeFile::write(localCopy, copy));

    KelvoTest_HttpResponder web;
    // The file's address is "URL" followed by "login.json", no "/" added,
    // on the port the address names.
    KelvoTest_HttpResponder::Response response = KelvoTest_HttpResponder::ok(served);
    response.status = servedStatus;
    web.setResponse(QStringLiteral("/files/hklogin.json"), response);
    // The reply names the digest of what the server holds (the fixture's
    // file when the server has nothing to give).
    QString md5 = md5HexLower(served.isEmpty() ? LoginFixture::hkLoginFile() : served);
    if (upperCaseMd5)
        md5 = md5.toUpper();
    const KelvoAnalyst_JsonParserLogin result = parsed(LoginFixture::hkPara(web.url("/files/hk"), md5));

    QStringList expected;
    for (int i = 0; i < downloads; ++i)
        expected << QStringLiteral("/files/hklogin.json");
    // Comparing the whole list checks the number of downloads and the joined address at once; a
    // retry would fail the test.
    QCOMPARE(web.requests(), expected);
    QCOMPARE(result.message, message);
    QCOMPARE(result.status, message.isEmpty() ? 0 : -1);
    // Expected on every row, so the database address must be set even when the login file couldn't
    // be obtained.
    QCOMPARE(result.dbUrl, QString("http://127.0.0.1:9/db/"));
    QFile after(localCopy);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), copyAfter);
    if (message.startsWith("marketId")) {
        // The market is still built, without a definition.
        QCOMPARE(result.markets.size(), 1);
        QVERIFY(result.markets.first().name.isEmpty());
        QVERIFY(result.markets.first().merps.isEmpty());
    }
}

// On this path the reply supplies the connection data and the login file supplies the definitions.
// The file is put in place beforehand with a matching digest, so that no server is needed.
void tst_JsonParserLogin::hkDefinitionsFromTheLoginFile()
{
    m_config->setFlag(F_USE_HKSTOCK_INTERFACE, true);
    KelvoTest_DataHome home;
    QVERIFY(WholeFile::write(home.dirBase() + "loginfile.txt", LoginFixture::hkLoginFile()));
    // Nothing listens on port 9: the matching copy needs no download.
    const KelvoAnalyst_JsonParserLogin result
        = parsed(LoginFixture::hkPara("http://127.0.0.1:9/", md5HexLower(LoginFixture::hkLoginFile())));
    QCOMPARE(result.status, 0);
    QCOMPARE(result.GPort, qint16(9402));
    QCOMPARE(result.markets.size(), 1);
    const tLoginMarket& market = result.markets.first();
    QCOMPARE(market.name, QString("港股市场"));
    QCOMPARE(market.tradeMarket, true);
    QCOMPARE(market.merps.size(), 2);
    // Commodity numbers are the file's ids; sessions plain numbers.
    QCOMPARE(market.merps.at(0).index, 700);
    QCOMPARE(market.merps.at(0).name, QString("腾讯"));
    QCOMPARE(market.merps.at(0).sessionIds, QSet<int>({1}));
    QCOMPARE(market.merps.at(1).index, 5);
    QCOMPARE(market.merps.at(1).sessionIds, QSet<int>({1, 2}));
    // Commodity 5 names sessions 1 and 2 but only record 1 exists: session ids are kept as given,
    // without a check against the records.
    QCOMPARE(result.sessionRecords.keys(), QList<int>({1}));
    LoginFixture::compareSession(result.sessionRecords.value(1), 1, (1 << 1) | (1 << 2), {{540, 690}, {810, 900}});
    // A failed QVERIFY leaves the test function, so the pointer is only followed below when it is
    // set.
    QVERIFY(result.dataVersions);
    QCOMPARE(result.dataVersions->marketDates, (QMap<qint32, QDate>{{3, QDate(2024, 3, 1)}}));
    QCOMPARE(result.dataVersions->merpDates, (QMap<qint32, QDate>{{700, QDate(2024, 2, 28)}}));

    // The plain path keeps none of this.
    m_config->setFlag(F_USE_HKSTOCK_INTERFACE, false);
    const KelvoAnalyst_JsonParserLogin plain = parsed(LoginFixture::para());
    QVERIFY(!plain.dataVersions);
    QVERIFY(plain.dbUrl.isEmpty());
}

void tst_JsonParserLogin::versionNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("number");

    // The dots are dropped and the remaining digits read as one number, so 1.2.10 becomes 1210 and
    // 1.3 becomes 13. A version with more digits therefore ranks higher, whatever its first part
    // says.
    QTest::newRow("1.2.10") << "1.2.10" << qint64(1210);
    QTest::newRow("1.3") << "1.3" << qint64(13);
    QTest::newRow("leading zeros") << "00.00.00.11" << qint64(11);
    QTest::newRow("empty") << "" << qint64(0);
    // A single letter makes the whole version 0, not just the part it stands in.
    QTest::newRow("letters") << "1.2b" << qint64(0);
    // The largest signed 64-bit value still goes through; the next row exceeds it and falls back
    // to 0.
    QTest::newRow("19 digits") << "9223372036854775807" << qint64(9223372036854775807LL);
    QTest::newRow("too large") << "99999999999999999999" << qint64(0);
    QTest::newRow("negative") << "-1.0" << qint64(-10);
}

void tst_JsonParserLogin::versionNumbers()
{
    QFETCH(QString, text);
    QFETCH(qint64, number);
    QCOMPARE(KelvoAnalyst_JsonParserLogin::versionNumber(text), number);
}

void tst_JsonParserLogin::minVersionInDescriptions_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("required");

    // Own version 1.2.3, reply version 1.2.4.
    QTest::newRow("no minversion") << QByteArray("version = 2.0.0\nurl = x") << false << "" << true;
    // Once a minimum is found the reply's version no longer matters: 122 is below 123, so no
    // update is required although 1.2.4 is newer.
    QTest::newRow("lower minimum wins over the reply")
        << QByteArray("[update]\nminversion = 1.2.2\nversion = 1.3.0\n") << true << "1.2.2" << false;
    QTest::newRow("higher minimum") << QByteArray("minversion=1.2.4") << true << "1.2.4" << true;
    // Tabs and the line end around the value are stripped. An equal version is enough, as only a
    // greater minimum requires an update.
    QTest::newRow("equal minimum") << QByteArray("minversion\t=\t1.2.3\r\n") << true << "1.2.3" << false;
    // The value starts after the first equals sign that follows the key, even if other words lie
    // between: ": 1.0 note" is skipped and 1.2.9 is taken.
    QTest::newRow("first equals after the key")
        << QByteArray("a=9.9.9 minversion: 1.0 note=1.2.9 end") << true << "1.2.9" << true;
    QTest::newRow("equals only before the key") << QByteArray("x=1 minversion 1.9") << false << "" << true;
    // An empty value still counts as found. It reads as version 0, so nothing is required and the
    // reply isn't consulted.
    QTest::newRow("nothing after equals") << QByteArray("minversion =   ") << true << "" << false;
    QTest::newRow("at most 19 characters")
        << QByteArray("minversion = 12345678901234567890123") << true << "1234567890123456789" << true;
    QTest::newRow("not a number") << QByteArray("minversion = v2") << true << "v2" << false;
    // Without a description there is no verdict: the newer reply version alone doesn't force an
    // update.
    QTest::newRow("not fetched") << QByteArray() << false << "" << false;
}

void tst_JsonParserLogin::minVersionInDescriptions()
{
    QFETCH(QByteArray, description);
    QFETCH(bool, found);
    QFETCH(QString, value);
    QFETCH(bool, required);

    QString got;
    QCOMPARE(KelvoAnalyst_JsonParserLogin::minVersion(description, &got), found);
    if (found)
        QCOMPARE(got, value);
    QCOMPARE(KelvoAnalyst_JsonParserLogin::isUpdateRequired("1.2.3", description, "1.2.4"), required);
}

void tst_JsonParserLogin::updateCheckAgainstTheServer_data()
{
    QTest::addColumn<QString>("own");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("replyVersion");
    QTest::addColumn<bool>("required");
    // The Content-Encoding the server names, none when empty.
    QTest::addColumn<QByteArray>("coding");

    QTest::newRow("reply newer, no minversion")
        << "1.2.3" << 200 << QByteArray("notes\n") << "1.2.4" << true << QByteArray();
    QTest::newRow("reply older") << "1.2.3" << 200 << QByteArray("notes\n") << "1.2.2" << false << QByteArray();
    QTest::newRow("minversion lower, reply newer")
        << "1.2.3" << 200 << QByteArray("minversion = 1.2.2\n") << "1.3.0" << false << QByteArray();
    QTest::newRow("minversion higher") << "1.2.3" << 200 << QByteArray("minversion = 1.2.5\n") << "1.2.3" << true
                                       << QByteArray();
    // Follows from reading versions without dots: the reply's 13 isn't greater than the program's
    // 1210.
    QTest::newRow("1.2.10 against 1.3") << "1.2.10" << 200 << QByteArray("x") << "1.3" << false << QByteArray();
    // Filled with blanks to one byte over 1 MiB. The minimum stands at the very start, so the row
    // shows that an overlong description is dropped whole and not cut to size.
    QTest::newRow("minversion higher in a description past its megabyte: none")
        << "1.2.3" << 200 << QByteArray("minversion = 1.2.5\n").leftJustified(1024 * 1024 + 1, ' ') << "1.2.3" << false
        << QByteArray();
    QTest::newRow("description missing") << "1.2.3" << 404 << QByteArray() << "9.9.9" << false << QByteArray();
    // The body is plain text and only the header says gzip; the description is discarded because
    // of the named coding.
    QTest::newRow("minversion higher in a description named gzip-coded: none")
        << "1.2.3" << 200 << QByteArray("minversion = 1.2.5\n") << "1.2.3" << false << QByteArray("gzip");
    QTest::newRow("description empty") << "1.2.3" << 200 << QByteArray() << "9.9.9" << false << QByteArray();
}

void tst_JsonParserLogin::updateCheckAgainstTheServer()
{
    QFETCH(QString, own);
    QFETCH(int, status);
    QFETCH(QByteArray, description);
    QFETCH(QString, replyVersion);
    QFETCH(bool, required);
    QFETCH(QByteArray, coding);

    KelvoTest_HttpResponder responder;
    KelvoTest_HttpResponder::Response response = KelvoTest_HttpResponder::ok(description);
    response.status = status;
    if (!coding.isEmpty())
        response.headers << "Content-Encoding: " + coding;
    responder.setResponse("/update/update.ini", response);
    m_config->version = own;
    m_config->updateUrl = responder.url("/update/update.ini");

    QJsonObject para = LoginFixture::para();
    // Replaces the version in the fixture's reply, which is the one used when the description has
    // no minimum.
    para.insert("version", replyVersion);
    const KelvoAnalyst_JsonParserLogin result = parsed(para);
    QCOMPARE(result.updateRequired, required);
    // A required update, or a failed fetch of the description, is reported separately and leaves
    // the login itself successful.
    QCOMPARE(result.status, 0);
    QCOMPARE(responder.requests(), QStringList({"/update/update.ini"}));
}

void tst_JsonParserLogin::updateCheckEndsOnTheAbortFlag()
{
    KelvoTest_HttpResponder responder;
    KelvoTest_HttpResponder::Response response = KelvoTest_HttpResponder::ok("minversion = 9.0.0\n");
    response.delayMs = 4000;
    responder.setDefaultResponse(response);
    m_config->updateUrl = responder.url("/update.ini");

    // The flag is already set when parsing starts. It is passed by address, so it has to live
    // until parsed() returns.
    const bool aborted = true;
    QElapsedTimer timer;
    timer.start();
    const KelvoAnalyst_JsonParserLogin result = parsed(LoginFixture::para(), &aborted);
    // Back before the answer could have come.
    QVERIFY2(timer.elapsed() < response.delayMs, qPrintable(QString::number(timer.elapsed())));
    // A broken-off check counts like a description that wasn't fetched: no update is demanded, and
    // the rest of the login is still parsed in full.
    QCOMPARE(result.updateRequired, false);
    LoginFixture::verify(result);
}

// Creates an application object without a GUI, so the tests also run where there is no display.
QTEST_GUILESS_MAIN(tst_JsonParserLogin)
#include "tst_JsonParserLogin.moc"
