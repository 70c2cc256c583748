#pragma once

#include "tLoginMarket.h"
#include "tDataVersions.h"
#include "tLoginSessions.h"

#include <QByteArray>
#include <QMap>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class JsonField;

// The login result: what the login server's login reply tells the client,
// in plain values. The login link makes one per login reply (or an empty
// one with status -1 when it ends before any reply), fills status, message
// and UID and has it parse the reply's "para"; afterwards it is only read,
// through QSharedPointer, in whatever thread holds it.
class KelvoAnalyst_JsonParserLogin
{
public:
    // What parsing takes from the configuration: read in the GUI thread and
    // handed to the login link before it starts, never read from its thread.
    struct Settings
    {
        // The HK-stock path: the definitions come from the login file kept
        // in dataFolder (the per-user folder, ending in "/").
        bool hkStock = false;
        QString dataFolder;
        // The update description's address (none: no update check) and the
        // client's own version.
        QString updateUrl;
        QString version;

        static Settings fromConfig();
    };

    // The most bytes fetched of the login file (the definitions of markets
    // and trading hours) and of the update description (a few lines): a
    // bigger answer is neither.
    static constexpr quint64 kLoginFileMaxBytes = 4 * 1024 * 1024;
    static constexpr quint64 kUpdateDescriptionMaxBytes = 1024 * 1024;

    KelvoAnalyst_JsonParserLogin() = default;

    // Fills the result from the login reply's "para"; status is 0 on entry
    // and becomes -1, with a message, when the reply cannot be used. Blocks
    // for the update check; abortFlag (the login link's) cuts it short.
    void parse(const JsonField& para, const Settings& settings, const bool* abortFlag);
    // HK-stock path: makes the local login file current against the reply's
    // "MD5" (downloading it from "URL" + "login.json" when its digest
    // differs) and takes "DBURL". True when the copy's digest equals "MD5".
    bool updateLoginFile(const JsonField& para, const QString& localCopy, const bool* abortFlag);
    // True when the file opens and its MD5 digest in lower-case hex equals
    // md5 exactly.
    static bool fileMd5Matches(const QString& path, const QString& md5);
    // The definitions of a login file's bytes (GBK JSON text): its object,
    // or a missing value when the bytes are no JSON object.
    static JsonField loginFileDefinitions(const QByteArray& bytes);
    // Markets and trading hours of the HK-stock path: the reply's markets
    // with the login file's definitions.
    void parseHkDefinitions(const JsonField& para, const JsonField& definitions);
    // Adds the trading-hour entries of "OCTDic" (an array, or an object
    // whose member values are the entries) to sessionRecords; an entry
    // whose opening or closing time is no time of day is skipped.
    void parseSessions(const JsonField& octDic);
    // The same for the login file's "OCTDic": entries with "index", "week"
    // (an array of weekdays) and "OTCT" (an array of "opentime" /
    // "closetime" pairs).
    void parseHkSessions(const JsonField& octDic);
    // "09:30" to 570: hours and minutes, each 0 when not a number; a text
    // without ":" is hours alone. -1 outside 0:00-24:00 or for a minute
    // outside 0-59.
    static int minutesOfDay(const QString& text);

    // A version as the update check compares it: the text without its dots
    // read as a decimal number ("1.2.10" is 1210), 0 when it is none.
    static qint64 versionNumber(const QString& text);
    // Finds "minversion", then the first "=" after it, and takes the word
    // that follows (at most 19 characters). False when the description has
    // no such entry.
    static bool minVersion(const QByteArray& description, QString* value);
    // Whether a client of ownVersion must update first: against the
    // description's minimum version, or the reply's version when the
    // description names none. An empty description (not fetched) never
    // requires an update.
    static bool isUpdateRequired(const QString& ownVersion, const QByteArray& description, const QString& replyVersion);

    QMap<int, tLoginSessions> sessionRecords;
    QString GIP;
    QString PIP;
    int IntervalTime = 0;
    int GIntervalTime = 0;
    int PIntervalTime = 0;
    bool updateRequired = false;
    qint16 GPort = 0;
    qint16 PPort = 0;
    int UID = 0;
    // 0 success, a positive value the server's code, -1 no reply or a reply
    // that could not be used.
    int status = -1;
    QString message;
    QVector<tLoginMarket> markets;
    // HK-stock path only: the chart-data dates (null on the plain path) and
    // the chart databases' address ("DBURL").
    QSharedPointer<tDataVersions> dataVersions;
    QString dbUrl;

private:
    void checkUpdate(const QString& replyVersion, const Settings& settings, const bool* abortFlag);
    void parseServers(const JsonField& para);
    // The record of the key, made empty when missing.
    tLoginSessions& sessionRecord(int key);
    static void addWeekday(tLoginSessions& record, int week);
    // Four pairs fit a record; a further one is dropped.
    static void addPair(tLoginSessions& record, int opens, int closes);
    void parseMarkets(const JsonField& replyMarkets, const JsonField& definitionMarkets, bool hkStock);
};

Q_DECLARE_METATYPE(QSharedPointer<KelvoAnalyst_JsonParserLogin>)
