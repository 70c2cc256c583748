#pragma once

#include <lua.hpp>

// The functions of "vector.meta": numeric series that scripts create, fill and release.
namespace LuaVectorFunctions {

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

} // namespace LuaVectorFunctions
