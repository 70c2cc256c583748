#include "LuaMetatables.h"

#include "LuaControlFunctions.h"
#include "LuaDisplayListFunctions.h"
#include "LuaIndicantStreamFunctions.h"
#include "LuaIteratorFunctions.h"
#include "LuaMarketFunctions.h"
#include "LuaMerpFunctions.h"
#include "LuaPainterFunctions.h"
#include "LuaPixmapFunctions.h"
#include "LuaVectorFunctions.h"
#include "LuaWidgetFunctions.h"

namespace LuaMetatables {

namespace {

struct MetatableKind
{
    const char* name;
    // The table is its own "__index", so scripts call its functions as methods.
    bool selfIndex;
    // Also a global of the same name; otherwise reachable through the registry only.
    bool global;
    bool toString;
    // The type's functions, a list ending in {nullptr, nullptr}; none when null.
    const luaL_Reg* (*functions)();
};

const MetatableKind kKinds[] = {
    {"merp.meta", true, false, true, LuaMerpFunctions::functions},
    {"market.meta", true, false, true, LuaMarketFunctions::functions},
    {"merpiter.meta", true, false, true, LuaIteratorFunctions::functions},
    {"paint.meta", true, false, true, LuaPainterFunctions::functions},
    {"widget.meta", true, true, true, LuaWidgetFunctions::widgetFunctions},
    {"pi.meta", true, true, true, LuaWidgetFunctions::spinnerFunctions},
    {"scrb.meta", true, true, true, LuaWidgetFunctions::scrollBarFunctions},
    {"btn.meta", true, true, true, LuaWidgetFunctions::buttonFunctions},
    {"aa.meta", true, true, true, LuaWidgetFunctions::paletteFunctions},
    {"lab.meta", true, true, true, LuaWidgetFunctions::labelFunctions},
    {"gw.meta", true, true, true, LuaWidgetFunctions::graphFunctions},
    {"pixmap.meta", true, true, true, LuaPixmapFunctions::functions},
    {"ics.meta", true, true, true, LuaIndicantStreamFunctions::functions},
    {"displaylist.meta", true, true, true, LuaDisplayListFunctions::functions},
    // Vectors are plain tables and the control table is called with plain
    // fields, so neither is an "__index".
    {"vector.meta", false, true, true, LuaVectorFunctions::functions},
    {"ctrl.meta", false, true, false, LuaControlFunctions::functions},
};

int toString(lua_State* L)
{
    lua_pushliteral(L, "ZozivUrar userdata");
    return 1;
}

} // namespace

void registerAllMetatables(lua_State* L)
{
    for (const MetatableKind& kind : kKinds) {
        luaL_newmetatable(L, kind.name);
        if (kind.selfIndex) {
            lua_pushvalue(L, -1);
            lua_setfield(L, -2, "__index");
        }
        if (kind.functions)
            luaL_setfuncs(L, kind.functions(), 0);
        if (kind.toString) {
            lua_pushcfunction(L, toString);
            lua_setfield(L, -2, "__tostring");
        }
        if (kind.global)
            lua_setglobal(L, kind.name);
        else
            lua_pop(L, 1);
    }
}

} // namespace LuaMetatables
