#pragma once

#include <lua.hpp>

// The functions of "ics.meta": streams over the indicator parameter blobs.
namespace LuaIndicantStreamFunctions {

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

} // namespace LuaIndicantStreamFunctions
