#pragma once

#include <QtGlobal>

class tBar;
class tMarket;
class tMerp;

// Applies a decoded quote to its commodity: the running series, the quote
// record and the bar of every period that the quote falls in. A quote is the
// 22 words of the quote body in host byte order. The data pool's applyQuote
// runs it and signals the change. GUI thread only.
class KelvoAnalyst_QuoteApplier
{
public:
    // False, with nothing changed, for a quote whose time is not valid
    // (see quoteTime).
    static bool applyQuoteRecord(tMerp* merp, const quint32* words);
    // Starts or updates the bar of each of the ten periods that holds the
    // quote's time; nothing while the commodity's market is unknown. Day
    // and intraday bars take the quote's volume (its day's so far); the
    // running week and month bars keep the volume of their days before the
    // quote's (or those a history brought, tMerp::runningDaysFromWall),
    // which scripts add the quote's volume to.
    static void updateBarsWithQuote(tMerp* merp, const quint32* words);
    // What a week or month bar shows beyond its stored volume: the quote's
    // volume (its trading day's so far) when the bar holds that day and its
    // stored volume leaves the day to the quote; 0 for any other bar.
    static double quotedDayVolume(const tMerp& merp, int period, const tBar& bar);

private:
    // The trading day (tMerp::quotedDayWall) whose volume the record held
    // until this quote, and that volume; kNoQuotedDay when the quote is of
    // the record's day.
    struct EndedDay
    {
        qint64 day;
        qint32 volume;
    };
    // `starts` holds the bar start of the quote's time in each period, on
    // the wall clock (barStartWalls). The ended day's volume joins the week
    // and month bars that hold it.
    static void updateBars(tMerp* merp, const tMarket& market, const quint32* words, const qint64* starts,
                           const EndedDay& ended);
};
