#include "LuaMarketFunctions.h"

#include "KelvoAnalyst_DataPool.h"
#include "LuaMarketTables.h"
#include "LuaObjectRegistry.h"
#include "LuaStack.h"

namespace LuaMarketFunctions {

namespace {

// The live market of the table at argument 1; a table of another kind or of
// an earlier model names none.
const tMarket* marketOf(lua_State* L)
{
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    const int handle = LuaStack::handleOf(L, 1);
    if (!pool || handle == 0)
        return nullptr;
    const tMarket* market = pool->markets().value(handle).data();
    return market && luaObjectOfHandle(handle) == market ? market : nullptr;
}

int name(lua_State* L)
{
    const tMarket* market = marketOf(L);
    if (market && !market->name.isEmpty())
        LuaStack::pushGbk(L, market->name);
    else
        lua_pushnil(L);
    return 1;
}

int id(lua_State* L)
{
    const tMarket* market = marketOf(L);
    if (market)
        lua_pushinteger(L, market->id);
    else
        lua_pushnil(L);
    return 1;
}

int count(lua_State* L)
{
    const tMarket* market = marketOf(L);
    lua_pushinteger(L, market ? market->merps.size() : 0);
    return 1;
}

int marketIndex(lua_State* L)
{
    const tMarket* market = marketOf(L);
    lua_pushinteger(L, market ? market->index : 0);
    return 1;
}

int expired(lua_State* L)
{
    const tMarket* market = marketOf(L);
    lua_pushboolean(L, market && LuaMarketTables::isExpired(*KelvoAnalyst_DataPool::instance(), *market));
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"__name", name},       {"__id", id},       {"__count", count}, {"__marketindex", marketIndex},
    {"__expired", expired}, {nullptr, nullptr},
};

} // namespace

const luaL_Reg* functions()
{
    return kFunctions;
}

} // namespace LuaMarketFunctions
