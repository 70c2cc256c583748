/*
 * Keeps the published dispatcher in one file-local pointer that it does not own; publishing null
 * withdraws it.
 */
#include "KelvoAnalyst_DispatcherUi.h"

namespace {

KelvoAnalyst_DispatcherUi* g_current = nullptr;

} // namespace

KelvoAnalyst_DispatcherUi* KelvoAnalyst_DispatcherUi::current()
{
    return g_current;
}

void KelvoAnalyst_DispatcherUi::setCurrent(KelvoAnalyst_DispatcherUi* ui)
{
    g_current = ui;
}

ITradeInf* KelvoAnalyst_DispatcherUi::currentTrade()
{
    return g_current ? g_current->tradeInterface() : nullptr;
}
