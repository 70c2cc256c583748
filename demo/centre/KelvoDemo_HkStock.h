#pragma once

#include "KelvoDemo_Market.h"
#include "KelvoTest_HttpResponder.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QTemporaryDir>

class KelvoTest_MarketCentre;

// The HK-stock side of the demonstration centre, from the same markets:
// snapshots and trade records of the live quotes by commodity id (their
// volume and amount the day's so far, as the day's points add them up), the
// day's time-sharing points, day bars and ticks in blocks (each after a
// filler byte) for the chart-data requests, and the chart databases made on
// demand from the made-up histories (a finished day's minute database whole;
// minute and time-sharing volumes accumulated over the day, as intraday
// series carry them; the hour the local clock skips when it springs forward
// has no minutes). Block and database times are seconds
// since 1970; the centre's clock in this mode is the machine's local wall
// clock, so its days (day bars, the days of the minute databases) are the
// local days the client names them by, in any time zone. Thread-safe.
class KelvoDemo_HkStock
{
public:
    KelvoDemo_HkStock(const KelvoDemo_Market& prices, const KelvoTest_MarketCentre& centre);

    // The centre's clock in this mode: the local wall clock as milliseconds
    // counted from 1970-01-01 00:00 of that clock.
    static qint64 clockMsecs();

    // Keeps a round's quotes and gives their trade records by id.
    QList<QPair<int, QByteArray>> trades(const QList<KelvoDemo_Market::Quote>& quotes);
    // The snapshot record of the last round's quote of a commodity id.
    QByteArray snapshot(int id) const;
    // The blocks that answer a chart-data request ("7005" or "7002").
    QByteArray answer(const QJsonObject& request, qint64 nowSecs) const;
    // A chart database the web server is asked for ("/db/DG/..." or
    // "/db/MG/..."); false for any other target.
    bool database(const QString& target, qint64 nowSecs, KelvoTest_HttpResponder::Response* response) const;

private:
    // A commodity's volume and amount over a day of the centre's clock.
    struct DayTotal
    {
        qint64 day = -1;
        // The minutes before this start are counted.
        qint64 counted = 0;
        double volume = 0.0;
        double amount = 0.0;
    };

    bool commodityOf(int id, int* market, QString* code) const;
    // Up to `secs`, the running minute included; m_mutex held.
    DayTotal dayTotal(int id, int market, const QString& code, qint64 secs);

    const KelvoDemo_Market& m_prices;
    const KelvoTest_MarketCentre& m_centre;
    mutable QMutex m_mutex;
    QHash<int, KelvoDemo_Market::Frames::QuoteWords> m_last;
    // The finished minutes' totals of the day by commodity id.
    QHash<int, DayTotal> m_finished;
    QTemporaryDir m_folder;
};
