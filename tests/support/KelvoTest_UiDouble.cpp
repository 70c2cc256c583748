/*
 * Stands in for the data manager's windows without opening any: requests land in lists and
 * counters, and questions are answered from fields the test sets.
 */
#include "KelvoTest_UiDouble.h"

#include "KelvoAnalystLua_GraphWidget.h"

#include <QStackedWidget>

void KelvoTest_UiDouble::attachLink(const QString& indicator, const QString& caption, QObject* link)
{
    attached.append({indicator, caption, link});
}

ITradeInf* KelvoTest_UiDouble::tradeInterface()
{
    return trade;
}

void KelvoTest_UiDouble::initAfterLogin()
{
    ++initialised;
}

void KelvoTest_UiDouble::runLoginDialog(int autoLogin, const QString& message, LoginPage page)
{
    dialogs.append({autoLogin, message, page});
    dialogOpen = true;
    // Runs while dialogOpen is still true, so code called from here sees an open login dialog.
    if (duringDialog)
        duringDialog();
    dialogOpen = false;
}

bool KelvoTest_UiDouble::isLoginDialogOpen()
{
    return dialogOpen;
}

void KelvoTest_UiDouble::closeUpdateDialog()
{
    ++updateDialogsClosed;
}

void KelvoTest_UiDouble::refreshQuoteMarkets()
{
    ++marketRefreshes;
}

void KelvoTest_UiDouble::exitApplication()
{
    ++exits;
}

QSet<int> KelvoTest_UiDouble::visibleChartMerps()
{
    return chartsOnScreen ? KelvoAnalystLua_GraphWidget::merpsOnScreen() : charts;
}

bool KelvoTest_UiDouble::isQuotePageShown()
{
    // quotePage turns null once its widget is deleted; then, or when its parent is no
    // QStackedWidget, quotePageShown decides.
    const auto* stack = quotePage ? qobject_cast<QStackedWidget*>(quotePage->parentWidget()) : nullptr;
    return stack ? stack->currentWidget() == quotePage : quotePageShown;
}
