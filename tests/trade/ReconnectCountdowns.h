#pragma once

#include "KelvoTest_SignalWaiter.h"

#include <QList>

// The lengths of the reconnect countdowns recorded from a countdown signal,
// in order: each counts down a step at a time from its length, so a step
// that is not one less than the one before starts the next countdown.
inline QList<int> reconnectCountdownLengths(const KelvoTest_SignalWaiter& countdown)
{
    QList<int> lengths;
    int last = 0;
    for (int i = 0; i < countdown.count(); ++i) {
        const int step = countdown.at(i).value(0).toInt();
        if (step != last - 1)
            lengths << step;
        last = step;
    }
    return lengths;
}
