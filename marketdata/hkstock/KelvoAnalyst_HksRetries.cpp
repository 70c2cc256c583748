/*
 * Books the outcome of minute requests on the commodity's record and reads retry times back from
 * it. minutesAnswered updates minuteMissing and minuteFailedRun, and dueDays, nextDue and
 * walkRests only read them. The caller passes the time in, and nothing is kept here between calls.
 */
#include "KelvoAnalyst_HksRetries.h"

#include "tHKSMerpItem.h"

#include <algorithm>

namespace {

constexpr qint64 kFirstWaitMs = 60 * 1000;
constexpr qint64 kLongestWaitMs = 10 * 60 * 1000;

} // namespace

qint64 KelvoAnalyst_HksRetries::backoff(int failures)
{
    qint64 wait = kFirstWaitMs;
    // Doubling stops once the cap is reached, so a long run of failures cannot overflow: 4
    // failures give 480000 ms, 5 reach 960000 and are cut to 600000.
    for (int i = 1; i < failures && wait < kLongestWaitMs; ++i)
        wait *= 2;
    return std::min(wait, kLongestWaitMs);
}

void KelvoAnalyst_HksRetries::minutesAnswered(tHKSMerpItem& item, const QList<QDateTime>& asked,
                                             const QList<QDateTime>& failed, bool walk, qint64 now)
{
    bool came = false;
    for (const QDateTime& day : asked) {
        if (failed.contains(day))
            continue;
        came = true;
        item.minuteMissing.erase(std::remove_if(item.minuteMissing.begin(), item.minuteMissing.end(),
                                                [&day](const tHKSMerpItem::MissingDay& m) { return m.day == day; }),
                                 item.minuteMissing.end());
    }
    qint64 latestDue = 0;
    for (const QDateTime& day : failed) {
        auto it = std::find_if(item.minuteMissing.begin(), item.minuteMissing.end(),
                               [&day](const tHKSMerpItem::MissingDay& m) { return m.day == day; });
        tHKSMerpItem::MissingDay* missing = nullptr;
        if (it != item.minuteMissing.end()) {
            missing = &*it;
        } else {
            // The append may move the list's storage, so the pointer is taken only afterwards.
            // Starting from 0 failures, the increment below gives a new day the one-minute wait.
            item.minuteMissing.append({day, 0, 0});
            missing = &item.minuteMissing.last();
        }
        ++missing->failures;
        missing->due = now + backoff(missing->failures);
        // When nothing came, this becomes the floor for the whole list: with failures of 1 and 3,
        // both days wait the 240000 ms of the second.
        latestDue = std::max(latestDue, missing->due);
    }
    // One day that came ends the run, even if others of the same request failed.
    if (came) {
        item.minuteFailedRun = 0;
    } else if (!failed.isEmpty()) {
        // The server gave nothing: the other missing days wait as well.
        for (tHKSMerpItem::MissingDay& missing : item.minuteMissing)
            missing.due = std::max(missing.due, latestDue);
        if (walk)
            item.minuteFailedRun += failed.size();
    }
    // New days were appended at the end; dueDays stops at its limit and so needs the latest first.
    std::sort(item.minuteMissing.begin(), item.minuteMissing.end(),
              [](const tHKSMerpItem::MissingDay& a, const tHKSMerpItem::MissingDay& b) { return b.day < a.day; });
}

bool KelvoAnalyst_HksRetries::walkRests(const tHKSMerpItem& item)
{
    return item.minuteFailedRun >= kRestAfterDays;
}

QList<QDateTime> KelvoAnalyst_HksRetries::dueDays(const tHKSMerpItem& item, qint64 now)
{
    const int most = walkRests(item) ? 1 : kPassDays;
    QList<QDateTime> days;
    for (const tHKSMerpItem::MissingDay& missing : item.minuteMissing) {
        if (days.size() == most)
            break;
        if (missing.due <= now)
            days.append(missing.day);
    }
    return days;
}

qint64 KelvoAnalyst_HksRetries::nextDue(const tHKSMerpItem& item)
{
    qint64 next = -1;
    for (const tHKSMerpItem::MissingDay& missing : item.minuteMissing) {
        if (next < 0 || missing.due < next)
            next = missing.due;
    }
    return next;
}
