#pragma once

#include "BarPeriods.h"
#include "KelvoDemo_PricePath.h"
#include "KelvoTest_MarketFrames.h"

#include <QList>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QVector>
#include <deque>
#include <random>

// The demonstration markets: three markets of a few commodities each, whose
// prices walk at random around paths of their own. step() moves every price
// and gives the quotes; bars() gives a history of any period. The centre
// keeps what it sent: every bar of a time it has quoted is made of its
// quotes (open, high, low, close, volume), and bars before its first quote
// come from the paths (KelvoDemo_PricePath, so that each is made of the
// shorter bars it holds), which the first quote joins where they stand. Bars
// of the quoted time are kept as far back as a history reaches
// (kHistoryDepth bars a period), so the size stays bounded however long the
// centre runs. Volumes are made up from the time alone: each day trades at
// a rate of its own, each minute strays from it; a quote carries the day's
// volume so far. Times are seconds of the centre's clock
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

    // Moves every price to the time `msecs` (never back: an earlier time
    // counts as the last one) and returns every commodity's quote, in the
    // order of markets(): its volume and amount are the day's so far, its
    // open, high and low the day bar's.
    QList<Quote> step(qint64 msecs);
    // Up to `count` bars of a commodity, newest first, each with its own
    // volume; time-sharing points for period 9 (the current day's minutes,
    // the day's average price in open). With `before` 0 the latest ones,
    // the current bar included; else those that start before the bar that
    // holds `before` (none for period 9). A bar of the quoted time that no
    // quote fell in is none. Before the first step the paths give every bar
    // up to `now`. Nothing for an unknown commodity or period.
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
    // A bar as the centre keeps it: its prices as sent, its own volume, and
    // the day's volume and amount at its end.
    struct Kept
    {
        qint64 start = 0;
        float open = 0.0f;
        float high = 0.0f;
        float low = 0.0f;
        float close = 0.0f;
        qint64 volume = 0;
        qint64 dayVolume = 0;
        double dayAmount = 0.0;
    };
    struct Live
    {
        int market = 0;
        QString code;
        KelvoDemo_PricePath path{0, 0.0, 0.0};
        // Log distance of the live price from its path.
        double residual = 0.0;
        // 0 before the first step.
        qint64 lastMsecs = 0;
        qint64 day = 0;
        double previousClose = 0.0;
        double last = 0.0;
        // The day's so far, as the last quote carried them.
        qint64 volume = 0;
        double amount = 0.0;
        // Per period but time-sharing, the bars of the quoted time, oldest
        // first; those that start before keptFrom come from the path.
        std::deque<Kept> kept[BarPeriod::TimeSharing];
        qint64 keptFrom[BarPeriod::TimeSharing] = {};
    };

    int indexOf(int market, const QString& code) const;
    // The path from the start of the day and of each period's bar up to
    // `secs`, kept as the quotes' bars are: the first quote goes on from it.
    void startAt(Live& live, qint64 secs) const;
    // Adds a piece of the quoted time (a quote, or a minute of the path
    // before the first) to the bar of every period that holds `at`.
    static void keep(Live& live, qint64 at, const Kept& piece);
    // `later` joined to the end of `bar`.
    static void add(Kept& bar, const Kept& later);
    Frames::QuoteWords wordsOf(const Live& live, qint64 secs) const;
    static Kept keptOf(const KelvoDemo_PricePath::Bar& made);
    // The path's bar from `start` to `end`, with its volume and the day's
    // volume at its end.
    Kept pathBar(const Live& live, qint64 start, qint64 end) const;
    // The minute bars of the day that starts at `day`, up to `now`, oldest
    // first, with the day's volume and amount at each one's end.
    QVector<Kept> minutesOf(const Live& live, qint64 day, qint64 now) const;
    QList<Frames::Bar> points(const Live& live, qint64 now, bool asSent) const;
    QList<Frames::Bar> history(int market, const QString& code, int period, qint64 now, qint64 before, int count,
                               bool asSent) const;
    // A kept bar as bars() or chartBars() give it.
    Frames::Bar sentBar(const Live& live, int period, const Kept& bar, qint64 now, bool asSent) const;

    mutable QMutex m_mutex;
    QVector<Live> m_live;
    QHash<QString, double> m_held;
    std::mt19937_64 m_random;
};
