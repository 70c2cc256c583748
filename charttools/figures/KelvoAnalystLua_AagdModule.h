#pragma once

#include "Singleton.h"

#include <lua.hpp>

// Gives the chart scripts their drawing tools: the script host makes it
// right after the binding types, which registers "aagd.meta" (the pool
// functions, LuaAagdFunctions) in the registry and as a global of that name.
class KelvoAnalystLua_AagdModule : public Singleton<KelvoAnalystLua_AagdModule>
{
public:
    explicit KelvoAnalystLua_AagdModule(lua_State* L);
};
