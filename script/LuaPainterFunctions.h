#pragma once

#include <QtGlobal>

#include <lua.hpp>

class QPainter;
class QWidget;

// The painter userdata that scripts draw through ("paint.meta"): valid only
// during the paint that produced it.
struct LuaPainterRef
{
    QPainter* painter;
    QWidget* widget;
    // Names the paint in the table of live painters; see endPainter.
    quint64 serial;
};

// The functions of "paint.meta": the painter object's wrappers of QPainter
// and the chart painters, and the painter objects' lifetime.
namespace LuaPainterFunctions {

inline constexpr char kMetatable[] = "paint.meta";

// A list ending in {nullptr, nullptr}, for the registrar.
const luaL_Reg* functions();

// A painter object for a paint that is running; the paint's owner calls
// endPainter(painter) before the QPainter ends or goes.
void pushPainter(lua_State* L, QPainter* painter, QWidget* widget);

// Every painter object made for `painter` stops working: later calls find no
// painter, so none reaches a QPainter that has ended.
void endPainter(QPainter* painter);

// The painter object at `arg` while its paint runs; null for anything else.
LuaPainterRef* toPainter(lua_State* L, int arg);
// The same; anything else raises an argument error for `arg`, "paint.meta
// expected".
LuaPainterRef* checkPainter(lua_State* L, int arg);

} // namespace LuaPainterFunctions
