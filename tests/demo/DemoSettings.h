#pragma once

#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoDemo_Settings.h"

// The centre's settings of the build's configuration (read before a test
// makes its own), every server on a free loopback port, quotes every
// quoteIntervalMs and no messages published by the centre itself.
inline KelvoDemo_Settings demoSettingsOnFreePorts(int quoteIntervalMs)
{
    KelvoDemo_Settings settings;
    {
        KelvoAnalyst_ConfigHelper config(QStringLiteral(KELVO_CONFIGS_XML));
        settings = KelvoDemo_Settings::fromConfig(config);
    }
    settings.takeFreePorts();
    settings.quoteIntervalMs = quoteIntervalMs;
    settings.messageIntervalMs = 0;
    return settings;
}
