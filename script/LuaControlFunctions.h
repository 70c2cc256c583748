#pragma once

#include <lua.hpp>

// The functions of "ctrl.meta": the application control table.
namespace LuaControlFunctions {

inline constexpr char kMetatable[] = "ctrl.meta";

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

} // namespace LuaControlFunctions
