/*
 * Turns the login reply into server addresses, trading sessions, markets and commodities, along
 * one of two paths. The plain path finds everything in the reply itself. The HK-stock path first
 * brings a local login file in line with the MD5 in the reply, then takes sessions and definitions
 * from that file, while the reply's market list still decides which markets are built. Results
 * gather in the object's own fields, with status and message telling of failure; markets and
 * sessions are added to what is there, so one object serves one login.
 */
#include "KelvoAnalyst_JsonParserLogin.h"

#include "DirBase.h"
#include "GbkCodec.h"
#include "JsonField.h"
#include "JsonReader.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoLogging.h"
#include "Md5.h"
#include "Tovi_Http.h"
#include "Tovi_HttpDownload.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>
#include <atomic>

namespace {

// Commodity numbers of the plain path. Never reset, so a later login in the
// same run gives its commodities new numbers.
std::atomic<int> sNextMerpIndex{0};

// Compared one by one because isspace depends on the locale and is undefined for negative char
// values, which bytes outside ASCII can be.
bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

const char kLoginFileName[] = "loginfile.txt";

// A date of the login file ("yyyy-MM-dd"); invalid when it is none.
QDate dateOf(const JsonField& field)
{
    return QDate::fromString(field.toText(), QStringLiteral("yyyy-MM-dd"));
}

// A decimal number, 0 when the text is none.
qint64 decimal(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

} // namespace

// Copies the values out of the configuration once, so parse works from its arguments and not from
// the helper. Without a helper the default Settings come back, the data folder included.
KelvoAnalyst_JsonParserLogin::Settings KelvoAnalyst_JsonParserLogin::Settings::fromConfig()
{
    Settings settings;
    if (const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance()) {
        settings.hkStock = config->testFlag(F_USE_HKSTOCK_INTERFACE);
        settings.dataFolder = DirBase::path();
        settings.updateUrl = config->updateUrl;
        settings.version = config->version;
    }
    return settings;
}

void KelvoAnalyst_JsonParserLogin::parse(const JsonField& para, const Settings& settings, const bool* abortFlag)
{
    // Joined without a separator, so dataFolder has to end with one.
    const QString loginFile = settings.dataFolder + QLatin1String(kLoginFileName);
    if (settings.hkStock) {
        dataVersions = QSharedPointer<tDataVersions>::create();
        if (!updateLoginFile(para, loginFile, abortFlag)) {
            status = -1;
            message = QStringLiteral("获取登录配置文件失败");
            return;
        }
    }
    // A status that was non-zero on entry ends the work here. On the HK-stock path the login file
    // and dbUrl have been brought up to date by then.
    if (status != 0)
        return;

    checkUpdate(para[QStringLiteral("version")].toText(), settings, abortFlag);
    parseServers(para);
    if (!settings.hkStock) {
        parseSessions(para[QStringLiteral("OCTDic")]);
        const JsonField marketList = para[QStringLiteral("marketlist")];
        // On the plain path the reply's entries are their own definitions, so the same list is
        // passed for both roles.
        parseMarkets(marketList, marketList, false);
        return;
    }
    QFile file(loginFile);
    // The servers are already filled in when this fails, so the outcome must be read from status
    // and not from the fields.
    if (!file.open(QIODevice::ReadOnly)) {
        status = -1;
        message = QStringLiteral("登录配置文件无法打开");
        return;
    }
    parseHkDefinitions(para, loginFileDefinitions(file.readAll()));
}

bool KelvoAnalyst_JsonParserLogin::updateLoginFile(const JsonField& para, const QString& localCopy,
                                                   const bool* abortFlag)
{
    const QString md5 = para[QStringLiteral("MD5")].toText();
    // Set before the first return, so the address is there even when the local copy is current and
    // nothing is downloaded.
    dbUrl = para[QStringLiteral("DBURL")].toText();
    qCDebug(lcMarketData) << "图形下载服务器" << dbUrl;
    // No slash is put in between, so the URL in the reply has to end with one.
    const QString url = para[QStringLiteral("URL")].toText() + QStringLiteral("login.json");
    if (fileMd5Matches(localCopy, md5))
        return true;
    qCDebug(lcMarketData) << "start download login file: " << url;
    Tovi_HttpDownload download(0);
    const int port = QUrl(url).port(80);
    if (!download.innerGetfile(url, ushort(port), localCopy, abortFlag, kLoginFileMaxBytes))
        return false;
    // Hashed again after the download, so a cut-off or different file is refused even though the
    // transfer itself reported success.
    return fileMd5Matches(localCopy, md5);
}

// The comparison is exact and the computed hash is in lower case, so md5 must be lower-case hex as
// well. A file that cannot be opened counts as no match, which leads updateLoginFile to download
// it.
bool KelvoAnalyst_JsonParserLogin::fileMd5Matches(const QString& path, const QString& md5)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return md5HexLower(file.readAll()) == md5;
}

// The file is in GBK while Qt's JSON parser reads UTF-8, hence the conversion before parsing.
JsonField KelvoAnalyst_JsonParserLogin::loginFileDefinitions(const QByteArray& bytes)
{
    // Read as data, never run: anything but a JSON object defines nothing.
    const QJsonDocument document = JsonReader::parse(GbkCodec::toUtf8(bytes));
    if (!document.isObject())
        return JsonField();
    return JsonField(QJsonValue(document.object()));
}

void KelvoAnalyst_JsonParserLogin::parseHkDefinitions(const JsonField& para, const JsonField& definitions)
{
    // parseMarkets writes dates through this pointer on the HK-stock path, so it must exist even
    // when this method is called without parse.
    if (!dataVersions)
        dataVersions = QSharedPointer<tDataVersions>::create();
    parseHkSessions(definitions[QStringLiteral("OCTDic")]);
    parseMarkets(para[QStringLiteral("marketlist")], definitions[QStringLiteral("marketlist")], true);
}

// Each entry brings one pair and one weekday, and entries of equal index share a record. With
// index 3, an entry 09:30 to 12:00 on day 1 and another 13:00 to 16:00 on day 2 give the pairs
// 570-720 and 780-960 and the weekday bits 2 + 4 = 6.
void KelvoAnalyst_JsonParserLogin::parseSessions(const JsonField& octDic)
{
    for (const JsonField& entry : octDic.entries()) {
        if (!entry.isObject())
            continue;
        const int opens = minutesOfDay(entry[QStringLiteral("OT")].toText());
        const int closes = minutesOfDay(entry[QStringLiteral("CT")].toText());
        // Skipped before the record is looked up, so a bad time here loses the entry's weekday
        // too; parseHkSessions drops just the pair.
        if (opens < 0 || closes < 0)
            continue;
        tLoginSessions& record = sessionRecord(entry[QStringLiteral("index")].toInt32());
        addWeekday(record, entry[QStringLiteral("week")].toInt32());
        // Four pairs fit a record; a further pair is dropped, its weekday
        // still counts.
        addPair(record, opens, closes);
    }
}

// Returns a reference into sessionRecords, so what addWeekday and addPair write lands in the
// stored record and not in a copy.
tLoginSessions& KelvoAnalyst_JsonParserLogin::sessionRecord(int key)
{
    auto record = sessionRecords.find(key);
    if (record == sessionRecords.end()) {
        tLoginSessions fresh;
        fresh.index = qint16(key);
        record = sessionRecords.insert(key, fresh);
    }
    return record.value();
}

void KelvoAnalyst_JsonParserLogin::addWeekday(tLoginSessions& record, int week)
{
    // Day 1 sets bit 1 (value 2) and day 7 sets bit 7 (value 128); bit 0 stays unused. The range
    // check keeps the shift within the eight bits, and other numbers are ignored.
    if (week >= 1 && week <= 7)
        record.weekdays |= quint8(1u << week);
}

void KelvoAnalyst_JsonParserLogin::addPair(tLoginSessions& record, int opens, int closes)
{
    if (record.count >= tLoginSessions::kMaxPairs)
        return;
    record.opens[record.count] = qint16(opens);
    record.closes[record.count] = qint16(closes);
    ++record.count;
}

// Here one entry holds a list of pairs and a separate list of weekdays, so the days apply to the
// record even if no pair was usable.
void KelvoAnalyst_JsonParserLogin::parseHkSessions(const JsonField& octDic)
{
    for (const JsonField& entry : octDic.entries()) {
        if (!entry.isObject())
            continue;
        tLoginSessions& record = sessionRecord(entry[QStringLiteral("index")].toInt32());
        for (const JsonField& pair : entry[QStringLiteral("OTCT")].entries()) {
            const int opens = minutesOfDay(pair[QStringLiteral("opentime")].toText());
            const int closes = minutesOfDay(pair[QStringLiteral("closetime")].toText());
            // A pair that is no time of day is dropped, as a fifth one is.
            if (opens >= 0 && closes >= 0)
                addPair(record, opens, closes);
        }
        for (const JsonField& day : entry[QStringLiteral("week")].entries())
            addWeekday(record, day.toInt32());
    }
}

// "09:30" gives 570. "24:00" is accepted as 1440, so a session can close at the end of the day,
// while "24:01" gives -1. A part that is missing or not a number counts as 0, so "9" gives 540.
int KelvoAnalyst_JsonParserLogin::minutesOfDay(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    const qint64 hours = decimal(parts.value(0));
    const qint64 minutes = decimal(parts.value(1));
    if (hours < 0 || minutes < 0 || minutes > 59 || hours > 24 || (hours == 24 && minutes > 0))
        return -1;
    return int(hours * 60 + minutes);
}

// The dots are dropped and the rest is read as one number: "2.1.05" becomes 2105. Text with
// anything else that is not a number gives 0.
qint64 KelvoAnalyst_JsonParserLogin::versionNumber(const QString& text)
{
    return decimal(QString(text).remove(QLatin1Char('.')));
}

// Looks for the key, then for the next equals sign after it, skips white space and takes up to 19
// characters until white space follows: "minversion = 2.1.05 x" gives "2.1.05". A key with nothing
// after its equals sign still returns true with an empty value, which versionNumber makes 0, so no
// update is demanded.
bool KelvoAnalyst_JsonParserLogin::minVersion(const QByteArray& description, QString* value)
{
    static const QByteArray key("minversion");
    const int at = description.indexOf(key);
    if (at < 0)
        return false;
    const int equals = description.indexOf('=', at + key.size());
    if (equals < 0)
        return false;
    int from = equals + 1;
    while (from < description.size() && isAsciiSpace(description.at(from)))
        ++from;
    int to = from;
    while (to < description.size() && !isAsciiSpace(description.at(to)) && to - from < 19)
        ++to;
    *value = QString::fromLatin1(description.mid(from, to - from));
    return true;
}

bool KelvoAnalyst_JsonParserLogin::isUpdateRequired(const QString& ownVersion, const QByteArray& description,
                                                    const QString& replyVersion)
{
    // Without a description no update is demanded, whatever version the reply names.
    if (description.isEmpty())
        return false;
    QString minimum;
    // The description's minimum goes before the reply's version, which serves only when no minimum
    // is found. Own version 2.1.04 against a minimum of 2.1.05 compares 2104 with 2105 and
    // requires the update; equal versions do not.
    const QString& required = minVersion(description, &minimum) ? minimum : replyVersion;
    return versionNumber(ownVersion) < versionNumber(required);
}

void KelvoAnalyst_JsonParserLogin::checkUpdate(const QString& replyVersion, const Settings& settings,
                                               const bool* abortFlag)
{
    // With no address configured there is no fetch, and updateRequired keeps the value it had.
    if (settings.updateUrl.isEmpty())
        return;
    // The fetch only reads the flag.
    Tovi_Http http(const_cast<bool*>(abortFlag));
    http.setMaxBody(kUpdateDescriptionMaxBytes);
    const QByteArray description = http.getHttpResult(settings.updateUrl);
    updateRequired = isUpdateRequired(settings.version, description, replyVersion);
}

void KelvoAnalyst_JsonParserLogin::parseServers(const JsonField& para)
{
    GIP = para[QStringLiteral("GIP")].toText();
    GPort = qint16(para[QStringLiteral("GPort")].toInt32());
    PIP = para[QStringLiteral("PIP")].toText();
    PPort = qint16(para[QStringLiteral("PPort")].toInt32());
    IntervalTime = para[QStringLiteral("IntervalTime")].toInt32();
    GIntervalTime = para[QStringLiteral("GIntervalTime")].toInt32();
    PIntervalTime = para[QStringLiteral("PIntervalTime")].toInt32();
    // Zero counts as not given, here and for the two below, so none of the three intervals is left
    // at 0.
    if (IntervalTime == 0)
        IntervalTime = 200;
    if (GIntervalTime == 0)
        GIntervalTime = 20;
    if (PIntervalTime == 0)
        PIntervalTime = 20;
}

// Joins two lists by market number: the reply's entry gives the id, the trade flag and the expiry,
// the definition gives the name, units and commodities. Markets keep the reply's order, and
// definitions the reply does not mention are left out.
void KelvoAnalyst_JsonParserLogin::parseMarkets(const JsonField& replyMarkets, const JsonField& definitionMarkets,
                                                bool hkStock)
{
    // Should a market number be defined twice, the later definition replaces the earlier.
    QMap<int, JsonField> definitions;
    for (const JsonField& definition : definitionMarkets.entries()) {
        if (definition.isObject())
            definitions.insert(definition[QStringLiteral("marketID")].toInt32(), definition);
    }

    for (const JsonField& entry : replyMarkets.entries()) {
        if (!entry.isObject())
            continue;
        tLoginMarket market;
        market.id = entry[QStringLiteral("marketID")].toText();
        // An id that is not a number becomes 0 and is looked up as market 0.
        const int number = int(decimal(market.id));
        const auto found = definitions.constFind(number);
        JsonField definition;
        if (found == definitions.constEnd()) {
            // The market is still built, without name or commodities.
            status = -1;
            // One unmatched market sets the status of the whole login, though the loop goes on;
            // with several, message names the last.
            qCDebug(lcMarketData) << "keys is" << definitions.keys();
            message = QStringLiteral("marketId 匹配失败 %1").arg(number);
        } else {
            definition = found.value();
        }

        market.name = definition[QStringLiteral("name")].toText();
        market.type = definition[QStringLiteral("type")].toInt32();
        market.index = definition[QStringLiteral("index")].toInt32();
        market.unit = definition[QStringLiteral("unit")].toInt32();
        market.unitOperator = definition[QStringLiteral("operator")].toInt32();
        market.tradeMarket = entry[QStringLiteral("tradeMarket")].toBool();
        market.expireTime
            = QDateTime::fromString(entry[QStringLiteral("expiretime")].toText(), QStringLiteral("yyyy-MM-dd"));
        // Only the HK-stock path is sure to have dataVersions. A missing or malformed date makes
        // no entry, so the map holds valid dates only.
        if (hkStock) {
            const QDate date = dateOf(definition[QStringLiteral("dd")]);
            if (date.isValid())
                dataVersions->marketDates[number] = date;
        }

        for (const JsonField& item : definition[QStringLiteral("merplist")].entries()) {
            if (!item.isObject())
                continue;
            tLoginMerp merp;
            merp.code = item[QStringLiteral("mpcode")].toText();
            merp.name = item[QStringLiteral("mpname")].toText();
            merp.precision = item[QStringLiteral("precision")].toInt32();
            merp.unit = item[QStringLiteral("unit")].toInt32();
            merp.unitOperator = market.unitOperator;
            // The HK-stock number comes from the definitions and is the key of merpDates below;
            // the plain path draws the next number from the counter.
            merp.index = hkStock ? item[QStringLiteral("index")].toInt32() : sNextMerpIndex++;
            merp.diff = item[QStringLiteral("diff")].toNumber();
            if (hkStock) {
                const QDate date = dateOf(item[QStringLiteral("dd")]);
                if (date.isValid())
                    dataVersions->merpDates[merp.index] = date;
            }
            // The login file lists bare session numbers, the plain reply lists objects that carry
            // the number as index; other plain items are skipped.
            for (const JsonField& session : item[QStringLiteral("OCTlist")].entries()) {
                if (hkStock)
                    merp.sessionIds.insert(session.toInt32());
                else if (session.isObject())
                    merp.sessionIds.insert(session[QStringLiteral("index")].toInt32());
            }
            market.merps.append(merp);
        }
        markets.append(market);
    }
}
