/*
 * Implements the plug-in's root object, whose one working answer is the test-user match of the
 * last server choice.
 */
#include "KelvoTradeSystem.h"

#include "CTradeConfig.h"

KelvoTradeSystem::KelvoTradeSystem(QObject* parent)
    : ITradeInf(parent)
{
}

void KelvoTradeSystem::sendCommand(int, QVariant) { }

QWidget* KelvoTradeSystem::widgetFor(QWidget*, int)
{
    return nullptr;
}

bool KelvoTradeSystem::isTestUser()
{
    return CTradeConfig::isTestUser();
}
