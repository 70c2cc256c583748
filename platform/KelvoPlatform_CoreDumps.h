#pragma once

#include "KelvoPlatformExport.h"

// A core dump holds what the process held: remembered and typed passwords,
// login tokens. Unless the build is for debugging (CMake build type Debug),
// the process is made non-dumpable: the kernel writes no core file for it,
// and other processes of the same user can neither attach to it nor read
// its memory.
namespace KelvoPlatform_CoreDumps {

// Whether this build lets the program leave core dumps.
PLATFORM_EXPORT bool allowed();

// Applies the build's choice to the process; once at start, before any
// secret is read.
PLATFORM_EXPORT void applyBuildChoice();

} // namespace KelvoPlatform_CoreDumps
