/*
 * Publishes the pool functions to Lua in one table and leaves the stack balanced.
 */
#include "KelvoAnalystLua_AagdModule.h"

#include "LuaAagdFunctions.h"

KelvoAnalystLua_AagdModule::KelvoAnalystLua_AagdModule(lua_State* L)
{
    luaL_newmetatable(L, LuaAagdFunctions::kMetatable);
    luaL_setfuncs(L, LuaAagdFunctions::functions(), 0);
    lua_setglobal(L, LuaAagdFunctions::kMetatable);
}
