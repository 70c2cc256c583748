/*
 * Lets scripts save and load numbers and colours in a stream opened for an integer key. A script
 * table names its stream by handle, and the handle is resolved again on each call, so a table
 * whose stream is gone finds null instead of an old pointer. Saving then does nothing and loading
 * returns no value. QDataStream puts no type marks between the values, so a script must load them
 * in the order and kinds in which it saved them.
 */
#include "LuaIndicantStreamFunctions.h"

#include "KelvoAnalystLua_IndicantConfigHelper.h"
#include "KelvoAnalystLua_IndicantConfigStream.h"
#include "KelvoLogging.h"
#include "LuaCall.h"
#include "LuaKindRegistry.h"
#include "LuaStack.h"

#include <QColor>
#include <QDataStream>
#include <QDebug>

namespace LuaIndicantStreamFunctions {

namespace {

int create(lua_State* L)
{
    const int key = LuaStack::checkInt(L, 1);
    auto* stream = new KelvoAnalystLua_IndicantConfigStream(key, lua_toboolean(L, 2));
    // The stream's script table is held in the Lua registry under its handle. Fetching it puts it
    // on the stack, where it gets the metatable and becomes the result.
    lua_rawgeti(L, LUA_REGISTRYINDEX, stream->handle());
    luaL_setmetatable(L, kMetatable);
    return 1;
}

int exist(lua_State* L)
{
    const int key = LuaStack::checkInt(L, 1);
    const KelvoAnalystLua_IndicantConfigHelper* store = KelvoAnalystLua_IndicantConfigHelper::instance();
    lua_pushboolean(L, store && store->contains(key));
    return 1;
}

// The stream of a live stream object, or null.
QDataStream* streamOf(lua_State* L)
{
    const KelvoAnalystLua_IndicantConfigStream* stream = toStream(L, 1);
    return stream ? stream->stream() : nullptr;
}

int loadNumber(lua_State* L)
{
    const KelvoAnalystLua_IndicantConfigStream* stream = toStream(L, 1);
    if (!stream)
        return 0;
    double value = 0.0;
    // At the end nothing is read and the script gets 0.0, so loading more numbers than were saved
    // raises no error.
    if (!stream->atEnd())
        *stream->stream() >> value;
    lua_pushnumber(L, value);
    return 1;
}

int saveNumber(lua_State* L)
{
    // The argument is checked before the stream is looked up, so a non-number raises an error even
    // when the stream is gone.
    const double value = luaL_checknumber(L, 2);
    if (QDataStream* stream = streamOf(L))
        *stream << value;
    return 0;
}

int loadColor(lua_State* L)
{
    QDataStream* stream = streamOf(L);
    if (!stream)
        return 0;
    QColor color;
    *stream >> color;
    // Only red, green and blue, each 0 to 255, reach Color.new, packed in one table; alpha is
    // dropped.
    LuaStack::pushIntTable3(L, color.red(), color.green(), color.blue());
    return LuaCall::callLuaPath(L, "Color.new", 1, 1) ? 1 : 0;
}

int saveColor(lua_State* L)
{
    QColor color;
    LuaStack::readColor(L, 2, &color);
    if (QDataStream* stream = streamOf(L))
        *stream << color;
    return 0;
}

int atEnd(lua_State* L)
{
    const KelvoAnalystLua_IndicantConfigStream* stream = toStream(L, 1);
    lua_pushboolean(L, stream && stream->atEnd());
    return 1;
}

int commit(lua_State*)
{
    // The store is saved as a whole, so no stream argument is looked at.
    if (KelvoAnalystLua_IndicantConfigHelper* store = KelvoAnalystLua_IndicantConfigHelper::instance())
        store->save();
    return 0;
}

int release(lua_State* L)
{
    // Deleting null does nothing, so a table without a live stream is ignored.
    delete toStream(L, 1);
    return 0;
}

const luaL_Reg kFunctions[] = {
    {"new", create},
    {"__exist", exist},
    {"__loadnumber", loadNumber},
    {"__savenumber", saveNumber},
    {"__loadcolor", loadColor},
    {"__savecolor", saveColor},
    {"__atend", atEnd},
    {"__commit", commit},
    {"__release", release},
    {nullptr, nullptr},
};

} // namespace

const luaL_Reg* functions()
{
    return kFunctions;
}

KelvoAnalystLua_IndicantConfigStream* toStream(lua_State* L, int index)
{
    const int handle = LuaStack::handleOf(L, index);
    KelvoAnalystLua_IndicantConfigStream* stream = LuaKindRegistry<KelvoAnalystLua_IndicantConfigStream>::find(handle);
    if (!stream)
        qCDebug(lcScript) << "can not find KelvoAnalystLua_IndicantConfigStream" << handle;
    return stream;
}

KelvoAnalystLua_IndicantConfigStream* checkStream(lua_State* L, int arg)
{
    // Asks the registry directly instead of calling toStream, so a wrong argument raises the error
    // without the debug line.
    KelvoAnalystLua_IndicantConfigStream* stream
        = LuaKindRegistry<KelvoAnalystLua_IndicantConfigStream>::find(LuaStack::handleOf(L, arg));
    if (!stream)
        LuaStack::kindError(L, arg, kMetatable);
    return stream;
}

} // namespace LuaIndicantStreamFunctions
