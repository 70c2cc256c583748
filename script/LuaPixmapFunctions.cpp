/*
 * Gives scripts off-screen images, each seen by the script as a registry table that carries the
 * handle of a native object. Creation accepts a width and height, a size table or a path; the
 * other script functions find the object again from its table through toPixmap. Between
 * __startpaint and __endpaint a script draws into the image with a painter object, and __release
 * deletes the native object.
 */
#include "LuaPixmapFunctions.h"

#include "KelvoAnalystLua_Pixmap.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoLogging.h"
#include "LuaCall.h"
#include "LuaKindRegistry.h"
#include "LuaPainterFunctions.h"
#include "LuaStack.h"

#include <QDebug>
#include <QPixmap>

#include <cmath>

namespace LuaPixmapFunctions {

namespace {

// Larger pixmaps are refused rather than left to fail or exhaust memory.
const int kMaxSide = 32767;
// 2^26 is 67108864 pixels: 8192 by 8192 just fits, while 32767 by 32767 is refused although each
// side is within its own limit.
const qint64 kMaxPixels = qint64(1) << 26;

// Zero sides pass and give a null QPixmap; negative ones are refused.
bool isSaneSize(int width, int height)
{
    return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide && qint64(width) * height <= kMaxPixels;
}

void pushPixmap(lua_State* L, const QPixmap& image)
{
    auto* pixmap = new KelvoAnalystLua_Pixmap(image);
    // The handle is a registry reference, so this pushes the object's own table. That reference
    // keeps the table alive: a script that drops it does not free the image, __release does.
    lua_rawgeti(L, LUA_REGISTRYINDEX, pixmap->handle());
    luaL_setmetatable(L, kMetatable);
}

QString pathOf(const QString& path)
{
    // Qt resource paths stay as given. Others get the script folder put directly in front with no
    // separator added, or nothing when there is no host.
    if (path.startsWith(QLatin1String(":/")))
        return path;
    const KelvoAnalystLua_ScriptHost* host = KelvoAnalystLua_ScriptHost::instance();
    return (host ? host->scriptFolder() : QString()) + path;
}

int create(lua_State* L)
{
    int size[2] = {0, 0};
    switch (lua_type(L, 1)) {
    case LUA_TNUMBER:
        if (lua_type(L, 2) != LUA_TNUMBER || !std::isfinite(lua_tonumber(L, 1)) || !std::isfinite(lua_tonumber(L, 2)))
            return 0;
        size[0] = LuaStack::truncated(lua_tonumber(L, 1));
        size[1] = LuaStack::truncated(lua_tonumber(L, 2));
        break;
    case LUA_TSTRING:
        // The size limits below do not apply to images loaded by path.
        pushPixmap(L, QPixmap(pathOf(LuaStack::toText(L, 1))));
        return 1;
    case LUA_TTABLE:
        if (!LuaStack::readSizeFields(L, 1, size))
            return 0;
        break;
    default:
        return 0;
    }
    if (!isSaneSize(size[0], size[1]))
        return 0;
    pushPixmap(L, QPixmap(size[0], size[1]));
    return 1;
}

// Tells whether the native object still lives, not whether it holds an image: a path that cannot
// be loaded gives a live object with a null QPixmap.
int valid(lua_State* L)
{
    lua_pushboolean(L, toPixmap(L, 1) != nullptr);
    return 1;
}

int size(lua_State* L)
{
    const KelvoAnalystLua_Pixmap* pixmap = toPixmap(L, 1);
    if (!pixmap)
        return 0;
    LuaStack::pushIntTable2(L, pixmap->pixmap().width(), pixmap->pixmap().height());
    return LuaCall::callLuaPath(L, "Size.new", 1, 1) ? 1 : 0;
}

int rect(lua_State* L)
{
    const KelvoAnalystLua_Pixmap* pixmap = toPixmap(L, 1);
    if (!pixmap)
        return 0;
    LuaStack::pushIntTable4(L, 0, 0, pixmap->pixmap().width(), pixmap->pixmap().height());
    return LuaCall::callLuaPath(L, "Rect.new", 1, 1) ? 1 : 0;
}

int startPaint(lua_State* L)
{
    KelvoAnalystLua_Pixmap* pixmap = toPixmap(L, 1);
    QPainter* painter = pixmap ? pixmap->startPaint() : nullptr;
    if (!painter)
        return 0;
    LuaPainterFunctions::pushPainter(L, painter, nullptr);
    return 1;
}

int endPaint(lua_State* L)
{
    if (KelvoAnalystLua_Pixmap* pixmap = toPixmap(L, 1))
        pixmap->endPaint();
    return 0;
}

int release(lua_State* L)
{
    // Deleting null does nothing, so a table that no longer names a pixmap is ignored.
    delete toPixmap(L, 1);
    return 0;
}

const luaL_Reg kFunctions[] = {
    {"new", create},        {"__valid", valid},           {"__size", size},
    {"__rect", rect},       {"__startpaint", startPaint}, {"__endpaint", endPaint},
    {"__release", release}, {nullptr, nullptr},
};

} // namespace

const luaL_Reg* functions()
{
    return kFunctions;
}

KelvoAnalystLua_Pixmap* toPixmap(lua_State* L, int index)
{
    const int handle = LuaStack::handleOf(L, index);
    KelvoAnalystLua_Pixmap* pixmap = LuaKindRegistry<KelvoAnalystLua_Pixmap>::find(handle);
    if (!pixmap)
        qCDebug(lcScript) << "can not find pixmap" << handle;
    return pixmap;
}

KelvoAnalystLua_Pixmap* checkPixmap(lua_State* L, int arg)
{
    // Looks the handle up directly, since toPixmap would add its debug line to the error raised
    // here.
    KelvoAnalystLua_Pixmap* pixmap = LuaKindRegistry<KelvoAnalystLua_Pixmap>::find(LuaStack::handleOf(L, arg));
    if (!pixmap)
        LuaStack::kindError(L, arg, kMetatable);
    return pixmap;
}

} // namespace LuaPixmapFunctions
