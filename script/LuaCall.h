#pragma once

#include <lua.hpp>

// Calling into scripts from native code.
namespace LuaCall {

// Pops the Lua error on top of the stack and writes it and a line break to
// the standard error stream, unless this interpreter wrote the same text
// before.
void reportError(lua_State* L);

// Calls the Lua function named by a dotted global path ("MainWindow.new")
// with copies of the `nargs` values on top of the stack, in protected mode,
// for `nresults` results. False, with the stack as it was, when the path does
// not lead to a function; false, after reporting the error, when the call
// fails. On success the results lie above the caller's arguments, which the
// caller removes.
bool callLuaPath(lua_State* L, const char* path, int nargs, int nresults);

} // namespace LuaCall
