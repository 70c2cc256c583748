/*
 * Gives lcForum its one definition; the header only declares it.
 */
#include "KelvoForumLogging.h"

Q_LOGGING_CATEGORY(lcForum, "kelvo.forum", QtWarningMsg)
