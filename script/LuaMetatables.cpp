#include "LuaMetatables.h"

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
};

const MetatableKind kKinds[] = {
    {"merp.meta", true, false, true},
    {"market.meta", true, false, true},
    {"merpiter.meta", true, false, true},
    {"paint.meta", true, false, true},
    {"widget.meta", true, true, true},
    {"pi.meta", true, true, true},
    {"scrb.meta", true, true, true},
    {"btn.meta", true, true, true},
    {"aa.meta", true, true, true},
    {"lab.meta", true, true, true},
    {"gw.meta", true, true, true},
    {"pixmap.meta", true, true, true},
    {"ics.meta", true, true, true},
    {"displaylist.meta", true, true, true},
    // Vectors are plain tables and the control table is called with plain
    // fields, so neither is an "__index".
    {"vector.meta", false, true, true},
    {"ctrl.meta", false, true, false},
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
