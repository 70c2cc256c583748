#pragma once

#include "KelvoPlatformExport.h"

// A core dump holds what the process held: remembered and typed passwords,
// login tokens. Unless the build is for debugging (CMake build type Debug),
// the process is made non-dumpable and its core size limit (the soft one;
// programs it starts may raise theirs again) is 0: the kernel writes no core
// file for it, nor does a crash handler that honours the limit, and other
// processes of the same user can neither attach to it nor read its memory.
namespace KelvoPlatform_CoreDumps {

// Whether this build lets the program leave core dumps.
PLATFORM_EXPORT bool allowed();

// Applies the build's choice to the process; first thing in main, before
// anything could crash or any secret is read.
PLATFORM_EXPORT void applyBuildChoice();

} // namespace KelvoPlatform_CoreDumps
