#include "KelvoDemo_PricePath.h"

#include <QtMath>
#include <algorithm>

namespace {

struct Octave
{
    qint64 secs;
    double amplitude;
};

// Relative amplitudes, in natural-log units, of each scale.
const Octave kOctaves[] = {
    {60, 0.0010}, {900, 0.0025}, {4 * 3600, 0.0060}, {3 * 86400, 0.0200}, {30 * 86400, 0.0500}, {365 * 86400, 0.1200},
};
constexpr int kSamplesPerSpan = 24;

quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return a % b < 0 ? q - 1 : q;
}

} // namespace

KelvoDemo_PricePath::KelvoDemo_PricePath(quint64 seed, double basePrice)
    : m_seed(seed)
    , m_base(basePrice)
{
}

double KelvoDemo_PricePath::uniform(quint64 key1, quint64 key2) const
{
    const quint64 bits = mix(mix(m_seed ^ mix(key1)) ^ key2);
    return double(bits >> 11) / double(1ULL << 53);
}

double KelvoDemo_PricePath::noise(int octave, qint64 secs) const
{
    // Cosine-eased interpolation between values fixed at every knot.
    const qint64 length = kOctaves[octave].secs;
    const qint64 knot = floorDiv(secs, length);
    const double f = double(secs - knot * length) / double(length);
    const double a = 2.0 * uniform(quint64(octave), quint64(knot)) - 1.0;
    const double b = 2.0 * uniform(quint64(octave), quint64(knot + 1)) - 1.0;
    const double w = (1.0 - qCos(f * M_PI)) / 2.0;
    return a + (b - a) * w;
}

double KelvoDemo_PricePath::at(qint64 secs) const
{
    double logOffset = 0.0;
    for (int octave = 0; octave < int(sizeof kOctaves / sizeof kOctaves[0]); ++octave)
        logOffset += kOctaves[octave].amplitude * noise(octave, secs);
    return m_base * qExp(logOffset);
}

KelvoDemo_PricePath::Span KelvoDemo_PricePath::span(qint64 from, qint64 to) const
{
    Span span;
    span.open = at(from);
    span.close = at(to);
    span.high = std::max(span.open, span.close);
    span.low = std::min(span.open, span.close);
    for (int i = 1; i < kSamplesPerSpan; ++i) {
        const double price = at(from + (to - from) * i / kSamplesPerSpan);
        span.high = std::max(span.high, price);
        span.low = std::min(span.low, price);
    }
    return span;
}
