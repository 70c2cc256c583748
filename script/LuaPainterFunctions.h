#pragma once

#include <lua.hpp>

// The functions of "paint.meta": the painter object's wrappers of QPainter and the chart painters.
namespace LuaPainterFunctions {

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

} // namespace LuaPainterFunctions
