/*
 * Gives one mutex to each pair in use through a table with its own mutex. lock() counts itself as
 * a user before it waits, so unlock() deletes an entry only when nobody holds or awaits it. The
 * locks are not recursive: a thread must not take a pair twice.
 */
#include "KelvoAnalyst_HksFileLocks.h"

#include <QHash>
#include <QMutex>

namespace KelvoAnalyst_HksFileLocks {

namespace {

struct Entry
{
    int users = 0;
    QMutex mutex;
};

QMutex& tableMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<quint64, Entry*>& table()
{
    static QHash<quint64, Entry*> entries;
    return entries;
}

} // namespace

quint64 lock(int market, int mapID)
{
    // Market 5 and id 7 give 0x0000000500000007; the quint32 cast keeps a negative id out of the
    // market's half.
    const quint64 key = (quint64(quint32(market)) << 32) | quint32(mapID);
    Entry* entry = nullptr;
    {
        QMutexLocker locker(&tableMutex());
        Entry*& slot = table()[key];
        if (!slot)
            slot = new Entry;
        ++slot->users;
        entry = slot;
    }
    // Taken after the table is free again, so a wait blocks no other pair.
    entry->mutex.lock();
    return key;
}

void unlock(quint64 key)
{
    QMutexLocker locker(&tableMutex());
    Entry* entry = table().value(key);
    if (!entry)
        return;
    entry->mutex.unlock();
    if (--entry->users == 0) {
        table().remove(key);
        delete entry;
    }
}

} // namespace KelvoAnalyst_HksFileLocks
