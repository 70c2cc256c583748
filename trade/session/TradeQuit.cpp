/*
 * Keeps one replaceable quit function for the process, empty until set, and falls back to Qt's own
 * quit.
 */
#include "TradeQuit.h"

#include <QCoreApplication>

namespace {

std::function<void()>& replacement()
{
    static std::function<void()> quit;
    return quit;
}

} // namespace

void quitTradeHost()
{
    if (replacement())
        replacement()();
    else
        QCoreApplication::quit();
}

void setTradeHostQuit(const std::function<void()>& quit)
{
    replacement() = quit;
}
