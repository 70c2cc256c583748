#pragma once

class KelvoAnalystLua_IndicantConfigDialog;

// Makes the setting dialog of one indicator kind for the parameter store,
// which owns its agents.
class KelvoAnalystLua_IndicantConfigAgent
{
public:
    virtual ~KelvoAnalystLua_IndicantConfigAgent();

    // A new dialog without parent; the caller deletes it.
    virtual KelvoAnalystLua_IndicantConfigDialog* create() = 0;
};
