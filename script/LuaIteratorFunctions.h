#pragma once

#include <lua.hpp>

// The functions of "merpiter.meta": walking a commodity's bar history.
namespace LuaIteratorFunctions {

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

} // namespace LuaIteratorFunctions
