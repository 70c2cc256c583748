#pragma once

#include <lua.hpp>

class QMenu;

// Context menus that scripts describe as tables: a menu table holds its
// entries in [3]; an entry is {kind, text, id or entries, colour} with kind
// 0 a submenu (its [3] lists its entries), 1 an action (coloured when [4] is
// a colour), 2 a separator; other kinds add nothing.
namespace LuaContextMenu {

// "__contextmenu"(self, menu): shows the menu at the cursor and waits. The
// chosen entry's id; the menu table when the entry has none; nothing when
// the menu was dismissed or self is no living widget. A broken description
// raises its Lua error once the menu built so far is gone.
int contextMenu(lua_State* L);

// Appends the entries of the menu table at `index` to `menu`, leaving the
// stack as it was. Reads raw fields, so it raises nothing: false, with the
// error message pushed, when the description is broken (a list that is no
// table, or submenus nested too deeply).
bool fillMenuFromLua(lua_State* L, int index, QMenu* menu);

} // namespace LuaContextMenu
