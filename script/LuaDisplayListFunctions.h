#pragma once

#include <lua.hpp>

// The functions of "displaylist.meta": display lists, freed by the garbage collector.
namespace LuaDisplayListFunctions {

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

} // namespace LuaDisplayListFunctions
