#pragma once

#include <lua.hpp>

// The functions of "merp.meta": what the quote-table and chart scripts read
// of a commodity, its history iterators, and the start of a trade.
namespace LuaMerpFunctions {

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

} // namespace LuaMerpFunctions
