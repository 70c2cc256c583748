/*
 * Evaluates Lua code on an interpreter supplied by the test and runs QtTest objects inside an
 * application with an extra script argument. Source text is converted to GBK before loading, and
 * results and errors come back as the raw bytes Lua holds. Calls that run a chunk record the stack
 * top first and restore it at the end, on success and failure alike.
 */
#include "KelvoTest_Lua.h"

#include "GbkCodec.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoAnalystUi_LuaWidget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QtTest>

#include <vector>

namespace KelvoTest_Lua {

QByteArray valueText(lua_State* L, const QString& expression)
{
    const int top = lua_gettop(L);
    const QByteArray chunk = "return " + GbkCodec::fromUnicode(expression);
    QByteArray result;
    if (luaL_loadbuffer(L, chunk.constData(), size_t(chunk.size()), "=test") != LUA_OK
        || lua_pcall(L, 0, 1, 0) != LUA_OK) {
        // A failed load and a failed call both leave their message on top of the stack.
        result = QByteArray("error: ") + lua_tostring(L, -1);
    } else {
        size_t length = 0;
        // Pushes the converted string, which lua_settop below removes. The bytes belong to Lua, so
        // they are copied before that, with the length given so that embedded zeros survive.
        const char* bytes = luaL_tolstring(L, -1, &length);
        result = QByteArray(bytes, int(length));
    }
    lua_settop(L, top);
    return result;
}

qint64 heapAfterFullCollection(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Lua reports whole kilobytes and the remaining bytes separately: 3 and 100 make 3 * 1024 +
    // 100 = 3172.
    return qint64(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
}

bool exposePage(lua_State* L, const KelvoAnalystUi_LuaWidget& page, const char* name)
{
    const KelvoAnalystLua_WidgetObject* content = page.luaObject();
    if (!content)
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, content->luaRef());
    lua_setglobal(L, name);
    return true;
}

QByteArray run(lua_State* L, const QString& code)
{
    const int top = lua_gettop(L);
    const QByteArray chunk = GbkCodec::fromUnicode(code);
    QByteArray error;
    if (luaL_loadbuffer(L, chunk.constData(), size_t(chunk.size()), "=test") != LUA_OK
        || lua_pcall(L, 0, 0, 0) != LUA_OK)
        error = lua_tostring(L, -1);
    lua_settop(L, top);
    return error;
}

namespace {

template <typename Application>
int execIn(QObject* test, int argc, char** argv, const QByteArray& folder)
{
    std::vector<char*> arguments(argv, argv + argc);
    QByteArray scriptArgument = "--script=" + folder;
    arguments.push_back(scriptArgument.data());
    // Counted before the closing null is added. The application keeps references to this count and
    // the argument array, so both are declared ahead of it and outlive it.
    int appArgc = int(arguments.size());
    arguments.push_back(nullptr);
    Application app(appArgc, arguments.data());
    return QTest::qExec(test, argc, argv);
}

} // namespace

QString sandboxScriptFolder()
{
    return QDir::currentPath() + QStringLiteral("/scripts/");
}

int execWithScriptFolder(QObject* test, int argc, char** argv, const QByteArray& folder)
{
    return execIn<QCoreApplication>(test, argc, argv, folder);
}

int execWidgetsWithScriptFolder(QObject* test, int argc, char** argv, const QByteArray& folder)
{
    return execIn<QApplication>(test, argc, argv, folder);
}

} // namespace KelvoTest_Lua
