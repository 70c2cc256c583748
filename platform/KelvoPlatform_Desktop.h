#pragma once

#include "KelvoPlatformExport.h"

#include <QtGlobal>

// Desktop-wide settings the program changes at start. On Linux the window
// manager owns them, so these calls do nothing (and the time-out reads as 0);
// they keep the start-up order readable and are the one place to change if a
// desktop offers them.
namespace KelvoPlatform_Desktop {

// Full-window dragging on or off for the session.
PLATFORM_EXPORT void setFullWindowDragging(bool on);

// The time in milliseconds during which the desktop keeps other programs
// from taking the foreground.
PLATFORM_EXPORT quint32 foregroundLockTimeout();
PLATFORM_EXPORT void setForegroundLockTimeout(quint32 milliseconds);

} // namespace KelvoPlatform_Desktop
