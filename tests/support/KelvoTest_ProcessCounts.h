#pragma once

#include "KelvoTest_WaitFor.h"

#include <QString>

// What the process holds now, as the kernel counts it: its threads (the
// entries of /proc/self/task) and its open file descriptors (those of
// /proc/self/fd, the one that reads them left out).
class KelvoTest_ProcessCounts
{
public:
    KelvoTest_ProcessCounts();

    static int threads();
    static int fds();

    // Whether the process holds no more threads and descriptors than when
    // this was made.
    bool atRest() const;
    // Runs the calling thread's events until the process is at rest, then
    // handles once what was posted here by then (what the ended threads
    // posted before they went), and waits again if that started threads;
    // false when that did not come within timeoutMs. Events posted while
    // those are handled, and deferred deletions, are left for the caller.
    bool waitForRest(int timeoutMs = kKelvoTestPatienceMs) const;

    // The counts now against those when this was made, for a failure's
    // message.
    QString describe() const;

private:
    const int m_threads;
    const int m_fds;
};
