#pragma once

#include <lua.hpp>

// The functions of "pixmap.meta": off-screen images that scripts load or create, paint into and release.
namespace LuaPixmapFunctions {

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

} // namespace LuaPixmapFunctions
