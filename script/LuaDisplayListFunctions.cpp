/*
 * Lets scripts create native display lists, each owned by a Lua userdata that holds one pointer.
 * Lua's collector frees the list through "__gc", and native code borrows it through
 * checkDisplayList.
 */
#include "LuaDisplayListFunctions.h"

#include "KelvoAnalystLua_DisplayList.h"

namespace LuaDisplayListFunctions {

namespace {

KelvoAnalystLua_DisplayList** checkSlot(lua_State* L, int arg)
{
    return static_cast<KelvoAnalystLua_DisplayList**>(luaL_checkudata(L, arg, kMetatable));
}

int create(lua_State* L)
{
    auto** slot = static_cast<KelvoAnalystLua_DisplayList**>(lua_newuserdata(L, sizeof(KelvoAnalystLua_DisplayList*)));
    *slot = nullptr;
    // The slot is already null, so "__gc" has nothing to delete if creating the list fails.
    luaL_setmetatable(L, kMetatable);
    *slot = new KelvoAnalystLua_DisplayList;
    return 1;
}

int collect(lua_State* L)
{
    KelvoAnalystLua_DisplayList** slot = checkSlot(L, 1);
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

KelvoAnalystLua_DisplayList* checkDisplayList(lua_State* L, int arg)
{
    // Null once "__gc" has run on the value; another type raises a Lua error.
    return *checkSlot(L, arg);
}

} // namespace LuaDisplayListFunctions
