#pragma once

#include <QVector>
#include <QtGlobal>

// A commodity's made-up bars, a tree over one finest series. Each day of
// the centre's clock has a path of its own, fixed by the seed and the day
// alone: it opens and closes on a slow trend (so a day closes where the
// next opens), reaches a high and a low of its own at two minutes and
// wanders in between, and is cut into minutes. A longer bar is made of the
// minutes, or the whole days, it holds: its open, high, low, close and
// volume are theirs. Prices are whole ticks. Volumes are made up from the
// time alone: each day trades at a rate of its own, each minute strays from
// it. Nothing is stored; any stretch is made again on demand, alike.
class KelvoDemo_PricePath
{
public:
    struct Bar
    {
        qint64 start = 0;
        double open = 0.0;
        double high = 0.0;
        double low = 0.0;
        double close = 0.0;
        qint64 volume = 0;
    };

    // Lots traded a second, on average.
    static constexpr double kLotsPerSec = 20.0;

    KelvoDemo_PricePath(quint64 seed, double basePrice, double tick);

    // The path's price at `secs` (seconds of the centre's clock), unrounded:
    // a minute's open at its start, its close at its end.
    double at(qint64 secs) const;
    // The bar from `from` (on a minute) to `to`: the whole days it holds
    // are those days' bars, the rest its minutes; a minute cut short at
    // `to` goes from the path's price at its start to that at `to`.
    Bar bar(qint64 from, qint64 to) const;
    // The minutes of the day that starts at `day` that begin at or before
    // `to`, oldest first, the last cut short at `to` (one that begins at
    // `to` holds the price there alone).
    QVector<Bar> minutes(qint64 day, qint64 to) const;
    // The lots traded from `from` to `to`, over as many days as they span:
    // those of the minutes they hold, added up.
    qint64 volumeBetween(qint64 from, qint64 to) const;
    // A number in [0, 1) fixed by the seed and the two keys.
    double uniform(quint64 key1, quint64 key2) const;

private:
    // Prices in ticks, as the pieces of a bar are joined.
    struct Ticks
    {
        qint64 open;
        qint64 high;
        qint64 low;
        qint64 close;
    };
    // A day's path: its open (minute 0), its close (minute 1440), its high
    // and low at their minutes, in order of minute, with the wander there.
    struct Day
    {
        qint64 start;
        Ticks ticks;
        double range;
        double anchorMinute[4];
        double anchorPrice[4];
        double anchorWander[4];
    };

    double trend(qint64 secs) const;
    // Cosine-eased between values in [-1, 1] fixed at whole positions.
    double eased(quint64 key, double position) const;
    Day dayOf(qint64 day) const;
    double wander(const Day& day, double minute) const;
    // The path's price in ticks, unrounded, `minute` minutes into the day.
    double priceAt(const Day& day, double minute) const;
    // The piece of the day from `from` to `to` (seconds, within one minute):
    // a whole minute reaches a little past its open and close.
    Ticks piece(const Day& day, qint64 from, qint64 to) const;
    qint64 ticksOf(double price) const;
    Bar barOf(qint64 start, const Ticks& ticks, qint64 volume) const;
    qint64 dayVolumeAt(qint64 day, qint64 secs) const;

    quint64 m_seed;
    double m_base;
    double m_tick;
};
