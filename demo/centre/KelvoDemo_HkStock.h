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
// demand from the markets' histories (a finished day's minute database
// whole, as far as the centre keeps the minutes of a day it quoted; minute
// and time-sharing volumes accumulated over the day, as intraday series
// carry them). Block and database times are seconds since 1970; the
// centre's clock runs eight hours ahead of UTC, so its days are the
// centre's days in any time zone. Thread-safe.
class KelvoDemo_HkStock
{
public:
    KelvoDemo_HkStock(const KelvoDemo_Market& prices, const KelvoTest_MarketCentre& centre);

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
    bool commodityOf(int id, int* market, QString* code) const;

    const KelvoDemo_Market& m_prices;
    const KelvoTest_MarketCentre& m_centre;
    mutable QMutex m_mutex;
    QHash<int, KelvoDemo_Market::Frames::QuoteWords> m_last;
    QTemporaryDir m_folder;
};
