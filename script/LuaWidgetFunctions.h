#pragma once

#include <lua.hpp>

class KelvoAnalystLua_WidgetObject;
class QWidget;

// The seven widget tables: each kind's "new" and own functions, then the
// shared ones (LuaWidgetSharedFunctions). Lists end in {nullptr, nullptr}.
namespace LuaWidgetFunctions {

inline constexpr char kWidgetMetatable[] = "widget.meta";
inline constexpr char kLabelMetatable[] = "lab.meta";
inline constexpr char kButtonMetatable[] = "btn.meta";
inline constexpr char kScrollBarMetatable[] = "scrb.meta";
inline constexpr char kSpinnerMetatable[] = "pi.meta";
inline constexpr char kGraphMetatable[] = "gw.meta";
inline constexpr char kPaletteMetatable[] = "aa.meta";

const luaL_Reg* widgetFunctions();
const luaL_Reg* labelFunctions();
const luaL_Reg* buttonFunctions();
const luaL_Reg* scrollBarFunctions();
const luaL_Reg* spinnerFunctions();
const luaL_Reg* graphFunctions();
const luaL_Reg* paletteFunctions();

// The living widget object of the script widget table at `index`, of any
// of the seven kinds: its "__ref" names the object, and the registry entry
// under that number is this very table. Null for anything else, and once
// the widget is gone.
KelvoAnalystLua_WidgetObject* toWidgetObject(lua_State* L, int index);
// The same; anything else raises an argument error for `arg`, "widget.meta
// expected".
KelvoAnalystLua_WidgetObject* checkWidgetObject(lua_State* L, int arg);
// The widget of toWidgetObject, or null.
QWidget* toWidget(lua_State* L, int index);

} // namespace LuaWidgetFunctions
