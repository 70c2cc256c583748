#include "LuaPrint.h"

#include "GbkCodec.h"
#include "KelvoLogging.h"

#include <QDebug>

#include <climits>

namespace LuaPrint {

namespace {

void writeLine(const char* text, size_t length)
{
    qCDebug(lcScript).noquote() << GbkCodec::toUnicode(text, int(qMin(length, size_t(INT_MAX))));
}

int print(lua_State* L)
{
    // A __tostring may raise: the text is joined on the Lua stack, before
    // anything with a destructor exists.
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            lua_pushliteral(L, "\t");
        luaL_tolstring(L, i, nullptr);
    }
    lua_concat(L, lua_gettop(L) - count);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    writeLine(text, length);
    return 0;
}

} // namespace

void install(lua_State* L)
{
    lua_pushcfunction(L, print);
    lua_setglobal(L, "print");
}

} // namespace LuaPrint
