#pragma once

#include "ToviNetworkHelperExport.h"

#include <QtGlobal>

// Process-wide byte counters of every connection the library makes. Off until
// enableCalculater(); the sockets of the library report through count().
class TOVI_EXPORT Tovi_TcpSocket
{
public:
    enum Direction : bool { Sent = false, Received = true };

    static void enableCalculater();
    static bool isCalculaterEnabled();

    // Adds bytes moved in one direction; does nothing while counting is off.
    static void count(Direction direction, quint64 bytes);

    // rate: bytes in the last whole second; total: bytes since counting began.
    // direction false asks for the sent figures, true for the received ones.
    static void getSpeed(quint32* rate, quint64* total, bool direction);
};
