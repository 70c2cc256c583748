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
// barStartTime of each of the ten periods, at once.
void barStartTimes(const tMerp* merp, const QDateTime& t, bool useTradingDay, QDateTime (&starts)[kBarPeriodCount]);

// Seconds from the bar that holds `b` to the one that holds `a`.
int barSpanSecs(const tMerp* merp, const QDateTime& a, const QDateTime& b, int period, bool useTradingDay);
