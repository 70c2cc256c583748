/*
 * Defines the logging categories, with QtWarningMsg as the lowest level each one lets through by
 * default.
 */
#include "KelvoLogging.h"

// A category needs both its definition here and its declaration in the header.
Q_LOGGING_CATEGORY(lcCommon, "kelvo.common", QtWarningMsg)
Q_LOGGING_CATEGORY(lcShell, "kelvo.shell", QtWarningMsg)
Q_LOGGING_CATEGORY(lcScript, "kelvo.script", QtWarningMsg)
Q_LOGGING_CATEGORY(lcChartTools, "kelvo.charttools", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMarketData, "kelvo.marketdata", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMainWindow, "kelvo.mainwindow", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTrade, "kelvo.trade", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMessage, "kelvo.message", QtWarningMsg)
