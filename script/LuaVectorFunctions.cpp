/*
 * Lets scripts create numeric series and read, fill, resize and release them. A script holds a
 * table; toVector turns it back into the native object through its registered handle and
 * LuaKindRegistry. Script indexes count from 1 and native ones from 0: checkElement converts on
 * the way in, pushExtreme on the way out.
 */
#include "LuaVectorFunctions.h"

#include "KelvoAnalystLua_Vector.h"
#include "LuaKindRegistry.h"
#include "LuaStack.h"

namespace LuaVectorFunctions {

namespace {

const char kTypeError[] = "vector type error";
const char kRangeError[] = "index out of range";

// A count argument: negative gives 0; beyond the bound raises.
int checkCount(lua_State* L, int index)
{
    const int count = LuaStack::checkInt(L, index);
    if (count > KelvoAnalystLua_Vector::kMaxCount)
        luaL_argerror(L, 2, kTypeError);
    return count < 0 ? 0 : count;
}

// The 0-based element of a live vector at the index argument (from 1);
// raises "index out of range" past the count or for no live vector. -1 for
// an index below 1.
int checkElement(lua_State* L, KelvoAnalystLua_Vector** vector)
{
    // With 3 elements, index 3 gives 2, index 4 raises, and 0.5, truncated to 0, gives -1.
    const int index = LuaStack::checkInt(L, 2);
    *vector = toVector(L, 1);
    if (!*vector || index > (*vector)->count())
        luaL_argerror(L, 2, kRangeError);
    // luaL_argerror does not return, so past this point *vector is never null and callers use it
    // untested.
    return index < 1 ? -1 : index - 1;
}

int create(lua_State* L)
{
    // The text "5" is not of number type, so it gives an empty vector.
    const int count = lua_type(L, 1) == LUA_TNUMBER ? checkCount(L, 1) : 0;
    auto* vector = new KelvoAnalystLua_Vector(count);
    lua_rawgeti(L, LUA_REGISTRYINDEX, vector->handle());
    return 1;
}

int count(lua_State* L)
{
    const KelvoAnalystLua_Vector* vector = toVector(L, 1);
    if (!vector)
        return 0;
    lua_pushinteger(L, vector->count());
    return 1;
}

int resize(lua_State* L)
{
    const int count = checkCount(L, 2);
    KelvoAnalystLua_Vector* vector = toVector(L, 1);
    if (!vector)
        return luaL_argerror(L, 2, kTypeError);
    vector->resize(count);
    return 0;
}

int get(lua_State* L)
{
    KelvoAnalystLua_Vector* vector = nullptr;
    const int i = checkElement(L, &vector);
    // The sign is tested first, so isSet never sees -1; an unset element reads as nil too.
    if (i < 0 || !vector->isSet(i))
        lua_pushnil(L);
    else
        lua_pushnumber(L, vector->value(i));
    return 1;
}

int set(lua_State* L)
{
    KelvoAnalystLua_Vector* vector = nullptr;
    const int i = checkElement(L, &vector);
    // Below 1 names no element: refused like an index past the count.
    if (i < 0)
        return luaL_argerror(L, 2, kRangeError);
    // Only an explicit nil clears the element; a left-out argument is no nil and raises in
    // luaL_checknumber.
    if (lua_isnil(L, 3)) {
        vector->unset(i);
        return 0;
    }
    vector->set(i, luaL_checknumber(L, 3));
    return 0;
}

int pushExtreme(lua_State* L, bool largest)
{
    const KelvoAnalystLua_Vector* vector = toVector(L, 1);
    if (!vector)
        return luaL_argerror(L, 2, "vector error");
    const int i = largest ? vector->largestIndex() : vector->smallestIndex();
    // A negative index means no extreme was found; the script then gets no values.
    if (i < 0)
        return 0;
    lua_pushnumber(L, vector->value(i));
    lua_pushinteger(L, i + 1);
    return 2;
}

int maxValue(lua_State* L)
{
    return pushExtreme(L, true);
}

int minValue(lua_State* L)
{
    return pushExtreme(L, false);
}

int release(lua_State* L)
{
    // Deleting null does nothing, so a table that names no live vector is simply ignored.
    delete toVector(L, 1);
    return 0;
}

const luaL_Reg kFunctions[] = {
    {"new", create},          {"__count", count},       {"__resize", resize},   {"__get", get},     {"__set", set},
    {"__maxvalue", maxValue}, {"__minvalue", minValue}, {"__release", release}, {nullptr, nullptr},
};

} // namespace

const luaL_Reg* functions()
{
    return kFunctions;
}

KelvoAnalystLua_Vector* toVector(lua_State* L, int index)
{
    return LuaKindRegistry<KelvoAnalystLua_Vector>::find(LuaStack::handleOf(L, index));
}

KelvoAnalystLua_Vector* checkVector(lua_State* L, int arg)
{
    KelvoAnalystLua_Vector* vector = toVector(L, arg);
    if (!vector)
        LuaStack::kindError(L, arg, kMetatable);
    return vector;
}

} // namespace LuaVectorFunctions
