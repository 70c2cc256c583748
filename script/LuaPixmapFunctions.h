#pragma once

#include <lua.hpp>

class KelvoAnalystLua_Pixmap;

// The functions of "pixmap.meta": off-screen images that scripts load or create, paint into and release.
namespace LuaPixmapFunctions {

inline constexpr char kMetatable[] = "pixmap.meta";

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

// The live pixmap named by the table at `index`; null, with a debug line
// naming the handle, for anything else.
KelvoAnalystLua_Pixmap* toPixmap(lua_State* L, int index);
// The same; anything else raises an argument error for `arg`, "pixmap.meta
// expected".
KelvoAnalystLua_Pixmap* checkPixmap(lua_State* L, int arg);

} // namespace LuaPixmapFunctions
