/*
 * Keeps no state: a time-out set here still reads back as 0.
 */
#include "KelvoPlatform_Desktop.h"

namespace KelvoPlatform_Desktop {

void setFullWindowDragging(bool) { }

quint32 foregroundLockTimeout()
{
    return 0;
}

void setForegroundLockTimeout(quint32) { }

} // namespace KelvoPlatform_Desktop
