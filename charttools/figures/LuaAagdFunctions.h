#pragma once

#include <lua.hpp>

class KelvoAnalystLua_AnalysisAlgorithmsPool;

// The functions of "aagd.meta": a chart script makes a drawing-tool pool
// with "__getInstant"(palette) and passes the pool userdata as argument 1 of
// every other function. The userdata owns its pool; its "__gc" deletes it.
// The table has no "__index": a pool has no methods of its own.
namespace LuaAagdFunctions {

inline constexpr char kMetatable[] = "aagd.meta";

// The fifteen functions, a list ending in {nullptr, nullptr}.
const luaL_Reg* functions();

// The pool of the userdata at `arg`, null once it was collected; anything
// but a pool userdata raises an argument error for `arg`.
KelvoAnalystLua_AnalysisAlgorithmsPool* checkPool(lua_State* L, int arg);

} // namespace LuaAagdFunctions
