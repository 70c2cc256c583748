/*
 * Hands the parent to the base clock, which starts with zero offset from local time.
 */
#include "KelvoAnalyst_ServerTimeSyncLogin.h"

KelvoAnalyst_ServerTimeSyncLogin::KelvoAnalyst_ServerTimeSyncLogin(QObject* parent)
    : KelvoAnalyst_ServerTimeSync(parent)
{
}
