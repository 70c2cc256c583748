#pragma once

#include <QDate>
#include <QMap>

// The dates of the chart data the login names (HK-stock path): by market
// number and by commodity number (merpIndex). Only equality means anything:
// a changed date makes the chart-data cache drop that data.
struct tDataVersions
{
    QMap<qint32, QDate> marketDates;
    QMap<qint32, QDate> merpDates;
};
