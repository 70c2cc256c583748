/*
 * Marks symbols as exported while the library builds, imported for its users.
 */
#pragma once

#include <QtGlobal>

#if defined(KELVOMESSAGEFORUM_LIBRARY)
#define FORUM_EXPORT Q_DECL_EXPORT
#else
#define FORUM_EXPORT Q_DECL_IMPORT
#endif
