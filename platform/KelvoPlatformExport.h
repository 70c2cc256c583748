#pragma once

#include <QtGlobal>

// The platform layer is one shared library, so the process has one
// installed launcher and keyring whichever deliverable asks.
#if defined(KELVOPLATFORM_LIBRARY)
#define PLATFORM_EXPORT Q_DECL_EXPORT
#else
#define PLATFORM_EXPORT Q_DECL_IMPORT
#endif
