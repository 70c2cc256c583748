/*
 * Appends each command with its parameters to a list; the queries return fixed values.
 */
#include "KelvoTest_TradeDouble.h"

void KelvoTest_TradeDouble::sendCommand(int cmd, QVariant paras)
{
    commands.append({cmd, paras});
}

QWidget* KelvoTest_TradeDouble::widgetFor(QWidget*, int)
{
    return nullptr;
}

bool KelvoTest_TradeDouble::isTestUser()
{
    return false;
}
