/*
 * Looks each pointer up afresh on every call and keeps no copy, so a null at either step comes
 * back as null.
 */
#include "MainWindowAccess.h"

#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_DataManagerUi.h"

namespace MainWindowAccess {

KelvoAnalyst_DataManagerUi* ui()
{
    const KelvoAnalyst_DataManager* manager = KelvoAnalyst_DataManager::instance();
    return manager ? manager->ui() : nullptr;
}

ITradeInf* tradePlugin()
{
    KelvoAnalyst_DataManagerUi* window = ui();
    return window ? window->tradeInterface() : nullptr;
}

} // namespace MainWindowAccess
