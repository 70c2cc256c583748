#pragma once

#include <QDateTime>

class tMarket;
class tMerp;

// A raw value in the commodity's scale: multiplied or divided by the
// commodity's unit, or the market's when the commodity has none; a market
// unit of 0 leaves the value as it is.
double scalePrice(double value, const tMarket& market, const tMerp& merp);

// Seconds of the server clock, which runs 8 hours ahead of UTC, as a local
// date and time.
QDateTime serverSecsToDateTime(qint64 seconds);

// What QDateTime::fromMSecsSinceEpoch(msecs) and
// QDateTime::currentDateTime() give, in local time, through this thread's
// LocalTimeCache: quote times and receive times come by the thousand.
QDateTime localDateTime(qint64 msecs);
QDateTime currentLocalDateTime();

// The time of a quote (words 20-21): seconds of the server clock, or
// milliseconds since the epoch on the HK-stock path; the instant, its local
// date and time and, when that is valid, its wall-clock milliseconds since
// local 1970-01-01 00:00 (wallClockMSecs of it). A stamp beyond 9999 years
// either side of the epoch is no time a quote can have: it is not valid,
// with msecs and wall 0 and no local time.
struct QuoteTime
{
    qint64 msecs;
    QDateTime local;
    qint64 wall;
    bool valid;
};
QuoteTime quoteTime(const quint32* words);
