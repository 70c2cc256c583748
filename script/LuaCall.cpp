#include "LuaCall.h"

#include <cstdio>
#include <cstring>

namespace LuaCall {

namespace {

// Distinct errors an interpreter remembers so that their repeats stay
// quiet; beyond them every error is written.
constexpr lua_Integer kRememberedErrors = 1000;
const char kReportedErrors[] = "kelvo.reportederrors";

// True the first time the text on top of the stack is reported by this
// interpreter: a faulty callback fails the same way at every event.
bool firstReport(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kReportedErrors);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kReportedErrors);
    }
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    const bool seen = lua_toboolean(L, -1);
    lua_pop(L, 1);
    lua_rawgeti(L, -1, 0);
    const lua_Integer remembered = lua_tointeger(L, -1);
    lua_pop(L, 1);
    if (!seen && remembered < kRememberedErrors) {
        lua_pushvalue(L, -2);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pushinteger(L, remembered + 1);
        lua_rawseti(L, -2, 0);
    }
    lua_pop(L, 1);
    return !seen;
}

// Run in protected mode, since a script's __index may raise: pushes the
// function the path (a light userdata) names, or nil at the first part that
// is empty or not a table, or when the last part is no function.
int resolvePath(lua_State* L)
{
    const char* part = static_cast<const char*>(lua_touserdata(L, 1));
    lua_pushglobaltable(L);
    for (;;) {
        const char* dot = std::strchr(part, '.');
        const size_t length = dot ? size_t(dot - part) : std::strlen(part);
        if (length == 0 || !lua_istable(L, -1)) {
            lua_pushnil(L);
            return 1;
        }
        lua_pushlstring(L, part, length);
        lua_gettable(L, -2);
        lua_remove(L, -2);
        if (!dot)
            break;
        part = dot + 1;
    }
    if (!lua_isfunction(L, -1))
        lua_pushnil(L);
    return 1;
}

} // namespace

void reportError(lua_State* L)
{
    if (!lua_isstring(L, -1)) {
        lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, -1));
        lua_remove(L, -2);
    }
    if (firstReport(L)) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        std::fflush(stderr);
    }
    lua_pop(L, 1);
}

bool callLuaPath(lua_State* L, const char* path, int nargs, int nresults)
{
    const int height = lua_gettop(L);
    lua_pushcfunction(L, resolvePath);
    lua_pushlightuserdata(L, const_cast<char*>(path));
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
        reportError(L);
        return false;
    }
    if (lua_isnil(L, -1)) {
        lua_settop(L, height);
        return false;
    }
    const int firstArgument = height - nargs + 1;
    for (int i = 0; i < nargs; ++i)
        lua_pushvalue(L, firstArgument + i);
    if (lua_pcall(L, nargs, nresults, 0) != LUA_OK) {
        reportError(L);
        return false;
    }
    return true;
}

} // namespace LuaCall
