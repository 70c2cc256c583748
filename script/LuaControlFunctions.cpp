#include "LuaControlFunctions.h"

#include "GbkCodec.h"
#include "KelvoAnalystLua_IndicantConfigHelper.h"
#include "LuaStack.h"

namespace LuaControlFunctions {

namespace {

// Runs the kind's setting dialog on the key's parameter blob.
int indicantSetting(lua_State* L)
{
    const int key = LuaStack::checkInt(L, 1);
    size_t length = 0;
    const char* kind = luaL_checklstring(L, 2, &length);
    KelvoAnalystLua_IndicantConfigHelper* store = KelvoAnalystLua_IndicantConfigHelper::instance();
    const bool accepted = store && store->startSetting(key, GbkCodec::toUnicode(kind, int(length)));
    lua_pushboolean(L, accepted);
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"__indicantsetting", indicantSetting},
    {nullptr, nullptr},
};

} // namespace

const luaL_Reg* functions()
{
    return kFunctions;
}

} // namespace LuaControlFunctions
