#pragma once

#include <QtGlobal>

class tMarket;
class tMerp;
class QDateTime;

// Applies a decoded quote to its commodity: the running series, the quote
// record, the bar of every period that the quote falls in, then the data
// pool's signal_PriceDataChanged with the commodity's merpIndex. A quote is
// the 22 words of the quote body in host byte order. GUI thread only.
class KelvoAnalyst_QuoteApplier
{
public:
    static constexpr int kWordCount = 22;

    // The data manager's entry for every quote.
    static void applyQuote(tMerp* merp, const quint32* words);
    static void applyQuoteRecord(tMerp* merp, const quint32* words);
    // Starts or updates the bar of each of the ten periods that holds the
    // quote's time; nothing while the commodity's market is unknown.
    static void updateBarsWithQuote(tMerp* merp, const quint32* words);

private:
    // `starts` holds the bar start of the quote's time in each period.
    static void updateBars(tMerp* merp, const tMarket& market, const quint32* words, const QDateTime* starts);
};
