#include "KelvoDemo_BarClock.h"

#include "BarPeriods.h"

#include <QDateTime>

namespace {

// Seconds per bar of the periods with a fixed length (0-6).
const qint64 kFixedSecs[] = {60, 300, 900, 1800, 3600, 4 * 3600, KelvoDemo_BarClock::kDaySecs};
constexpr int kWeekPeriod = 7;
constexpr int kMonthPeriod = 8;

qint64 floorTo(qint64 secs, qint64 step)
{
    const qint64 q = secs / step;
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
    if (period == kTimeSharing)
        return floorTo(secs, kFixedSecs[0]);
    if (period >= 0 && period < kWeekPeriod)
        return floorTo(secs, kFixedSecs[period]);
    if (period == kWeekPeriod) {
        // 1970-01-01 was a Thursday, four days after a Sunday.
        const qint64 day = floorTo(secs, kDaySecs) / kDaySecs;
        return (day - ((day + 4) % 7 + 7) % 7) * kDaySecs;
    }
    const QDate date = dateOf(secs);
    return secsOf(QDate(date.year(), date.month(), 1));
}

qint64 KelvoDemo_BarClock::previousStart(int period, qint64 start)
{
    if (period == kMonthPeriod)
        return secsOf(dateOf(start).addMonths(-1));
    if (period == kWeekPeriod)
        return start - 7 * kDaySecs;
    return start - kFixedSecs[period == kTimeSharing ? 0 : period];
}

qint64 KelvoDemo_BarClock::nextStart(int period, qint64 start)
{
    if (period == kMonthPeriod)
        return secsOf(dateOf(start).addMonths(1));
    if (period == kWeekPeriod)
        return start + 7 * kDaySecs;
    return start + kFixedSecs[period == kTimeSharing ? 0 : period];
}
