/*
 * Exports marked classes while the library itself is built, imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(KELVOMESSAGESYSTEM_LIBRARY)
#define MESSAGE_EXPORT Q_DECL_EXPORT
#else
#define MESSAGE_EXPORT Q_DECL_IMPORT
#endif
