#pragma once

class ITradeInf;
class KelvoAnalyst_DataManagerUi;

// How the script bindings reach the main window: through the data manager's
// window side. Both are null while there is no main window.
namespace MainWindowAccess {

KelvoAnalyst_DataManagerUi* ui();
// The loaded trading plug-in; null when none is loaded.
ITradeInf* tradePlugin();

} // namespace MainWindowAccess
