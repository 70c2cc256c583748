#pragma once

#include <QtGlobal>

// The time a virtual machine's host kept a thread's processor while the
// thread was on it. The kernel counts such time (steal) as neither the
// thread's running nor its standing ready, so the thread's clocks alone
// read it as a wait off the processor. Within one turn of the thread on a
// processor, though, all of the clock that the thread's own running did
// not take is the host's: while the thread is sampled, a timer on its CPU
// time samples it at each scheduler tick in which it ran, and the thread
// samples itself wherever it measures, so only what the host took from a
// turn between two samples counts (never a wait, sleep or stop, which each
// end a turn). While the thread is sampled, the timer's signal may end a
// sleep or poll of the thread early with EINTR, as any handler does.
//
//   KelvoTest_StolenTime::begin();   // in the thread measured
//   const qint64 before = KelvoTest_StolenTime::now();
//   ... the thread acts ...
//   const qint64 stolen = KelvoTest_StolenTime::now() - before;
//   KelvoTest_StolenTime::end();
class KelvoTest_StolenTime
{
public:
    // Starts and ends sampling the calling thread; between them, only that
    // thread calls now().
    static void begin();
    static void end();

    // The time stolen from the thread's turns so far, in ns, sampling it
    // now. A thread about to wait for events says `pausing`: the span from
    // this sample to its next own one is left out, whatever the wait.
    static qint64 now(bool pausing = false);

    // The number of turns the calling thread has had on a processor: the
    // scheduler's, unless a test stands there as the machine.
    static qint64 (*s_turnsBeneath)();

private:
    // The thread's clocks, in ns, and its turns, read at one moment.
    struct Sample
    {
        qint64 wall = 0;
        qint64 run = 0;
        qint64 turns = -1;
    };

    static Sample sample();
    static qint64 schedulerTurns();
    static void note(bool pausing);
    static void onTick(int signal);
};
