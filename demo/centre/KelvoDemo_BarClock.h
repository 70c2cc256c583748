#pragma once

#include <QString>
#include <QtGlobal>

// Bar boundaries on the centre's clock: seconds since 1970 counted on that
// clock (eight hours ahead of UTC, or the local wall clock in HK-stock
// mode), so that whole days, weeks (from Sunday) and months fall on that
// clock's midnights. Periods
// are the market model's (BarPeriod); time-sharing gives the points of the
// current day, one a minute.
class KelvoDemo_BarClock
{
public:
    static constexpr qint64 kDaySecs = 86400;

    // The period a request names; -1 for an unknown name.
    static int periodOfName(const QString& name);
    // Start of the bar of `period` that holds `secs`; time-sharing points
    // start as minute bars do.
    static qint64 barStart(int period, qint64 secs);
    // Start of the bar before / after the one starting at `start`.
    static qint64 previousStart(int period, qint64 start);
    static qint64 nextStart(int period, qint64 start);
    // Midnight of the day that holds `secs`.
    static qint64 dayStart(qint64 secs);
};
