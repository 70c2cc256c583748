#pragma once

#include "tBar.h"

#include <QSharedPointer>
#include <QVector>

class tMerp;

// A script's iterator over one period of a commodity's bar history, kept in
// a full userdata, so it holds plain values only. The series pointer is only
// compared until the data pool has confirmed that it still names that
// commodity's history (LuaMarketTables::isIteratorLive).
struct tMerpIterator
{
    // KelvoAnalyst_DataPool::generation() when the iterator was made: handle
    // numbers and addresses come back after a rebuild, this number does not.
    quint64 generation;
    const QVector<QSharedPointer<tBar>>* series;
    // 0-based; runs to -1 before the first bar and to the count after the last.
    int position;
    int marketHandle;
    int merpHandle;
    int period;
    tMerp* merp;
};
