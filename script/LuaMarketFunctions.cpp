/*
 * Answers script questions about a market, resolving the table's handle against the current data
 * pool on each call. The functions registered here go through toMarket and push a result even when
 * no market is found: nil for name and id, 0 for the numbers, false for expiry. checkMarket is the
 * strict form, which raises an error instead.
 */
#include "LuaMarketFunctions.h"

#include "KelvoAnalyst_DataPool.h"
#include "LuaMarketTables.h"
#include "LuaObjectRegistry.h"
#include "LuaStack.h"

namespace LuaMarketFunctions {

namespace {

int name(lua_State* L)
{
    const tMarket* market = toMarket(L, 1);
    if (market && !market->name.isEmpty())
        LuaStack::pushGbk(L, market->name);
    else
        lua_pushnil(L);
    return 1;
}

int id(lua_State* L)
{
    const tMarket* market = toMarket(L, 1);
    if (market)
        lua_pushinteger(L, market->id);
    else
        lua_pushnil(L);
    return 1;
}

int count(lua_State* L)
{
    const tMarket* market = toMarket(L, 1);
    lua_pushinteger(L, market ? market->merps.size() : 0);
    return 1;
}

int marketIndex(lua_State* L)
{
    const tMarket* market = toMarket(L, 1);
    lua_pushinteger(L, market ? market->index : 0);
    return 1;
}

int expired(lua_State* L)
{
    const tMarket* market = toMarket(L, 1);
    // The pool can be dereferenced here because toMarket gives a market only when the pool exists.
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

tMarket* toMarket(lua_State* L, int index)
{
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    const int handle = LuaStack::handleOf(L, index);
    if (!pool || handle == 0)
        return nullptr;
    // An unknown handle yields a null pointer. A known one must also name the same object in the
    // object registry, so a handle that now belongs to something else is refused.
    tMarket* market = pool->markets().value(handle).data();
    return market && luaObjectOfHandle(handle) == market ? market : nullptr;
}

tMarket* checkMarket(lua_State* L, int arg)
{
    tMarket* market = toMarket(L, arg);
    if (!market)
        LuaStack::kindError(L, arg, kMetatable);
    return market;
}

} // namespace LuaMarketFunctions
