#pragma once

#include <QDateTime>
#include <QString>

class tMerp;

// The ten bar periods, by number: 0 "M1", 1 "M5", 2 "M15", 3 "M30", 4 "H1",
// 5 "H4", 6 "D1", 7 "W1", 8 "MN", 9 "S1" (time-sharing, a point a minute).
constexpr int kBarPeriodCount = 10;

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
