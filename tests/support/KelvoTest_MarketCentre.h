#pragma once

#include "KelvoTest_LoginServer.h"
#include "KelvoTest_MarketFrames.h"
#include "KelvoTest_TcpServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

// A market-data centre on 127.0.0.1 for tests: a login server, a quote
// server and a chart-data server. A login is answered with the centre's
// markets and with its own quote and chart-data servers. The quote server
// answers the first complete message of every connection (the market
// subscription) with a code frame for each commodity, numbered 1, 2, ...
// across all markets; quotes go out when the test sends them. The chart-data
// server records history requests and answers what the test sends.
//
// Connections of each server are numbered from 0 as they are accepted.
class KelvoTest_MarketCentre
{
public:
    using Frames = KelvoTest_MarketFrames;

    KelvoTest_MarketCentre();

    // A market with its commodities (codes double as names).
    void addMarket(int number, const QString& name, const QStringList& codes);
    // The "para" of a successful login reply: the servers, heartbeat
    // intervals left to their defaults, the markets; no trading hours.
    QJsonObject loginPara() const;
    // Every login request gets a successful reply with loginPara().
    void answerLogins(int uid = 1);

    KelvoTest_LoginServer& login() { return m_login; }
    KelvoTest_TcpServer& quotes() { return m_quotes; }
    KelvoTest_TcpServer& charts() { return m_charts; }

    // Up to and with the first "\r\n\r\n" of a quote connection; empty until
    // it is complete.
    QByteArray subscription(int connection) const;
    // Waits until the connection's subscription is complete and its code
    // frames are on their way.
    bool waitForSubscription(int connection, int timeoutMs = 5000) const;
    // A quote frame for a commodity of the centre, by its number.
    QByteArray quoteFrame(int market, const QString& code, const Frames::QuoteWords& words) const;
    void sendQuote(int connection, int market, const QString& code, const Frames::QuoteWords& words);

    // The history requests of a chart-data connection, read as JSON.
    QList<QJsonObject> historyRequests(int connection) const;
    bool waitForHistoryRequests(int connection, int count, int timeoutMs = 5000) const;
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
    quint16 idOf(int market, const QString& code) const;

    KelvoTest_LoginServer m_login;
    KelvoTest_TcpServer m_quotes;
    KelvoTest_TcpServer m_charts;
    QJsonObject m_markets;
    QStringList m_marketOrder;

    mutable QMutex m_mutex;
    QList<Merp> m_merps;
    QSet<int> m_subscribed;
};
