#pragma once

#include "KelvoPlatformExport.h"

#include <QProcessEnvironment>

// The machine's own time zone, kept for the programs the process starts
// when the process itself runs in another one: a browser or file manager
// started from here shows the user's times, not the process's.
namespace KelvoPlatform_MachineZone {

// Keeps the TZ the process has now (or its absence). Call before the
// process changes its own.
PLATFORM_EXPORT void remember();

// The process's environment with the remembered TZ put back.
PLATFORM_EXPORT QProcessEnvironment forChildren();

} // namespace KelvoPlatform_MachineZone
