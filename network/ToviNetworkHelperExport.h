/*
 * Exports marked classes when building the library, imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(TOVINETWORKHELPER_LIBRARY)
#define TOVI_EXPORT Q_DECL_EXPORT
#else
#define TOVI_EXPORT Q_DECL_IMPORT
#endif
