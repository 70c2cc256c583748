#pragma once

#include <lua.hpp>

#include <initializer_list>
#include <vector>

// The functions that every widget table ("widget.meta", "lab.meta", ...)
// shares: geometry, visibility, timers, context menus and the like. Each
// takes the widget's table first and does nothing, returning nothing, when
// the table names no living widget.
namespace LuaWidgetSharedFunctions {

// `own`, then the shared functions, ending in {nullptr, nullptr}.
std::vector<luaL_Reg> withShared(std::initializer_list<luaL_Reg> own);

} // namespace LuaWidgetSharedFunctions
