#pragma once

#include "tFBFJItem.h"

#include <QMetaType>
#include <QSharedPointer>
#include <QVector>

// A tick packet of the HK-stock chart-data link: one commodity's ticks of
// the day, oldest first, and the same ticks with runs of one price folded
// into one item. It crosses to the GUI thread as a shared pointer and is
// not changed once it has been handed on.
struct tFBFJData
{
    explicit tFBFJData(qint32 mapID);

    QVector<QSharedPointer<tFBFJItem>> ticks;
    QVector<QSharedPointer<tFBFJItem>> priceSteps;
    // The request the packet answers.
    qint32 sessionNum = 0;
    // The HK-stock commodity id.
    qint32 mapID = 0;
};

Q_DECLARE_METATYPE(QSharedPointer<tFBFJData>)
