/*
 * Stands in for the main window's dispatcher: requests are recorded or counted in public fields,
 * and answers come from fields the test sets.
 */
#include "KelvoTest_DispatcherDouble.h"

void KelvoTest_DispatcherDouble::execFunc(int func, const QVariant& para)
{
    if (!busy)
        funcs.append({func, para});
}

bool KelvoTest_DispatcherDouble::isExecuting()
{
    return busy;
}

bool KelvoTest_DispatcherDouble::tradePanelVisible()
{
    return tradePanelShown;
}

void KelvoTest_DispatcherDouble::setTradePanelVisible(bool visible)
{
    tradePanelShown = visible;
}

tMerp* KelvoTest_DispatcherDouble::chooseMerp()
{
    // Counted even when the answer is null, so a test can still see the request.
    ++choosings;
    return chosen;
}

QWidget* KelvoTest_DispatcherDouble::currentPage()
{
    return page;
}

ITradeInf* KelvoTest_DispatcherDouble::tradeInterface()
{
    return trade;
}
