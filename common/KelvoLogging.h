#pragma once

#include <QLoggingCategory>

// One message category per folder, all quiet below warnings unless
// QT_LOGGING_RULES turns them on (for example "kelvo.marketdata.debug=true"
// or "kelvo.*.debug=true"). Debug lines are UTF-8 text and never carry a
// password, a password digest, a web token or a link's first message.
Q_DECLARE_LOGGING_CATEGORY(lcCommon)
Q_DECLARE_LOGGING_CATEGORY(lcShell)
Q_DECLARE_LOGGING_CATEGORY(lcScript)
Q_DECLARE_LOGGING_CATEGORY(lcChartTools)
Q_DECLARE_LOGGING_CATEGORY(lcMarketData)
Q_DECLARE_LOGGING_CATEGORY(lcMainWindow)
Q_DECLARE_LOGGING_CATEGORY(lcTrade)
Q_DECLARE_LOGGING_CATEGORY(lcMessage)
