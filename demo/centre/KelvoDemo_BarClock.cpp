/*
 * Computes where chart bars begin by rounding seconds down: fixed-length periods by division,
 * weeks by counting back to Sunday, months through QDate. barStart finds the bar that holds a
 * moment, and previousStart and nextStart step on from such a start. Dates are read as UTC because
 * the seconds are already shifted to the centre's clock; a local zone would shift them twice.
 */
#include "KelvoDemo_BarClock.h"

#include "BarPeriods.h"

#include <QDateTime>

namespace {

// Seconds per bar of the periods with a fixed length, Minute to Day.
const qint64 kFixedSecs[] = {60, 300, 900, 1800, 3600, 4 * 3600, KelvoDemo_BarClock::kDaySecs};

qint64 floorTo(qint64 secs, qint64 step)
{
    const qint64 q = secs / step;
    // Division truncates towards zero, so a negative remainder needs one more step down: -1 with
    // step 60 gives q 0 and then -60, not 0.
    return (secs % step < 0 ? q - 1 : q) * step;
}

QDate dateOf(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).date();
}

qint64 secsOf(const QDate& date)
{
    return QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

} // namespace

int KelvoDemo_BarClock::periodOfName(const QString& name)
{
    for (int period = 0; period < kBarPeriodCount; ++period) {
        if (barPeriodName(period) == name)
            return period;
    }
    return -1;
}

qint64 KelvoDemo_BarClock::dayStart(qint64 secs)
{
    return floorTo(secs, kDaySecs);
}

qint64 KelvoDemo_BarClock::barStart(int period, qint64 secs)
{
    if (period == BarPeriod::TimeSharing)
        return floorTo(secs, kFixedSecs[BarPeriod::Minute]);
    if (period >= 0 && period < BarPeriod::Week)
        return floorTo(secs, kFixedSecs[period]);
    if (period == BarPeriod::Week) {
        // 1970-01-01 was a Thursday, four days after a Sunday.
        const qint64 day = floorTo(secs, kDaySecs) / kDaySecs;
        // Day 0, a Thursday, has the offset 4, so its week starts on day -4. Adding 7 before the
        // second remainder keeps the offset within 0 to 6 for days before 1970.
        return (day - ((day + 4) % 7 + 7) % 7) * kDaySecs;
    }
    const QDate date = dateOf(secs);
    return secsOf(QDate(date.year(), date.month(), 1));
}

qint64 KelvoDemo_BarClock::previousStart(int period, qint64 start)
{
    if (period == BarPeriod::Month)
        return secsOf(dateOf(start).addMonths(-1));
    if (period == BarPeriod::Week)
        return start - 7 * kDaySecs;
    return start - kFixedSecs[period == BarPeriod::TimeSharing ? BarPeriod::Minute : period];
}

qint64 KelvoDemo_BarClock::nextStart(int period, qint64 start)
{
    if (period == BarPeriod::Month)
        return secsOf(dateOf(start).addMonths(1));
    if (period == BarPeriod::Week)
        return start + 7 * kDaySecs;
    return start + kFixedSecs[period == BarPeriod::TimeSharing ? BarPeriod::Minute : period];
}
