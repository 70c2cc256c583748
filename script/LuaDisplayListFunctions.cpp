#include "LuaDisplayListFunctions.h"

#include "KelvoAnalystLua_DisplayList.h"

namespace LuaDisplayListFunctions {

namespace {

const char kDisplayListMeta[] = "displaylist.meta";

int create(lua_State* L)
{
    auto** slot = static_cast<KelvoAnalystLua_DisplayList**>(lua_newuserdata(L, sizeof(KelvoAnalystLua_DisplayList*)));
    *slot = nullptr;
    luaL_setmetatable(L, kDisplayListMeta);
    *slot = new KelvoAnalystLua_DisplayList;
    return 1;
}

int collect(lua_State* L)
{
    auto** slot = static_cast<KelvoAnalystLua_DisplayList**>(luaL_checkudata(L, 1, kDisplayListMeta));
    // A script may call "__gc" itself: the list is freed once.
    delete *slot;
    *slot = nullptr;
    return 0;
}

const luaL_Reg kFunctions[] = {
    {"new", create},
    {"__gc", collect},
    {nullptr, nullptr},
};

} // namespace

const luaL_Reg* functions()
{
    return kFunctions;
}

} // namespace LuaDisplayListFunctions
