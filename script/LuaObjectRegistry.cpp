/*
 * Gives native objects integer handles that script tables can carry, and keeps the map between the
 * two. Registering anchors a fresh table in the Lua registry and takes its reference number as the
 * handle; unregistering frees the reference and drops the pair. Lookups in either direction use
 * the hashes alone, without the interpreter.
 */
#include "LuaObjectRegistry.h"

#include "KelvoAnalystLua_ScriptHost.h"

#include <QHash>

#include <lua.hpp>

namespace {

// Both directions are kept so that a lookup by handle does not scan every
// live object; the two hashes always hold the same pairs.
struct ObjectRegistry
{
    QHash<const void*, int> handleByObject;
    QHash<int, const void*> objectByHandle;

    void remove(const void* object)
    {
        const auto it = handleByObject.find(object);
        if (it == handleByObject.end())
            return;
        objectByHandle.remove(it.value());
        handleByObject.erase(it);
    }
};

ObjectRegistry& objectRegistry()
{
    static ObjectRegistry registry;
    return registry;
}

lua_State* interpreter()
{
    const KelvoAnalystLua_ScriptHost* host = KelvoAnalystLua_ScriptHost::instance();
    return host ? host->interpreter() : nullptr;
}

} // namespace

int registerLuaObject(const void* object)
{
    lua_State* L = interpreter();
    if (!L)
        return 0;
    lua_newtable(L);
    // luaL_ref pops this copy, which leaves the table itself on the stack to receive its own
    // number.
    lua_pushvalue(L, -1);
    const int handle = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushinteger(L, handle);
    lua_setfield(L, -2, "__uuid");
    lua_pop(L, 1);

    ObjectRegistry& registry = objectRegistry();
    // Inserting over an old entry would replace only the object's side and leave its previous
    // handle still resolving to this address.
    registry.remove(object);
    registry.handleByObject.insert(object, handle);
    registry.objectByHandle.insert(handle, object);
    return handle;
}

void unregisterLuaObject(const void* object)
{
    ObjectRegistry& registry = objectRegistry();
    const int handle = registry.handleByObject.value(object, 0);
    // Also the way out after a clear, when no interpreter may be left to free a reference in.
    if (handle == 0)
        return;
    luaL_unref(interpreter(), LUA_REGISTRYINDEX, handle);
    registry.remove(object);
}

const void* luaObjectOfHandle(int handle)
{
    return objectRegistry().objectByHandle.value(handle, nullptr);
}

int luaHandleOfObject(const void* object)
{
    return objectRegistry().handleByObject.value(object, 0);
}

void clearLuaObjectRegistry()
{
    ObjectRegistry& registry = objectRegistry();
    registry.handleByObject.clear();
    registry.objectByHandle.clear();
}
