#pragma once

#include <lua.hpp>

// The userdata types of the binding layer: one table per type in the
// registry, named "<type>.meta".
namespace LuaMetatables {

// Registers every type once, in this order: merp, market, merpiter, paint
// (registry only), then widget, pi, scrb, btn, aa, lab, gw, pixmap, ics,
// displaylist, vector and ctrl, which are also globals of the same name.
void registerAllMetatables(lua_State* L);

} // namespace LuaMetatables
