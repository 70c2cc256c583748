/*
 * Adds no state to the base clock, whose mutex guards both stored times.
 */
#include "KelvoAnalyst_ServerTimeSyncPrice.h"

KelvoAnalyst_ServerTimeSyncPrice::KelvoAnalyst_ServerTimeSyncPrice(QObject* parent)
    : KelvoAnalyst_ServerTimeSync(parent)
{
}
