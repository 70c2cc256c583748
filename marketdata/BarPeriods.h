#pragma once

#include <QDateTime>
#include <QString>

class tMerp;

// The ten bar periods by the numbers the chart-data server, the market
// model and the scripts know them by; their request names are "M1", "M5",
// "M15", "M30", "H1", "H4", "D1", "W1", "MN" and "S1".
namespace BarPeriod {
enum : int {
    Minute = 0,
    FiveMinutes = 1,
    FifteenMinutes = 2,
    ThirtyMinutes = 3,
    Hour = 4,
    FourHours = 5,
    Day = 6,
    Week = 7,
    Month = 8,
    // Time-sharing: a point a minute, carrying the average price.
    TimeSharing = 9,
};
} // namespace BarPeriod

constexpr int kBarPeriodCount = BarPeriod::TimeSharing + 1;

// The period's name in chart-data requests; empty outside 0-9.
QString barPeriodName(int period);

// Start of the bar of `period` that holds `t`, in local time. Weeks start on
// Sunday. With `useTradingDay` the commodity's sessions move the day, week
// and month boundaries to its trading day (a night session belongs to the
// day it opens on). With F_USE_YITIAN_THRESHOLD intraday bars are labelled
// by the end of their interval. A null commodity gives `t`; a period outside
// 0-9 an invalid time.
QDateTime barStartTime(const tMerp* merp, const QDateTime& t, int period, bool useTradingDay);

// The same on the wall clock: `wall` and the starts are milliseconds since
// local 1970-01-01 00:00 (wallClockMSecs), and the starts are what
// wallClockMSecs gives of barStartTime's values wherever those are valid.
void barStartWalls(const tMerp& merp, qint64 wall, bool useTradingDay, qint64 (&starts)[kBarPeriodCount]);
// One period's start of barStartWalls; `wall` for a period outside 0-9.
qint64 barStartWall(const tMerp& merp, qint64 wall, int period, bool useTradingDay);
// The local time of a bar start of `period` (0-9) on the wall clock, the
// very value barStartTime gives for it; invalid where the clock skips it.
QDateTime barStartAt(int period, qint64 wall);
// Milliseconds since local 1970-01-01 00:00 on the wall clock of `t`'s local
// time: what its local date and time read, with no time-zone lookup for a
// local time.
qint64 wallClockMSecs(const QDateTime& t);

// Seconds from the bar that holds `b` to the one that holds `a`.
int barSpanSecs(const tMerp* merp, const QDateTime& a, const QDateTime& b, int period, bool useTradingDay);
