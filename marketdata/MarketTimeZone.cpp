#include "MarketTimeZone.h"

#include "KelvoPlatform_MachineZone.h"

#include <QByteArray>

#include <ctime>

void MarketTimeZone::apply()
{
    // The programs it starts for the user keep the machine's.
    if (qgetenv("TZ") != kZone)
        KelvoPlatform_MachineZone::remember();
    qputenv("TZ", QByteArray(kZone));
    // The C library reads a new TZ only when asked to.
    tzset();
}
