#pragma once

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

    int threadsAtStart() const { return m_threads; }
    int fdsAtStart() const { return m_fds; }

private:
    const int m_threads;
    const int m_fds;
};
