#pragma once

#include <lua.hpp>

class KelvoAnalystLua_IndicantConfigStream;

// The functions of "ics.meta": streams over the indicator parameter blobs.
namespace LuaIndicantStreamFunctions {

inline constexpr char kMetatable[] = "ics.meta";

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

// The live stream named by the table at `index`; null, with a debug line
// naming the handle, for anything else.
KelvoAnalystLua_IndicantConfigStream* toStream(lua_State* L, int index);
// The same; anything else raises an argument error for `arg`, "ics.meta
// expected".
KelvoAnalystLua_IndicantConfigStream* checkStream(lua_State* L, int arg);

} // namespace LuaIndicantStreamFunctions
