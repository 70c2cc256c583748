#pragma once

#include <lua.hpp>

class tMerp;

// The functions of "merp.meta": what the quote-table and chart scripts read
// of a commodity, its history iterators, and the start of a trade.
namespace LuaMerpFunctions {

inline constexpr char kMetatable[] = "merp.meta";

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

// The live commodity named by the table at `index`; null for anything else,
// a table of another kind or of an earlier model among them.
tMerp* toMerp(lua_State* L, int index);
// The same; anything else raises an argument error for `arg`, "merp.meta
// expected".
tMerp* checkMerp(lua_State* L, int arg);

} // namespace LuaMerpFunctions
