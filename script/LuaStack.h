#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <lua.hpp>

class QColor;
class QPoint;
class QRect;
class QSize;

// Reading native values from the Lua stack and pushing them back.
//
// How a binding function reads its arguments:
// - Plain arguments (numbers, texts) are checked with the readers below
//   before anything with a destructor is made: a Lua error jumps over C++
//   frames. The readers hold no such objects while Lua can raise (a
//   script's __index may).
// - Objects are converted by their kind's function file (LuaPixmapFunctions,
//   LuaWidgetFunctions, ...): checkX raises an argument error that names the
//   argument and the kind, as luaL_checkudata does; toX gives null, for the
//   functions that do nothing without a live object.
// - Order: a function checks its required arguments first and looks its
//   object up after, so a wrong call raises whether or not the object still
//   lives. A function that takes a painter is the exception: it looks at the
//   painter first (argument 1 of every "paint.meta" function) and, without a
//   painter whose paint runs, does nothing and checks nothing else; so does
//   "__contextmenu" without a living widget.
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

// A required text argument (a string or a number), decoded from GBK.
QString checkText(lua_State* L, int index);
// The value at `index` as text when it is a string or a number, decoded
// from GBK; empty for anything else. Never raises.
QString toText(lua_State* L, int index);

// The number in field `field` of the table at `index`, but only when the
// registry entry under that number is this very table; 0 otherwise. Lua
// reuses freed reference numbers, so a table from before a rebuild names
// nothing rather than a newer object.
int registeredNumber(lua_State* L, int index, const char* field);

// The handle of the registered table at `index`: its "__uuid", checked as
// registeredNumber does.
int handleOf(lua_State* L, int index);

// Raises the argument error of a converter: "<kind> expected, got <type>".
int kindError(lua_State* L, int arg, const char* kind);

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

} // namespace LuaStack
