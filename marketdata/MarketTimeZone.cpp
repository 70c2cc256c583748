#include "MarketTimeZone.h"

#include <QByteArray>

#include <ctime>

void MarketTimeZone::apply()
{
    qputenv("TZ", QByteArray(kZone));
    // The C library reads a new TZ only when asked to.
    tzset();
}
