/*
 * Passes a message box request on to the root object, looked up afresh at each call.
 */
#include "TradeMessage.h"

#include "KelvoTradeSystem.h"

bool showTradeMessage(const QString& text, bool question)
{
    KelvoTradeSystem* root = KelvoTradeSystem::instance();
    return root ? root->showMessage(text, question) : true;
}
