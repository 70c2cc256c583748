// The period names apart from the bar arithmetic: the demonstration centre
// reads requests by them without the market model.
#include "BarPeriods.h"

namespace {

const char* const kPeriodNames[kBarPeriodCount] = {"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN", "S1"};

} // namespace

QString barPeriodName(int period)
{
    if (period < 0 || period >= kBarPeriodCount)
        return QString();
    return QString::fromLatin1(kPeriodNames[period]);
}
