/*
 * Defines the virtual destructor through which agents are deleted as base pointers.
 */
#include "KelvoAnalystLua_IndicantConfigAgent.h"

KelvoAnalystLua_IndicantConfigAgent::~KelvoAnalystLua_IndicantConfigAgent() = default;
