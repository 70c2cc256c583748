#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>

#include <vector>

// Local date-times of instants, each the very value
// QDateTime::fromMSecsSinceEpoch(msecs) gives in local time, for the quote
// road, where Qt's conversion costs more than everything else a quote does:
// it asks the C library for the local time and then back for the instant.
// Here the C library's UTC offset is learnt for a minute at a time, a local
// date-time is built from the wall-clock time it gives (which asks the way
// back only), and the values made are kept in a table of a fixed number of
// entries, each instant in one entry: quotes of many commodities share their
// second, and the bars of one market their starts.
//
// The offset is asked for at both ends of the minute: when they differ the
// offset changes inside it, and it is kept for the one second asked about,
// so a change at any second in any zone is met; no zone changes its offset
// and back within one minute. A change of TZ is followed as Qt follows it.
// One cache serves one thread.
class LocalTimeCache
{
public:
    // Keeps the values of at most `kept` instants, a power of two.
    explicit LocalTimeCache(int kept = 1);

    QDateTime dateTime(qint64 msecs);
    // The wall-clock milliseconds since local 1970-01-01 00:00 at the
    // instant, from the same offsets, with no date-time made; false for an
    // instant outside those built here or one the C library cannot place.
    bool wallMSecs(qint64 msecs, qint64* wall);
    // The local date-time whose wall clock reads `wall` milliseconds since
    // local 1970-01-01 00:00, as QDateTime(date, time, Qt::LocalTime) makes
    // it (invalid where the clock skips it). These are kept apart from the
    // instants: a cache serves either.
    QDateTime atWall(qint64 wall);

    // The first and the last instant built here; Qt treats instants before
    // 1970 and after 2037 differently, and those go to Qt itself.
    static constexpr qint64 kFirstMSecs = 2 * 86400000LL;
    static constexpr qint64 kEndMSecs = 2145744000000LL;

private:
    bool sameZone();
    bool learnOffset(qint64 second);

    bool m_hasZone = false;
    QByteArray m_zone;
    // The seconds [m_from, m_until) share this offset and daylight flag.
    qint64 m_from = 0;
    qint64 m_until = 0;
    qint64 m_offsetMSecs = 0;
    bool m_daylight = false;

    struct Entry
    {
        qint64 key = -1;
        QDateTime value;
    };
    Entry& entryOf(qint64 msecs);
    void forgetAll();

    std::vector<Entry> m_entries;
    int m_shift;
};
