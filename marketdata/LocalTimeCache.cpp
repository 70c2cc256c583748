#include "LocalTimeCache.h"

#include <cstdlib>
#include <ctime>

namespace {

constexpr qint64 kMsPerSecond = 1000;
constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kJulianDayOf1970 = 2440588;
constexpr qint64 kSecondsKnownAtOnce = 60;

bool localTime(qint64 second, tm* local)
{
    const time_t t = time_t(second);
    return localtime_r(&t, local) && local->tm_isdst >= 0;
}

// The local date-time whose wall clock reads `wall` milliseconds since local
// 1970-01-01 00:00; days are counted down for a wall before it.
QDateTime localAtWall(qint64 wall)
{
    const qint64 day = wall >= 0 ? wall / kMsPerDay : -((-wall + kMsPerDay - 1) / kMsPerDay);
    return QDateTime(QDate::fromJulianDay(day + kJulianDayOf1970),
                     QTime::fromMSecsSinceStartOfDay(int(wall - day * kMsPerDay)), Qt::LocalTime);
}

} // namespace

LocalTimeCache::LocalTimeCache(int kept)
    : m_entries(size_t(qMax(kept, 1)))
    , m_shift(64)
{
    Q_ASSERT((kept & (kept - 1)) == 0);
    for (int size = 1; size < int(m_entries.size()); size *= 2)
        --m_shift;
}

LocalTimeCache::Entry& LocalTimeCache::entryOf(qint64 msecs)
{
    // The top bits of a multiplicative hash: instants a minute or a day
    // apart spread over the table.
    if (m_shift == 64)
        return m_entries.front();
    return m_entries[size_t((quint64(msecs) * 0x9E3779B97F4A7C15ull) >> m_shift)];
}

void LocalTimeCache::forgetAll()
{
    m_from = m_until = -1;
    for (Entry& entry : m_entries)
        entry.key = -1;
}

QDateTime LocalTimeCache::dateTime(qint64 msecs)
{
    if (msecs < kFirstMSecs || msecs >= kEndMSecs)
        return QDateTime::fromMSecsSinceEpoch(msecs);
    if (!sameZone())
        forgetAll();
    Entry& entry = entryOf(msecs);
    if (entry.key == msecs)
        return entry.value;
    const qint64 second = msecs / kMsPerSecond;
    if ((second < m_from || second >= m_until) && !learnOffset(second))
        return QDateTime::fromMSecsSinceEpoch(msecs);

    const QDateTime local = localAtWall(msecs + m_offsetMSecs);
    // A wall-clock time that comes twice may have been taken for the other
    // one; Qt's own conversion knows which from the daylight flag.
    if (local.isDaylightTime() != m_daylight)
        return QDateTime::fromMSecsSinceEpoch(msecs);
    entry.key = msecs;
    entry.value = local;
    return local;
}

bool LocalTimeCache::wallMSecs(qint64 msecs, qint64* wall)
{
    if (msecs < kFirstMSecs || msecs >= kEndMSecs)
        return false;
    if (!sameZone())
        forgetAll();
    const qint64 second = msecs / kMsPerSecond;
    if ((second < m_from || second >= m_until) && !learnOffset(second))
        return false;
    *wall = msecs + m_offsetMSecs;
    return true;
}

QDateTime LocalTimeCache::atWall(qint64 wall)
{
    if (!sameZone())
        forgetAll();
    Entry& entry = entryOf(wall);
    if (entry.key != wall || entry.key == -1) {
        entry.value = localAtWall(wall);
        entry.key = wall;
    }
    return entry.value;
}

bool LocalTimeCache::sameZone()
{
    const char* zone = std::getenv("TZ");
    if (zone ? m_hasZone && m_zone == zone : !m_hasZone)
        return true;
    // The C library reads a new TZ only when asked to.
    tzset();
    m_hasZone = zone != nullptr;
    m_zone = zone;
    return false;
}

bool LocalTimeCache::learnOffset(qint64 second)
{
    tm first;
    tm last;
    if (!localTime(second, &first) || !localTime(second + kSecondsKnownAtOnce - 1, &last))
        return false;
    const bool oneOffset = first.tm_gmtoff == last.tm_gmtoff && first.tm_isdst == last.tm_isdst;
    m_from = second;
    m_until = second + (oneOffset ? kSecondsKnownAtOnce : 1);
    m_offsetMSecs = qint64(first.tm_gmtoff) * kMsPerSecond;
    m_daylight = first.tm_isdst > 0;
    return true;
}
