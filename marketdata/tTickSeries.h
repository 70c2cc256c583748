#pragma once

#include "tFBFJItem.h"

#include <QSharedPointer>
#include <QVector>

class tMerp;

// A commodity's running series of quote points, oldest first.
struct tTickSeries
{
    enum Mode { EveryQuote = 0, PriceChanges = 1 };

    tTickSeries(Mode mode, tMerp* owner)
        : mode(mode)
        , owner(owner)
    {
    }

    QVector<QSharedPointer<tFBFJItem>> items;
    Mode mode;
    tMerp* owner;
};
