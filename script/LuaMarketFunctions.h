#pragma once

#include <lua.hpp>

class tMarket;

// The functions of "market.meta": what the scripts read of a market.
namespace LuaMarketFunctions {

inline constexpr char kMetatable[] = "market.meta";

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

// The live market named by the table at `index`; null for anything else, a
// table of another kind or of an earlier model among them.
tMarket* toMarket(lua_State* L, int index);
// The same; anything else raises an argument error for `arg`, "market.meta
// expected".
tMarket* checkMarket(lua_State* L, int arg);

} // namespace LuaMarketFunctions
