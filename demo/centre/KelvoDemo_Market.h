#pragma once

#include "KelvoDemo_PricePath.h"
#include "KelvoTest_MarketFrames.h"

#include <QList>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QVector>
#include <random>

// The demonstration markets: three markets of a few commodities each, whose
// prices walk at random around paths of their own. step() moves every price
// and gives the quotes; bars() gives a history of any period, made up from
// the paths and ending at the live price. Volumes are made up from the time
// alone: each day trades at a rate of its own, each minute strays from it,
// so the quotes (the day's volume so far) and the histories of any period
// always agree. The live state is a few numbers a commodity and histories
// are never stored, so the size stays the same however long the centre
// runs. Times are seconds of the centre's clock
// (KelvoDemo_Centre::clockMsecs). Thread-safe.
class KelvoDemo_Market
{
public:
    using Frames = KelvoTest_MarketFrames;
    struct Commodity
    {
        QString code;
        QString name;
        double basePrice;
    };
    struct Market
    {
        int number;
        QString name;
        QList<Commodity> commodities;
    };
    struct Quote
    {
        int market;
        QString code;
        Frames::QuoteWords words;
    };

    // How far back histories reach, in bars of the period asked for.
    static constexpr int kHistoryDepth = 1500;

    static QList<Market> markets();

    KelvoDemo_Market();

    // Moves every price to the time `msecs` and returns every commodity's
    // quote, in the order of markets(): its volume and amount are the day's
    // so far.
    QList<Quote> step(qint64 msecs);
    // Up to `count` bars of a commodity, newest first, each with its own
    // volume; time-sharing points for period 9 (the current day's minutes,
    // the day's average price in open). With `before` 0 the latest ones,
    // the current bar included; else those that start before the bar that
    // holds `before` (none for period 9). Nothing for an unknown commodity
    // or period.
    QList<Frames::Bar> bars(int market, const QString& code, int period, qint64 now, qint64 before, int count) const;
    // The same bars as the chart-data server sends them: intraday bars and
    // time-sharing points with the day's volume up to their end, the
    // running week or month bar with the volume of its days before today
    // (the quotes carry today's).
    QList<Frames::Bar> chartBars(int market, const QString& code, int period, qint64 now, qint64 before,
                                 int count) const;
    // The minute bars of the day that starts at `dayStart` (a midnight of
    // the centre's clock) up to `now`, oldest first, each with its own
    // volume; nothing for an unknown commodity.
    QList<Frames::Bar> dayMinutes(int market, const QString& code, qint64 dayStart, qint64 now) const;
    // The minute bars that start from `from` up to before `until` and no
    // later than `now`, oldest first, each with its own volume.
    QList<Frames::Bar> minutes(int market, const QString& code, qint64 from, qint64 until, qint64 now) const;
    bool contains(int market, const QString& code) const;
    // The price path of a commodity (any market) at secs, to the tick, which
    // the live price walks close around; 0 for an unknown code.
    double pathPrice(const QString& code, qint64 secs) const;
    // The live best bid (one tick below the last price) or offer (one
    // above) of a commodity of any market, as its quotes show them; 0 for an
    // unknown code or before the first step.
    double bestPrice(const QString& code, bool bid) const;
    // Holds code's last price at price from the next step on (tests move
    // the price across an order so); 0 lets it walk again.
    void holdPrice(const QString& code, double price);

private:
    struct Live
    {
        int market = 0;
        QString code;
        KelvoDemo_PricePath path{0, 0.0};
        // Log distance of the live price from its path.
        double residual = 0.0;
        qint64 lastMsecs = 0;
        qint64 day = 0;
        double previousClose = 0.0;
        double open = 0.0;
        double high = 0.0;
        double low = 0.0;
        qint64 volume = 0;
        double amount = 0.0;
        double last = 0.0;
        // The day's minutes before this start are in countedAmount.
        qint64 counted = 0;
        double countedAmount = 0.0;
    };

    int indexOf(int market, const QString& code) const;
    void startDay(Live& live, qint64 day);
    Frames::QuoteWords wordsOf(const Live& live, qint64 secs) const;
    Frames::Bar bar(const Live& live, int period, qint64 start, qint64 now) const;
    QList<Frames::Bar> points(const Live& live, qint64 now) const;
    QList<Frames::Bar> history(int market, const QString& code, int period, qint64 now, qint64 before, int count,
                               bool asSent) const;

    mutable QMutex m_mutex;
    QVector<Live> m_live;
    QHash<QString, double> m_held;
    std::mt19937_64 m_random;
};
