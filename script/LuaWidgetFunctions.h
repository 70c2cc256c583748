#pragma once

#include <lua.hpp>

// The seven widget tables: each kind's "new" and own functions, then the
// shared ones (LuaWidgetSharedFunctions). Lists end in {nullptr, nullptr}.
namespace LuaWidgetFunctions {

const luaL_Reg* widgetFunctions();
const luaL_Reg* labelFunctions();
const luaL_Reg* buttonFunctions();
const luaL_Reg* scrollBarFunctions();
const luaL_Reg* spinnerFunctions();
const luaL_Reg* graphFunctions();
const luaL_Reg* paletteFunctions();

} // namespace LuaWidgetFunctions
