#pragma once

#include <lua.hpp>

// The functions of "market.meta": what the scripts read of a market.
namespace LuaMarketFunctions {

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

} // namespace LuaMarketFunctions
