#pragma once

#include "KelvoTest_LoginServer.h"
#include "KelvoTest_MarketFrames.h"
#include "KelvoTest_TcpServer.h"
#include "KelvoTest_WaitFor.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// A market-data centre on 127.0.0.1 for tests and the demonstration centre:
// a login server, a quote server and a chart-data server. A login is
// answered with the centre's markets and with its own quote and chart-data
// servers. The quote server answers the first complete message of every
// connection (the market subscription) with a code frame for each
// commodity, numbered 1, 2, ... across all markets; quotes go out when the
// test sends them, to one connection or to every subscribed one. The
// chart-data server records history requests and answers what the test
// sends, or what the history handler makes of each request.
//
// In HK-stock mode (setHkStock) a login names the login file instead (its
// digest, where it lies on the web server, and where the chart databases
// lie); the quote server answers every "7004" subscription of a connection
// with a snapshot block of the ids it knows, and quote blocks go to the
// connections subscribed to their ids. Commodity ids are the numbers above.
//
// Connections of each server are numbered from 0 as they are accepted.
class KelvoTest_HttpResponder;

class KelvoTest_MarketCentre
{
public:
    using Frames = KelvoTest_MarketFrames;
    struct Commodity
    {
        QString code;
        QString name;
    };
    // The frames that answer one history request (cmdCode "7002"), given as
    // read from GBK; called in the chart-data server's thread.
    using HistoryHandler = std::function<QByteArray(const QJsonObject& request)>;

    // The login, quote and chart-data servers on these ports of 127.0.0.1
    // (0: a free one).
    explicit KelvoTest_MarketCentre(quint16 loginPort = 0, quint16 quotePort = 0, quint16 chartPort = 0);

    // A market with its commodities: codes that double as names, or codes
    // with names of their own.
    void addMarket(int number, const QString& name, const QStringList& codes);
    void addMarket(int number, const QString& name, const QList<Commodity>& commodities);
    // The "para" of a successful login reply: the servers, heartbeat
    // intervals left to their defaults, the markets; no trading hours.
    QJsonObject loginPara() const;
    // Every login request gets a successful reply with loginPara().
    void answerLogins(int uid = 1);

    KelvoTest_LoginServer& login() { return m_login; }
    KelvoTest_TcpServer& quotes() { return m_quotes; }
    KelvoTest_TcpServer& charts() { return m_charts; }
    const KelvoTest_LoginServer& login() const { return m_login; }
    const KelvoTest_TcpServer& quotes() const { return m_quotes; }
    const KelvoTest_TcpServer& charts() const { return m_charts; }

    // Up to and with the first "\r\n\r\n" of a quote connection; empty until
    // it is complete.
    QByteArray subscription(int connection) const;
    // Waits until the connection's subscription is complete and its code
    // frames are on their way.
    bool waitForSubscription(int connection, int timeoutMs = kKelvoTestPatienceMs) const;
    // A quote frame for a commodity of the centre, by its number.
    QByteArray quoteFrame(int market, const QString& code, const Frames::QuoteWords& words) const;
    void sendQuote(int connection, int market, const QString& code, const Frames::QuoteWords& words);
    // Sends frames to every open connection whose subscription was answered.
    void broadcastQuotes(const QByteArray& frames);

    void setHistoryHandler(const HistoryHandler& handler);

    // HK-stock mode: the login file is published on `web` at "/hk/login.json"
    // and the chart databases are looked for under `web`'s root. Call after
    // the markets are added. A snapshot record of a commodity comes from
    // `snapshot` (default: price 100, now).
    using SnapshotMaker = std::function<QByteArray(int id)>;
    void setHkStock(KelvoTest_HttpResponder* web, const SnapshotMaker& snapshot = SnapshotMaker());
    bool isHkStock() const { return m_hkWeb != nullptr; }
    // The version date ("dd") every market of the login file carries from
    // now on; none when invalid (the default).
    void setHkDataDate(const QDate& date);
    // The login file (GBK JSON): the markets' definitions with their
    // commodities' ids and version dates, and one trading-hour record, every
    // day 00:00-23:59.
    QByteArray hkLoginFile() const;
    // The commodity's id; 0 for one the centre does not know.
    int hkId(int market, const QString& code) const;
    // The ids a quote connection subscribed to last.
    QSet<int> hkSubscription(int connection) const;
    bool waitForHkSubscription(int connection, int timeoutMs = kKelvoTestPatienceMs) const;
    // Sends a quote block of `kind` (3 or 4) with the records whose ids a
    // connection subscribed to, to each such connection.
    void broadcastHkRecords(int kind, const QList<QPair<int, QByteArray>>& records);
    // The history requests of a chart-data connection, read as JSON.
    QList<QJsonObject> historyRequests(int connection) const;
    bool waitForHistoryRequests(int connection, int count, int timeoutMs = kKelvoTestPatienceMs) const;
    // A series header and its items (time-sharing points when `points`).
    static QByteArray seriesFrames(quint32 market, const QByteArray& code, quint16 period,
                                   const QList<Frames::Bar>& bars, bool points = false);

private:
    struct Merp
    {
        int market;
        QString code;
        quint16 id;
    };

    KelvoTest_TcpServer::Steps answerSubscription(int connection, QByteArray& pending);
    KelvoTest_TcpServer::Steps answerHkSubscription(int connection, QByteArray& pending);
    KelvoTest_TcpServer::Steps answerHistory(QByteArray& pending);
    quint16 idOf(int market, const QString& code) const;

    QJsonObject m_markets;
    QStringList m_marketOrder;

    mutable QMutex m_mutex;
    QList<Merp> m_merps;
    QSet<int> m_subscribed;
    HistoryHandler m_historyHandler;
    KelvoTest_HttpResponder* m_hkWeb = nullptr;
    QDate m_hkDataDate;
    SnapshotMaker m_snapshot;
    QHash<int, QSet<int>> m_hkSubscriptions;
    // Last, so that they go first: their threads run the handlers, which use
    // every member above.
    KelvoTest_LoginServer m_login;
    KelvoTest_TcpServer m_quotes;
    KelvoTest_TcpServer m_charts;
};
