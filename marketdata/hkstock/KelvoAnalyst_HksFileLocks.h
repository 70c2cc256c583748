#pragma once

#include <QtGlobal>

// Process-wide locks of a commodity's chart-data files, keyed by (market
// number, commodity id): a download holds its commodity's lock for the
// whole download and a reader for the whole read, so a reader waits for
// that commodity's download. Entries live while someone holds or waits.
namespace KelvoAnalyst_HksFileLocks {

// Blocks until the caller holds the pair's lock; returns the key to unlock.
quint64 lock(int market, int mapID);
void unlock(quint64 key);

// Holds the lock for a scope.
class Holder
{
public:
    Holder(int market, int mapID)
        : m_key(lock(market, mapID))
    {
    }
    ~Holder() { unlock(m_key); }

private:
    Q_DISABLE_COPY(Holder)
    const quint64 m_key;
};

} // namespace KelvoAnalyst_HksFileLocks
