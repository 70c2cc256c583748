#pragma once

#include <QLoggingCategory>

// The forum library's debug lines ("kelvo.forum"), quiet below warnings
// unless QT_LOGGING_RULES turns them on. They never carry the login query.
Q_DECLARE_LOGGING_CATEGORY(lcForum)
