#pragma once

#include <lua.hpp>

// Scripts' print(): the values as Lua's own print joins them, tab between,
// read from GBK and written as one UTF-8 debug line of the script category,
// so a start script's tracing stays off the terminal unless asked for.
namespace LuaPrint {

// Replaces the global print of the interpreter.
void install(lua_State* L);

} // namespace LuaPrint
