#include "BarPeriods.h"

#include "KelvoAnalyst_ConfigHelper.h"
#include "LocalTimeCache.h"
#include "tMerp.h"

namespace {

constexpr qint64 kMsPerSecond = 1000;
constexpr qint64 kMsPerMinute = 60 * kMsPerSecond;
constexpr qint64 kMinutesPerDay = 1440;
constexpr qint64 kMinutesPerWeek = 7 * kMinutesPerDay;
constexpr qint64 kMsPerDay = kMinutesPerDay * kMsPerMinute;
constexpr qint64 kLastMinuteOfDay = kMinutesPerDay - 1;
constexpr qint64 kJulianDayOf1970 = 2440588;
// Weeks are counted from Sunday 1970-01-04, three days after 1970-01-01.
constexpr qint64 kFirstWeekStartMinutes = 3 * kMinutesPerDay;

// Minutes per bar of the intraday periods, Minute to FourHours
// (time-sharing goes like Minute).
const qint64 kIntradayMinutes[] = {1, 5, 15, 30, 60, 240};

// Division rounding toward minus infinity, so times before 1970 fall into
// the bar that holds them too.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 quotient = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

qint64 wallMSecs(const QDate& date, const QTime& time)
{
    return (date.toJulianDay() - kJulianDayOf1970) * kMsPerDay + time.msecsSinceStartOfDay();
}

// The local time at a wall-clock instant. Building a local QDateTime asks
// the time-zone database, which costs more than all the arithmetic here, and
// bar starts repeat from quote to quote, from commodity to commodity and
// from one load of a history to the next: they are kept.
constexpr int kBarStartsKept = 4096;

QDateTime localDateTime(qint64 wall)
{
    thread_local LocalTimeCache cache(kBarStartsKept);
    return cache.atWall(wall);
}

// Monday 1 to Sunday 7 of a day counted from 1970-01-01, a Thursday.
int weekdayOf(qint64 day)
{
    return int(day - floorDiv(day + 3, 7) * 7 + 3) + 1;
}

// A weekday's session list; an empty one counts as none.
const QList<int>* sessionsOf(const tMerp& merp, int weekday)
{
    const auto it = merp.sessions.constFind(weekday);
    return it == merp.sessions.constEnd() || it->isEmpty() ? nullptr : &it.value();
}

// Minutes after midnight at which the trading day of `day` begins: the
// day's first opening, or, on a day without sessions, the end of the
// previous day's trading when that ran past midnight. 0 when neither.
qint64 tradingDayOffset(const tMerp& merp, qint64 day)
{
    const int weekday = weekdayOf(day);
    if (const QList<int>* today = sessionsOf(merp, weekday))
        return today->first() < 0 ? 0 : today->first();
    if (const QList<int>* yesterday = sessionsOf(merp, weekday == 1 ? 7 : weekday - 1)) {
        const qint64 end = qint64(yesterday->first()) + yesterday->last();
        if (end > kLastMinuteOfDay)
            return end - kLastMinuteOfDay;
    }
    return 0;
}

// The first day of the month of a day counted from 1970-01-01, by the
// civil calendar's arithmetic (months from March, so February ends a year).
qint64 firstOfMonth(qint64 day)
{
    constexpr qint64 kDaysPerEra = 146097;
    const qint64 fromEra0 = day + 719468;
    const qint64 era = floorDiv(fromEra0, kDaysPerEra);
    const qint64 dayOfEra = fromEra0 - era * kDaysPerEra;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 month = (5 * dayOfYear + 2) / 153;
    return day - (dayOfYear - (153 * month + 2) / 5);
}

bool labelByIntervalEnd()
{
    return KelvoAnalyst_ConfigHelper::flagSet(F_USE_YITIAN_THRESHOLD);
}

// What the bar starts of one time share: its wall-clock time, the
// labelling, and the trading day's offset when a period needs it, looked up
// once for all periods.
class BarClock
{
public:
    BarClock(const tMerp& merp, qint64 wall, bool useTradingDay)
        : m_merp(merp)
        , m_useTradingDay(useTradingDay)
        , m_byIntervalEnd(labelByIntervalEnd())
        , m_wall(wall)
        , m_minutes(floorDiv(m_wall, kMsPerMinute))
    {
    }

    // Wall-clock start of the bar of `period` (0-9).
    qint64 startOf(int period)
    {
        if (period >= BarPeriod::Day && period <= BarPeriod::Month) {
            const qint64 shifted = m_minutes - dayOffset();
            if (period == BarPeriod::Day)
                return floorDiv(shifted, kMinutesPerDay) * kMsPerDay;
            if (period == BarPeriod::Week)
                return (kFirstWeekStartMinutes
                        + floorDiv(shifted - kFirstWeekStartMinutes, kMinutesPerWeek) * kMinutesPerWeek)
                    * kMsPerMinute;
            return firstOfMonth(floorDiv(shifted, kMinutesPerDay)) * kMsPerDay;
        }
        const qint64 barMinutes = kIntradayMinutes[period == BarPeriod::TimeSharing ? BarPeriod::Minute : period];
        if (m_byIntervalEnd) {
            // Rounded up: a time exactly on a boundary stays there.
            const qint64 barSecs = barMinutes * 60;
            return -floorDiv(-floorDiv(m_wall, kMsPerSecond), barSecs) * barSecs * kMsPerSecond;
        }
        return floorDiv(m_minutes, barMinutes) * barMinutes * kMsPerMinute;
    }

    // Minutes after midnight at which the trading day begins.
    qint64 dayOffset()
    {
        if (!m_dayOffsetKnown) {
            m_dayOffset = m_useTradingDay ? tradingDayOffset(m_merp, floorDiv(m_minutes, kMinutesPerDay)) : 0;
            m_dayOffsetKnown = true;
        }
        return m_dayOffset;
    }

private:
    const tMerp& m_merp;
    const bool m_useTradingDay;
    const bool m_byIntervalEnd;
    const qint64 m_wall;
    const qint64 m_minutes;
    bool m_dayOffsetKnown = false;
    qint64 m_dayOffset = 0;
};

} // namespace

QDateTime barStartTime(const tMerp* merp, const QDateTime& t, int period, bool useTradingDay)
{
    if (!merp)
        return t;
    if (period < 0 || period >= kBarPeriodCount || !t.isValid())
        return QDateTime();
    return localDateTime(BarClock(*merp, wallClockMSecs(t), useTradingDay).startOf(period));
}

void barStartWalls(const tMerp& merp, qint64 wall, bool useTradingDay, qint64 (&starts)[kBarPeriodCount])
{
    BarClock clock(merp, wall, useTradingDay);
    for (int period = 0; period < BarPeriod::TimeSharing; ++period)
        starts[period] = clock.startOf(period);
    starts[BarPeriod::TimeSharing] = starts[BarPeriod::Minute];
}

qint64 barStartWall(const tMerp& merp, qint64 wall, int period, bool useTradingDay)
{
    if (period < 0 || period >= kBarPeriodCount)
        return wall;
    return BarClock(merp, wall, useTradingDay).startOf(period == BarPeriod::TimeSharing ? BarPeriod::Minute : period);
}

QDateTime barStartAt(int period, qint64 wall)
{
    if (period < 0 || period >= kBarPeriodCount)
        return QDateTime();
    return localDateTime(wall);
}

qint64 wallClockMSecs(const QDateTime& t)
{
    // A local QDateTime holds its wall-clock date and time already.
    if (t.timeSpec() == Qt::LocalTime)
        return wallMSecs(t.date(), t.time());
    const QDateTime local = t.toLocalTime();
    return wallMSecs(local.date(), local.time());
}

int barSpanSecs(const tMerp* merp, const QDateTime& a, const QDateTime& b, int period, bool useTradingDay)
{
    const QDateTime startA = barStartTime(merp, a, period, useTradingDay);
    const QDateTime startB = barStartTime(merp, b, period, useTradingDay);
    if (!startA.isValid() || !startB.isValid())
        return 0;
    return int(startA.toSecsSinceEpoch() - startB.toSecsSinceEpoch());
}
