#pragma once

#include <QStringList>
#include <QVector>

#include <lua.hpp>

class KelvoAnalystLua_IndicantConfigStream;
class KelvoAnalystLua_Pixmap;
class KelvoAnalystLua_Vector;
class KelvoAnalystLua_WidgetObject;
class QColor;
class QPainter;
class QPoint;
class QPushButton;
class QRect;
class QSize;
class QWidget;
struct tMerpIterator;

// The painter userdata that scripts draw through ("paint.meta"): valid only
// during the paint that produced it.
struct LuaPainterRef
{
    QPainter* painter;
    QWidget* widget;
    // Names the paint in the table of live painters; see endPainter.
    quint64 serial;
};

// Reading native values from the Lua stack and pushing them back. Binding
// functions check their arguments with these before they create anything
// with a destructor: a Lua error jumps over C++ frames. The readers hold no
// such objects while Lua can raise (a script's __index may).
namespace LuaStack {

// Truncation toward zero, held to the int range (NaN gives 0): every double
// the bindings turn into an int goes through here.
int truncated(double value);

// A required or optional number argument as an int, through truncated().
int checkInt(lua_State* L, int index);
int optInt(lua_State* L, int index, int defaultValue);

// Seconds since the epoch from a script's number, held to the 32-bit range
// bar times are compared in (1970 to 2038); NaN gives 0.
qint64 clampedSecs(double value);

// The handle of the registered table at `index`: its "__uuid", but only when
// the registry entry under that number is this very table; 0 otherwise. Lua
// reuses freed reference numbers, so a table from before a rebuild names
// nothing rather than a newer object.
int handleOf(lua_State* L, int index);

// A number is a Qt::GlobalColor value (0 to 19); a table must hold the
// numbers "r", "g", "b" and "a", none negative. False, with `out` unchanged,
// for anything else.
bool readColor(lua_State* L, int index, QColor* out);

// The numbers "x", "y", "w", "h" of the table on top; false at the first one
// that is missing or not a number, or when the top is no table.
bool readRectFields(lua_State* L, double* x, double* y, double* w, double* h);

// The rectangle x, y, w, h (each truncated toward zero) of the table at
// `index`; false, with `out` unchanged, when a field is missing.
bool rectFromLua(lua_State* L, int index, QRect* out);

// The numbers "w" then "h" as integers; false at the first missing one.
bool readSizeFields(lua_State* L, int index, int out[2]);

// A number gives its value; an array gives the OR of its leading numbers, or
// 1 when it holds none; anything else gives 1.
int readAlignmentFlags(lua_State* L, int index);

// Walks the array on top from index 1: numbers go to `doubles` and `ints`,
// strings (GBK) to `texts`, each list only when given; stops at the first
// other value.
void readArrayValues(lua_State* L, QVector<double>* doubles, QVector<int>* ints, QStringList* texts);

void pushIntTable2(lua_State* L, int a, int b);
void pushIntTable3(lua_State* L, int a, int b, int c);
void pushIntTable4(lua_State* L, int a, int b, int c, int d);

// The text as a GBK string.
void pushGbk(lua_State* L, const QString& text);

// An array of the three texts as GBK strings.
void pushStringTriple(lua_State* L, const QString& a, const QString& b, const QString& c);

// The script's Size.new() / Point.new() with [1] and [2] set. Always pushes
// one value: nil, and false, when the constructor is missing or fails.
bool pushSize(lua_State* L, const QSize& size);
bool pushPoint(lua_State* L, const QPoint& point);

// The live vector, pixmap or indicator-parameter stream named by the table
// at `index`; null for anything else. The last two write a debug line with
// the handle when they find nothing.
KelvoAnalystLua_Vector* vectorFromLua(lua_State* L, int index);
KelvoAnalystLua_Pixmap* pixmapFromLua(lua_State* L, int index);
KelvoAnalystLua_IndicantConfigStream* indicatorStreamFromLua(lua_State* L, int index);

// The living widget object of the script widget table at `index`: its
// "__ref" names the object, and the registry entry under that number is this
// very table. Null for anything else, and once the widget is gone.
KelvoAnalystLua_WidgetObject* widgetObjectFromLua(lua_State* L, int index);
// That object's widget, or null.
QWidget* widgetFromLua(lua_State* L, int index);
// That widget when it is a push button, or null.
QPushButton* buttonFromLua(lua_State* L, int index);

// The history iterator of argument 1; anything else raises an argument
// error for argument 1, "getUuid error!!".
tMerpIterator* iteratorFromLua(lua_State* L);

// A painter object for a paint that is running; the paint's owner calls
// endPainter(painter) before the QPainter ends or goes.
void pushPainter(lua_State* L, QPainter* painter, QWidget* widget);

// Every painter object made for `painter` stops working: later calls find no
// painter, so none reaches a QPainter that has ended.
void endPainter(QPainter* painter);

// The painter of argument 1; null when argument 1 is no painter or its paint
// has ended.
LuaPainterRef* painterFromLua(lua_State* L);

} // namespace LuaStack
