#pragma once

#include <lua.hpp>

struct tMerpIterator;

// The functions of "merpiter.meta": walking a commodity's bar history.
namespace LuaIteratorFunctions {

inline constexpr char kMetatable[] = "merpiter.meta";

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

// The iterator userdata at `arg`, whether or not its history still lives;
// anything else raises an argument error for `arg` with the scripts' own
// message, "getUuid error!!".
tMerpIterator* checkIterator(lua_State* L, int arg);

} // namespace LuaIteratorFunctions
