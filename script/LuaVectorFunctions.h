#pragma once

#include <lua.hpp>

class KelvoAnalystLua_Vector;

// The functions of "vector.meta": numeric series that scripts create, fill and release.
namespace LuaVectorFunctions {

inline constexpr char kMetatable[] = "vector.meta";

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

// The live vector named by the table at `index`; null for anything else.
KelvoAnalystLua_Vector* toVector(lua_State* L, int index);
// The same; anything else raises an argument error for `arg`, "vector.meta
// expected". The functions of "vector.meta" raise their own messages.
KelvoAnalystLua_Vector* checkVector(lua_State* L, int arg);

} // namespace LuaVectorFunctions
