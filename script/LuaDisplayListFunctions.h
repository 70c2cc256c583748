#pragma once

#include <lua.hpp>

class KelvoAnalystLua_DisplayList;

// The functions of "displaylist.meta": display lists, freed by the garbage collector.
namespace LuaDisplayListFunctions {

inline constexpr char kMetatable[] = "displaylist.meta";

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

// The list of the display-list userdata at `arg`, null once collected;
// anything else raises an argument error for `arg`, "displaylist.meta
// expected".
KelvoAnalystLua_DisplayList* checkDisplayList(lua_State* L, int arg);

} // namespace LuaDisplayListFunctions
