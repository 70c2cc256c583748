#pragma once

#include "tBar.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QVector>

// One chart-data series as the chart-data link assembles it: the bars of one
// commodity and period. It crosses from the link's thread to the GUI thread
// as a shared pointer and is not changed once it has been handed on.
struct tGraphData
{
    tGraphData(quint16 market, const QString& code, int period);
    // A series of the HK-stock path, named by the commodity id alone.
    tGraphData(int mapID, int period);

    QVector<QSharedPointer<tBar>> bars;
    // False for a series whose data could not be had (HK-stock cache).
    bool valid = true;
    // HK-stock minute series: the days asked for whose database could not
    // be had; the bars hold the other days.
    QList<QDateTime> missingDays;
    // The HK-stock request the series answers.
    qint32 sessionNum = 0;
    quint16 market = 0;
    QString code;
    // The HK-stock commodity id.
    int mapID = 0;
    // Bar period 0-9.
    int period = 0;
};

Q_DECLARE_METATYPE(QSharedPointer<tGraphData>)
