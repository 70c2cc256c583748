#pragma once

#include <QtGlobal>

// One weekly trading-hour record of the login result: up to four
// open/close pairs in minutes after midnight, on the weekdays of `weekdays`
// (bit k: weekday k, 1 Monday to 7 Sunday).
struct tLoginSessions
{
    static constexpr int kMaxPairs = 4;

    qint16 index = 0;
    quint8 weekdays = 0;
    quint8 count = 0;
    qint16 opens[kMaxPairs] = {0, 0, 0, 0};
    qint16 closes[kMaxPairs] = {0, 0, 0, 0};
};
