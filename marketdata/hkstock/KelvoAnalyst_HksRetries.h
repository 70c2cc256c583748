#pragma once

#include <QDateTime>
#include <QList>

struct tHKSMerpItem;

// When the HK-stock path asks again for what it could not have. A failure
// waits 1, 2, 4, 8, then 10 minutes (each failure of the same thing in a
// row twice as long); a retry asks only for the minute days missing, the
// latest first and a few at a time. A commodity whose walk through the
// earlier days failed several days in a row rests: its walk waits, and a
// retry of one day at a time tells when its server gives again. Times are
// retry clock milliseconds. GUI thread only.
class KelvoAnalyst_HksRetries
{
public:
    // The most days one retry asks for.
    static constexpr int kPassDays = 5;
    // Days of the walk failed in a row after which the commodity rests.
    static constexpr int kRestAfterDays = 5;

    // The wait after `failures` (1 or more) in a row.
    static qint64 backoff(int failures);

    // The answer to a minute request for `asked` days, of which `failed`
    // could not be had; `walk`: a step of the walk through the earlier
    // days, not a retry. A day that came leaves the missing days and ends
    // the rest; a failed one waits longer each time. When nothing came,
    // every missing day waits at least as long as those just asked.
    static void minutesAnswered(tHKSMerpItem& item, const QList<QDateTime>& asked, const QList<QDateTime>& failed,
                                bool walk, qint64 now);
    // Whether the item's walk waits for a missing day to come.
    static bool walkRests(const tHKSMerpItem& item);
    // The missing days a retry at `now` asks for, the latest first: at most
    // kPassDays, one while the walk rests; none before one is due.
    static QList<QDateTime> dueDays(const tHKSMerpItem& item, qint64 now);
    // When the next of the item's missing days is due; -1 without any.
    static qint64 nextDue(const tHKSMerpItem& item);
};
