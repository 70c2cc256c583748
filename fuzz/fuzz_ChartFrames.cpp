// The chart-data link's frame parser, cut into reads as the quote frames
// are (the first byte chooses the cuts): the same series as the stream
// gives whole, up to where it goes out of step; every bar that makes it
// into a series has a valid time.
#include "FuzzSupport.h"
#include "KelvoAnalyst_GraphInterfaceWire.h"

#include <cstring>

namespace {

using Wire = KelvoAnalyst_GraphInterfaceWire;
using Series = QVector<QSharedPointer<tGraphData>>;

bool sameValue(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBar(const tBar& a, const tBar& b)
{
    return sameValue(a.open, b.open) && sameValue(a.close, b.close) && sameValue(a.high, b.high)
        && sameValue(a.low, b.low) && sameValue(a.volume, b.volume) && a.time == b.time
        && a.isExtended() == b.isExtended();
}

bool sameSeries(const Series& a, const Series& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const tGraphData& x = *a[i];
        const tGraphData& y = *b[i];
        if (x.market != y.market || x.code != y.code || x.period != y.period || x.bars.size() != y.bars.size())
            return false;
        for (int j = 0; j < x.bars.size(); ++j) {
            if (!sameBar(*x.bars[j], *y.bars[j]))
                return false;
        }
    }
    return true;
}

void checkSeries(const Series& series)
{
    for (const QSharedPointer<tGraphData>& data : series) {
        FUZZ_CHECK(data->period >= 0 && data->period <= 0xffff);
        for (const QSharedPointer<tBar>& bar : data->bars)
            FUZZ_CHECK(bar->time.isValid());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    KelvoFuzz::ensureApplication();
    const QByteArray stream = KelvoFuzz::bytesOf(data + 1, size - 1);

    Wire whole;
    QByteArray all(stream.constData(), stream.size());
    Series expected;
    const Wire::Outcome wholeOutcome = whole.parse(all, &expected);
    checkSeries(expected);

    Wire cut;
    // Reserved once: reads and drops then move bytes instead of asking the
    // sanitizer's allocator, which takes most of a run's time.
    QByteArray buffer;
    buffer.reserve(stream.size());
    Series series;
    Series got;
    bool inStep = true;
    KelvoFuzz::Reads reads(stream, data[0]);
    while (reads.appendNextTo(buffer)) {
        series.clear();
        const Wire::Outcome outcome = cut.parse(buffer, &series);
        checkSeries(series);
        if (inStep)
            got += series;
        if (outcome == Wire::OutOfStep) {
            inStep = false;
            cut.reset();
            FUZZ_CHECK(!cut.seriesOpen());
            buffer.resize(0);
        }
    }
    FUZZ_CHECK(sameSeries(got, expected));
    FUZZ_CHECK(inStep == (wholeOutcome == Wire::InStep));
    if (wholeOutcome == Wire::InStep) {
        FUZZ_CHECK(all == buffer);
        FUZZ_CHECK(cut.seriesOpen() == whole.seriesOpen());
    }
    return 0;
}
