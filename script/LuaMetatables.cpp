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
    {LuaMerpFunctions::kMetatable, true, false, true, LuaMerpFunctions::functions},
    {LuaMarketFunctions::kMetatable, true, false, true, LuaMarketFunctions::functions},
    {LuaIteratorFunctions::kMetatable, true, false, true, LuaIteratorFunctions::functions},
    {LuaPainterFunctions::kMetatable, true, false, true, LuaPainterFunctions::functions},
    {LuaWidgetFunctions::kWidgetMetatable, true, true, true, LuaWidgetFunctions::widgetFunctions},
    {LuaWidgetFunctions::kSpinnerMetatable, true, true, true, LuaWidgetFunctions::spinnerFunctions},
    {LuaWidgetFunctions::kScrollBarMetatable, true, true, true, LuaWidgetFunctions::scrollBarFunctions},
    {LuaWidgetFunctions::kButtonMetatable, true, true, true, LuaWidgetFunctions::buttonFunctions},
    {LuaWidgetFunctions::kPaletteMetatable, true, true, true, LuaWidgetFunctions::paletteFunctions},
    {LuaWidgetFunctions::kLabelMetatable, true, true, true, LuaWidgetFunctions::labelFunctions},
    {LuaWidgetFunctions::kGraphMetatable, true, true, true, LuaWidgetFunctions::graphFunctions},
    {LuaPixmapFunctions::kMetatable, true, true, true, LuaPixmapFunctions::functions},
    {LuaIndicantStreamFunctions::kMetatable, true, true, true, LuaIndicantStreamFunctions::functions},
    {LuaDisplayListFunctions::kMetatable, true, true, true, LuaDisplayListFunctions::functions},
    // Vectors are plain tables and the control table is called with plain
    // fields, so neither is an "__index".
    {LuaVectorFunctions::kMetatable, false, true, true, LuaVectorFunctions::functions},
    {LuaControlFunctions::kMetatable, false, true, false, LuaControlFunctions::functions},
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
