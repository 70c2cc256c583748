/*
 * Lets scripts draw through a QPainter that is usable only while its paint runs. pushPainter wraps
 * the painter in a userdata with a serial and enters that serial in a shared table; the script
 * functions resolve argument 1 against the table, and endPainter takes the entries out, so a
 * userdata kept by a script goes dead. Arguments are checked and converted before they reach
 * QPainter, or ChartPainter for the charts drawn from vectors. With no live painter a script
 * function returns nothing and raises no error.
 */
#include "LuaPainterFunctions.h"

#include "ChartPainter.h"
#include "KelvoAnalystLua_DisplayList.h"
#include "KelvoAnalystLua_Pixmap.h"
#include "KelvoAnalystLua_Vector.h"
#include "LuaDisplayListFunctions.h"
#include "LuaPixmapFunctions.h"
#include "LuaStack.h"
#include "LuaVectorFunctions.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QTransform>

#include <cmath>

namespace LuaPainterFunctions {

namespace {

using LuaStack::truncated;
using LuaVectorFunctions::toVector;

// Serials of the painter objects whose paint still runs, with their painter.
QHash<quint64, QPainter*>& livePainters()
{
    // Keyed by serial and not by address, because a later QPainter can be created at the address
    // of an ended one.
    static QHash<quint64, QPainter*> painters;
    return painters;
}

// The live painter of argument 1, or null.
QPainter* painterOf(lua_State* L)
{
    const LuaPainterRef* ref = toPainter(L, 1);
    return ref ? ref->painter : nullptr;
}

// Font index 1 of the scripts; start-up maps the family to the installed font.
QFont staticFont()
{
    return QFont(QStringLiteral("SimSun"), 13, 75, false);
}

// The number at `index` when it is a finite number.
bool finiteNumber(lua_State* L, int index, double* out)
{
    // The type is tested directly, so a numeric string such as "12" is refused. The output is
    // written before the finiteness test, so callers use it only when the result is true.
    if (lua_type(L, index) != LUA_TNUMBER)
        return false;
    *out = lua_tonumber(L, index);
    return std::isfinite(*out);
}

// The rectangle at `index` with finite fields.
bool finiteRect(lua_State* L, int index, QRect* out)
{
    // readRectFields looks at the top of the stack, hence the copy.
    lua_pushvalue(L, index);
    double x = 0, y = 0, w = 0, h = 0;
    const bool ok = LuaStack::readRectFields(L, &x, &y, &w, &h);
    lua_pop(L, 1);
    // One infinite or NaN field makes the whole sum infinite or NaN, so a single test covers all
    // four.
    if (!ok || !std::isfinite(x + y + w + h))
        return false;
    return LuaStack::rectFromLua(L, index, out);
}

// The QRectF left, top, width, height of field `key` of the table at `index`.
bool rectFieldF(lua_State* L, int index, const char* key, QRectF* out)
{
    // A missing field arrives as nil on top of the stack, which readRectFields reports as false;
    // the output then keeps its old value.
    lua_getfield(L, index, key);
    double x = 0, y = 0, w = 0, h = 0;
    const bool ok = LuaStack::readRectFields(L, &x, &y, &w, &h) && std::isfinite(x + y + w + h);
    lua_pop(L, 1);
    if (ok)
        *out = QRectF(x, y, w, h);
    return ok;
}

QColor colorOr(lua_State* L, int index, Qt::GlobalColor fallback)
{
    // readColor writes only on success, so the fallback survives an absent or malformed argument.
    QColor color(fallback);
    LuaStack::readColor(L, index, &color);
    return color;
}

// QPainter stacks its saved states, so pairs of __save and __restore may nest; each restore brings
// back the pen, font, clip, transform and composition mode of the latest save.
int save(lua_State* L)
{
    if (QPainter* painter = painterOf(L))
        painter->save();
    return 0;
}

int restore(lua_State* L)
{
    if (QPainter* painter = painterOf(L))
        painter->restore();
    return 0;
}

int setRenderHint(lua_State* L)
{
    QPainter* painter = painterOf(L);
    if (!painter || lua_type(L, 2) != LUA_TNUMBER)
        return 0;
    // Only the number 0 switches the hint off; an absent argument, nil and even false leave it on.
    const bool on = !(lua_type(L, 3) == LUA_TNUMBER && lua_tonumber(L, 3) == 0);
    painter->setRenderHint(QPainter::RenderHint(truncated(lua_tonumber(L, 2))), on);
    return 0;
}

int setClipRect(lua_State* L)
{
    QPainter* painter = painterOf(L);
    if (!painter)
        return 0;
    const int operation = LuaStack::optInt(L, 3, Qt::ReplaceClip);
    QRect rect;
    // The operation is range-checked before the cast to the enum. NoClip, which turns clipping
    // off, still has to come with a readable rectangle.
    if (operation < Qt::NoClip || operation > Qt::IntersectClip || !finiteRect(L, 2, &rect))
        return 0;
    painter->setClipRect(rect, Qt::ClipOperation(operation));
    return 0;
}

int setCompositionMode(lua_State* L)
{
    QPainter* painter = painterOf(L);
    if (!painter)
        return 0;
    // An omitted mode means Source, which replaces the destination including its alpha, and not
    // SourceOver, the mode a new QPainter starts with.
    const int mode = LuaStack::optInt(L, 2, QPainter::CompositionMode_Source);
    // The raster engine indexes its tables by the mode.
    if (mode < 0 || mode > QPainter::RasterOp_NotDestination)
        return 0;
    painter->setCompositionMode(QPainter::CompositionMode(mode));
    return 0;
}

int setOffset(lua_State* L)
{
    QPainter* painter = painterOf(L);
    if (!painter)
        return 0;
    const int dx = lua_type(L, 2) == LUA_TNUMBER ? truncated(lua_tonumber(L, 2)) : 0;
    const int dy = lua_type(L, 3) == LUA_TNUMBER ? truncated(lua_tonumber(L, 3)) : 0;
    // Unless argument 4 is true, the translation replaces the whole current transform, so offsets
    // do not add up: 5 and then 10 gives 10. With it the two are combined and give 15. Lua counts
    // the number 0 as true, so passing 0 combines as well.
    painter->setTransform(QTransform::fromTranslate(dx, dy), lua_toboolean(L, 4));
    return 0;
}

int setPen(lua_State* L)
{
    QPainter* painter = painterOf(L);
    if (!painter)
        return 0;
    // Width 0 is accepted and gives Qt's cosmetic pen, one device pixel wide whatever the
    // transform.
    const int width = LuaStack::optInt(L, 3, 1);
    const int style = LuaStack::optInt(L, 4, Qt::SolidLine);
    QColor color;
    // A custom dash style without a pattern is refused with the unknown ones.
    if (!LuaStack::readColor(L, 2, &color) || width < 0 || width > ChartPainter::kMaxWidth || style < Qt::NoPen
        || style > Qt::DashDotDotLine)
        return 0;
    painter->setPen(QPen(QBrush(color, Qt::SolidPattern), width, Qt::PenStyle(style), Qt::SquareCap, Qt::BevelJoin));
    return 0;
}

int setFont(lua_State* L)
{
    QPainter* painter = painterOf(L);
    if (!painter)
        return 0;
    if (lua_type(L, 2) == LUA_TNUMBER) {
        // A number selects a built-in font, and 1 is the only index there is. The painter is
        // tested first, so a dead painter returns quietly even with a bad index.
        if (lua_tonumber(L, 2) != 1)
            return luaL_argerror(L, 2, "font idx outof range");
        painter->setFont(staticFont());
        return 0;
    }
    // -1 leaves the size or weight to QFont's default. optInt raises on a value that is present
    // but not numeric, whereas a family that is not a string merely leaves the font unchanged.
    const int pointSize = LuaStack::optInt(L, 3, -1);
    const int weight = LuaStack::optInt(L, 4, -1);
    const bool italic = lua_type(L, 5) == LUA_TNUMBER && lua_tonumber(L, 5) != 0;
    if (lua_type(L, 2) != LUA_TSTRING || pointSize > 1000)
        return 0;
    // Weights are held to 99, so 400 becomes 99, and a negative weight becomes -1.
    painter->setFont(QFont(LuaStack::toText(L, 2), pointSize, weight < 0 ? -1 : qMin(weight, 99), italic));
    return 0;
}

int strWidth(lua_State* L)
{
    QPainter* painter = painterOf(L);
    if (!painter)
        return 0;
    // The width is measured in the painter's current font, so a script sets the font first. Text
    // that is neither a string nor a number raises an error here.
    const QString text = LuaStack::checkText(L, 2);
    lua_pushinteger(L, painter->fontMetrics().horizontalAdvance(text));
    return 1;
}

int drawLine(lua_State* L)
{
    QPainter* painter = painterOf(L);
    double p[4];
    if (!painter)
        return 0;
    // p[0] to p[3] come from arguments 2 to 5; one value that is missing or not finite drops the
    // whole line.
    for (int i = 0; i < 4; ++i) {
        if (!finiteNumber(L, i + 2, &p[i]))
            return 0;
    }
    painter->drawLine(QLine(truncated(p[0]), truncated(p[1]), truncated(p[2]), truncated(p[3])));
    return 0;
}

// QPainter outlines the rectangle with the current pen and fills it with the current brush,
// whereas fillRect takes its colour from argument 3 and uses neither.
int drawRect(lua_State* L)
{
    QPainter* painter = painterOf(L);
    QRect rect;
    if (painter && finiteRect(L, 2, &rect))
        painter->drawRects(&rect, 1);
    return 0;
}

int fillRect(lua_State* L)
{
    QPainter* painter = painterOf(L);
    QRect rect;
    QColor color;
    if (painter && finiteRect(L, 2, &rect) && LuaStack::readColor(L, 3, &color))
        painter->fillRect(rect, color);
    return 0;
}

int drawText(lua_State* L)
{
    QPainter* painter = painterOf(L);
    if (!painter)
        return 0;
    // The type of argument 2 picks the form: a number begins x, y, text, where y is the baseline,
    // and a table begins rectangle, text, flags.
    if (lua_type(L, 2) == LUA_TNUMBER) {
        double x = 0, y = 0;
        if (finiteNumber(L, 2, &x) && finiteNumber(L, 3, &y) && lua_type(L, 4) == LUA_TSTRING)
            painter->drawText(QPoint(truncated(x), truncated(y)), LuaStack::toText(L, 4));
        return 0;
    }
    QRect rect;
    if (!lua_istable(L, 2) || lua_type(L, 3) != LUA_TSTRING || !finiteRect(L, 2, &rect))
        return 0;
    // Without flags this yields 1, which is Qt::AlignLeft.
    const int flags = LuaStack::readAlignmentFlags(L, 4);
    painter->drawText(rect, flags, LuaStack::toText(L, 3));
    return 0;
}

int drawPixmap(lua_State* L)
{
    QPainter* painter = painterOf(L);
    if (!painter)
        return 0;
    // As in drawText, a number begins the form x, y, pixmap, which draws at the image's own size.
    if (lua_type(L, 2) == LUA_TNUMBER) {
        double x = 0, y = 0;
        const KelvoAnalystLua_Pixmap* pixmap = LuaPixmapFunctions::toPixmap(L, 4);
        if (pixmap && finiteNumber(L, 2, &x) && finiteNumber(L, 3, &y))
            painter->drawPixmap(QPoint(truncated(x), truncated(y)), pixmap->pixmap());
        return 0;
    }
    if (!lua_istable(L, 2))
        return 0;
    // The table form holds the pixmap at [1], the target rectangle in "dst" and, optionally, the
    // part to draw in "src".
    lua_rawgeti(L, 2, 1);
    const KelvoAnalystLua_Pixmap* pixmap = LuaPixmapFunctions::toPixmap(L, -1);
    lua_pop(L, 1);
    QRectF target;
    if (!pixmap || !rectFieldF(L, 2, "dst", &target))
        return 0;
    QRectF source;
    // Without a usable "src" the whole image is the source, and it is scaled to fill the target.
    if (!rectFieldF(L, 2, "src", &source))
        source = QRectF(pixmap->pixmap().rect());
    painter->drawPixmap(target, pixmap->pixmap(), source);
    return 0;
}

int drawDisplayList(lua_State* L)
{
    QPainter* painter = painterOf(L);
    if (!painter)
        return 0;
    if (const KelvoAnalystLua_DisplayList* list = LuaDisplayListFunctions::checkDisplayList(L, 2))
        painter->setPen(list->color());
    return 0;
}

int drawKLine(lua_State* L)
{
    QPainter* painter = painterOf(L);
    if (!painter)
        return 0;
    // The numeric arguments are checked first and raise when they are wrong; a vector that does
    // not resolve only skips the drawing.
    const ChartPainter::Scale scale{luaL_checknumber(L, 7), luaL_checknumber(L, 8)};
    const int mode = LuaStack::optInt(L, 9, 0);
    const QColor up = colorOr(L, 10, Qt::red);
    const QColor down = colorOr(L, 11, Qt::green);
    const int halfWidth = LuaStack::checkInt(L, 12);
    const int penWidth = LuaStack::checkInt(L, 13);
    // Absent, nil and false mean false; other values, 0 among them, mean true.
    const bool lastOnly = lua_toboolean(L, 14);
    const ChartPainter::KLine bars{toVector(L, 2), toVector(L, 3), toVector(L, 4), toVector(L, 5), toVector(L, 6)};
    if (bars.x && bars.open && bars.close && bars.high && bars.low)
        ChartPainter::drawKLine(*painter, bars, scale, mode, up, down, halfWidth, penWidth, lastOnly);
    return 0;
}

// Arguments 5, 6, 7 and 10 must be numeric or the call raises. The colours fall back to red and
// green, and one unresolved vector drops the drawing.
int drawPillar(lua_State* L)
{
    QPainter* painter = painterOf(L);
    if (!painter)
        return 0;
    const ChartPainter::Scale scale{luaL_checknumber(L, 5), luaL_checknumber(L, 6)};
    const int halfWidth = LuaStack::checkInt(L, 7);
    const QColor up = colorOr(L, 8, Qt::red);
    const QColor down = colorOr(L, 9, Qt::green);
    const int baseRow = LuaStack::checkInt(L, 10);
    const bool lastOnly = lua_toboolean(L, 11);
    const KelvoAnalystLua_Vector* x = toVector(L, 2);
    const KelvoAnalystLua_Vector* values = toVector(L, 3);
    const KelvoAnalystLua_Vector* directions = toVector(L, 4);
    if (x && values && directions)
        ChartPainter::drawPillar(*painter, *x, *values, *directions, scale, halfWidth, up, down, baseRow, lastOnly);
    return 0;
}

// Takes no scale, unlike the other chart functions: top and bottom are whole numbers that go to
// ChartPainter as the script gave them, cut to int.
int drawVLine(lua_State* L)
{
    QPainter* painter = painterOf(L);
    if (!painter)
        return 0;
    const int top = LuaStack::checkInt(L, 4);
    const int bottom = LuaStack::checkInt(L, 5);
    const QColor up = colorOr(L, 6, Qt::red);
    const QColor down = colorOr(L, 7, Qt::green);
    const bool lastOnly = lua_toboolean(L, 8);
    const KelvoAnalystLua_Vector* x = toVector(L, 2);
    const KelvoAnalystLua_Vector* values = toVector(L, 3);
    if (x && values)
        ChartPainter::drawVLine(*painter, *x, *values, top, bottom, up, down, lastOnly);
    return 0;
}

// The common body of drawCurLine and drawOldLine, which read the same script arguments and differ
// only in newestOnly.
int drawCurve(lua_State* L, bool newestOnly)
{
    QPainter* painter = painterOf(L);
    if (!painter)
        return 0;
    const ChartPainter::Scale scale{luaL_checknumber(L, 4), luaL_checknumber(L, 5)};
    const bool step = lua_toboolean(L, 6);
    const KelvoAnalystLua_Vector* x = toVector(L, 2);
    const KelvoAnalystLua_Vector* values = toVector(L, 3);
    if (x && values)
        ChartPainter::drawCurve(*painter, *x, *values, scale, step, newestOnly);
    return 0;
}

int drawCurLine(lua_State* L)
{
    return drawCurve(L, true);
}

int drawOldLine(lua_State* L)
{
    return drawCurve(L, false);
}

// The registrar copies these entries into the metatable, which is its own "__index", so a script
// calls them as methods of the userdata it was given.
const luaL_Reg kFunctions[] = {
    {"__save", save},
    {"__restore", restore},
    {"__setrenderhint", setRenderHint},
    {"__setcliprect", setClipRect},
    {"__setcompositionmode", setCompositionMode},
    {"__setoffset", setOffset},
    {"__setpen", setPen},
    {"__setfont", setFont},
    {"__strwidth", strWidth},
    {"__drawline", drawLine},
    {"__drawrect", drawRect},
    {"__fillrect", fillRect},
    {"__drawtext", drawText},
    {"__drawpixmap", drawPixmap},
    {"__drawDisplayList", drawDisplayList},
    {"__drawkline", drawKLine},
    {"__drawpillar", drawPillar},
    {"__drawvline", drawVLine},
    {"__drawcurline", drawCurLine},
    {"__drawoldline", drawOldLine},
    {nullptr, nullptr},
};

} // namespace

const luaL_Reg* functions()
{
    return kFunctions;
}

// Leaves the new userdata on the stack. Each call takes a fresh serial, so several objects for one
// painter have separate entries.
void pushPainter(lua_State* L, QPainter* painter, QWidget* widget)
{
    static quint64 lastSerial = 0;
    auto* ref = static_cast<LuaPainterRef*>(lua_newuserdata(L, sizeof(LuaPainterRef)));
    // lua_newuserdata returns raw memory, so each field is set by hand, and before the metatable
    // makes toPainter accept the block.
    ref->painter = painter;
    ref->widget = widget;
    ref->serial = ++lastSerial;
    luaL_setmetatable(L, kMetatable);
    livePainters().insert(ref->serial, painter);
}

void endPainter(QPainter* painter)
{
    QHash<quint64, QPainter*>& painters = livePainters();
    // More than one serial can name the same painter, so the scan goes on after a match.
    for (auto it = painters.begin(); it != painters.end();) {
        if (it.value() == painter)
            it = painters.erase(it);
        else
            ++it;
    }
}

// The userdata must have the right metatable, and its serial must still be listed with the same
// painter. If object 7 outlives its paint and a new QPainter gets the same address under serial 8,
// object 7 still finds no entry and gives null.
LuaPainterRef* toPainter(lua_State* L, int arg)
{
    auto* ref = static_cast<LuaPainterRef*>(luaL_testudata(L, arg, kMetatable));
    if (!ref)
        return nullptr;
    const auto it = livePainters().constFind(ref->serial);
    return it != livePainters().constEnd() && it.value() == ref->painter ? ref : nullptr;
}

// An object whose paint has ended raises the same error as a value of another type. kindError does
// not return, so the result is not null.
LuaPainterRef* checkPainter(lua_State* L, int arg)
{
    LuaPainterRef* ref = toPainter(L, arg);
    if (!ref)
        LuaStack::kindError(L, arg, kMetatable);
    return ref;
}

} // namespace LuaPainterFunctions
