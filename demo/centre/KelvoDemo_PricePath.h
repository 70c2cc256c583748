#pragma once

#include <QtGlobal>

// A commodity's made-up price over time: a sum of smooth noises whose
// scales run from a minute to a year around a base price. It is a pure
// function of the seed and the time, so any stretch of history is computed
// again on demand and nothing of it is stored.
class KelvoDemo_PricePath
{
public:
    struct Span
    {
        double open;
        double close;
        double high;
        double low;
    };

    KelvoDemo_PricePath(quint64 seed, double basePrice);

    double at(qint64 secs) const;
    // The path from `from` to `to`: open and close at the ends, high and
    // low over samples in between.
    Span span(qint64 from, qint64 to) const;
    // A number in [0, 1) fixed by the seed and the two keys.
    double uniform(quint64 key1, quint64 key2) const;

private:
    double noise(int octave, qint64 secs) const;

    quint64 m_seed;
    double m_base;
};
