#pragma once

#include <QtGlobal>

// What the process takes from the heap (malloc and its kin, which operator
// new and Qt's containers use) while one count runs: the peak above what
// was taken at its start, and the number of blocks taken. Linking it
// replaces the process's malloc with one that counts, so only the programs
// that measure link it; under a sanitizer, which has its own malloc, it
// counts nothing and says so.
//
//   KelvoTest_HeapCount count;
//   ... the work measured ...
//   count.stop();
//   QVERIFY(count.peakBytes() <= bound);
class KelvoTest_HeapCount
{
public:
    // Whether counts count (not under a sanitizer).
    static bool isAvailable();

    // Starts counting; one count runs at a time.
    KelvoTest_HeapCount();
    ~KelvoTest_HeapCount();

    KelvoTest_HeapCount(const KelvoTest_HeapCount&) = delete;
    KelvoTest_HeapCount& operator=(const KelvoTest_HeapCount&) = delete;

    // Ends counting: the figures are those up to here.
    void stop();

    qint64 peakBytes() const { return m_peakBytes; }
    // What the count took and did not give back by its end, less what it
    // gave back of blocks taken before it.
    qint64 heldBytes() const { return m_heldBytes; }
    qint64 allocations() const { return m_allocations; }

private:
    bool m_running = true;
    qint64 m_peakBytes = 0;
    qint64 m_heldBytes = 0;
    qint64 m_allocations = 0;
};
