#pragma once

#include "tFBFJItem.h"

#include <QDateTime>
#include <QSharedPointer>
#include <QVector>

struct QuoteTime;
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

    // Adds the point of an applied quote (22 words: price in word 0, volume
    // in word 6, time in words 20-21); the series keeps at most 99 points
    // after that. A quote whose time is not valid adds nothing.
    void addQuote(const quint32* words);
    // The same with the quote's time read already, as quoteTime(words)
    // gives it.
    void addQuote(const quint32* words, const QuoteTime& time);

    // EveryQuote appends a point; PriceChanges appends one only when the
    // price moved and otherwise updates the last. Points within one second
    // get increasing millisecond times.
    void addPoint(const QDateTime& t, double price, double volume);

    QVector<QSharedPointer<tFBFJItem>> items;
    Mode mode;
    tMerp* owner;

private:
    // `msecs` is t's instant when the caller knows it, else null.
    void addPoint(const QDateTime& t, const qint64* msecs, double price, double volume);
};
