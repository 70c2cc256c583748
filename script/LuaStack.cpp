/*
 * Converts between the Lua stack and Qt values: numbers, texts, colours, rectangles, sizes and
 * arrays on the way in, tables and GBK strings on the way out. The check and opt readers raise a
 * Lua error on a wrong argument, while the read functions leave that decision to the caller.
 * Coordinates and sizes pass through truncated, so large script numbers end at the int limits.
 * registeredNumber ties a script table to the registry entry that its number names.
 */
#include "LuaStack.h"

#include "GbkCodec.h"
#include "KelvoLogging.h"
#include "LuaCall.h"

#include <QColor>
#include <QDebug>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <climits>
#include <cmath>

namespace LuaStack {

namespace {

// Bar times are compared in 32-bit seconds: 2038-01-19 03:14:07 UTC.
constexpr qint64 kLatestSecs = INT_MAX;

// Field `key` of the table at absolute `index` when it is a number: as a
// number and as Lua converts it to an integer, each only when asked for.
bool numberField(lua_State* L, int index, const char* key, lua_Number* number, lua_Integer* integer)
{
    lua_getfield(L, index, key);
    // A numeric string such as "5" does not count as a number here, and the outputs then stay
    // untouched.
    const bool isNumber = lua_type(L, -1) == LUA_TNUMBER;
    if (isNumber && number)
        *number = lua_tonumber(L, -1);
    if (isNumber && integer)
        *integer = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return isNumber;
}

// GBK bytes of a Lua string as text; none gives an empty text.
QString decoded(const char* bytes, size_t length)
{
    return bytes ? GbkCodec::toUnicode(bytes, int(length)) : QString();
}

// The edge of a rectangle side of this length, held so that the far edge
// (edge + length - 1) is an int too; the length is kept.
int heldEdge(int edge, int length)
{
    // Computed in 64 bits, as the sum may not fit an int. Edge 2147483647 with length 10 is moved
    // back to 2147483638, whose far edge is exactly INT_MAX.
    const qint64 far = qint64(edge) + length - 1;
    if (far > INT_MAX)
        return int(qint64(INT_MAX) - length + 1);
    // Reached only with a length of zero or less: edge -2147483648 with length 0 becomes
    // -2147483647.
    if (far < INT_MIN)
        return int(qint64(INT_MIN) - length + 1);
    return edge;
}

void pushIntArray(lua_State* L, std::initializer_list<int> values)
{
    lua_createtable(L, int(values.size()), 0);
    int i = 0;
    for (int value : values) {
        lua_pushinteger(L, value);
        lua_rawseti(L, -2, ++i);
    }
}

// Calls a script constructor without arguments and fills [1] and [2].
bool pushPair(lua_State* L, const char* constructor, int first, int second)
{
    if (!LuaCall::callLuaPath(L, constructor, 0, 1)) {
        // nil takes the place of the missing result, so a caller has a value to return either way.
        lua_pushnil(L);
        return false;
    }
    // A constructor result that is not a table is passed on unfilled and still counts as success.
    if (lua_istable(L, -1)) {
        lua_pushinteger(L, first);
        lua_rawseti(L, -2, 1);
        lua_pushinteger(L, second);
        lua_rawseti(L, -2, 2);
    }
    return true;
}

} // namespace

// Converting a double outside the int range is undefined in C++, so the limits are applied before
// the cast: 1e10 gives 2147483647, -2.9 gives -2 and NaN gives 0.
int truncated(double value)
{
    if (std::isnan(value))
        return 0;
    if (!(value > double(INT_MIN)))
        return INT_MIN;
    if (!(value < double(INT_MAX)))
        return INT_MAX;
    return int(value);
}

// NaN and negative times become 0, 12.9 becomes 12 and 3e9 becomes 2147483647.
qint64 clampedSecs(double value)
{
    if (std::isnan(value) || !(value > 0.0))
        return 0;
    if (!(value < double(kLatestSecs)))
        return kLatestSecs;
    return qint64(value);
}

int checkInt(lua_State* L, int index)
{
    return truncated(luaL_checknumber(L, index));
}

int optInt(lua_State* L, int index, int defaultValue)
{
    // Absent and nil give the default; another value that is not numeric raises. A double holds
    // every int exactly, so the default comes back unchanged.
    return truncated(luaL_optnumber(L, index, defaultValue));
}

QString checkText(lua_State* L, int index)
{
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, index, &length);
    return decoded(bytes, length);
}

QString toText(lua_State* L, int index)
{
    size_t length = 0;
    // Other types give an empty text and no error. lua_tolstring converts a number in place, so
    // that stack slot holds a string afterwards.
    const char* bytes = lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER
        ? lua_tolstring(L, index, &length)
        : nullptr;
    return decoded(bytes, length);
}

int registeredNumber(lua_State* L, int index, const char* field)
{
    // The pushes below would shift what a negative index refers to.
    index = lua_absindex(L, index);
    if (!lua_istable(L, index))
        return 0;
    lua_pushstring(L, field);
    // A raw read, so a number inherited through a metatable's "__index" does not count as the
    // table's own.
    lua_rawget(L, index);
    const lua_Integer number = lua_type(L, -1) == LUA_TNUMBER ? lua_tointeger(L, -1) : 0;
    lua_pop(L, 1);
    // Tested before narrowing to int, where 4294967297 could turn into 1 and name another entry.
    if (number <= 0 || number > INT_MAX)
        return 0;
    lua_rawgeti(L, LUA_REGISTRYINDEX, int(number));
    // The entry must be this very table. A script table that merely copies the number 12 from
    // another one fails here, because entry 12 is the original.
    const bool registered = lua_rawequal(L, -1, index);
    lua_pop(L, 1);
    return registered ? int(number) : 0;
}

int handleOf(lua_State* L, int index)
{
    return registeredNumber(L, index, "__uuid");
}

int kindError(lua_State* L, int arg, const char* kind)
{
    // The message is built on the Lua stack, so this function holds no C++ string when
    // luaL_argerror leaves it.
    return luaL_argerror(L, arg, lua_pushfstring(L, "%s expected, got %s", kind, luaL_typename(L, arg)));
}

bool readColor(lua_State* L, int index, QColor* out)
{
    index = lua_absindex(L, index);
    if (lua_type(L, index) == LUA_TNUMBER) {
        const lua_Integer value = lua_tointeger(L, index);
        // The number form is an index into Qt::GlobalColor, from color0 (0) to transparent (19); 7
        // gives red.
        if (value < Qt::color0 || value > Qt::transparent)
            return false;
        *out = QColor(Qt::GlobalColor(value));
        return true;
    }
    if (!lua_istable(L, index))
        return false;
    static const char* const keys[] = {"r", "g", "b", "a"};
    lua_Integer rgba[4];
    for (int i = 0; i < 4; ++i) {
        // All four fields are required, alpha included. A failure leaves the output as it was,
        // which callers with a default colour rely on.
        if (!numberField(L, index, keys[i], nullptr, &rgba[i]) || rgba[i] < 0)
            return false;
    }
    *out = QColor(int(rgba[0]), int(rgba[1]), int(rgba[2]), int(rgba[3]));
    return true;
}

bool readRectFields(lua_State* L, double* x, double* y, double* w, double* h)
{
    const int top = lua_gettop(L);
    // Stops at the first field that is not a number, so the earlier outputs may already be written
    // when the result is false.
    return lua_istable(L, top) && numberField(L, top, "x", x, nullptr) && numberField(L, top, "y", y, nullptr)
        && numberField(L, top, "w", w, nullptr) && numberField(L, top, "h", h, nullptr);
}

bool rectFromLua(lua_State* L, int index, QRect* out)
{
    lua_pushvalue(L, index);
    double x = 0, y = 0, w = 0, h = 0;
    const bool ok = readRectFields(L, &x, &y, &w, &h);
    lua_pop(L, 1);
    if (ok) {
        // The sizes come first because heldEdge needs them to decide how far an edge has to move.
        const int width = truncated(w);
        const int height = truncated(h);
        const int left = heldEdge(truncated(x), width);
        const int top = heldEdge(truncated(y), height);
        // By its corners: QRect's own sum of edge and length could overflow.
        *out = QRect(QPoint(left, top), QPoint(int(qint64(left) + width - 1), int(qint64(top) + height - 1)));
    }
    return ok;
}

bool readSizeFields(lua_State* L, int index, int out[2])
{
    index = lua_absindex(L, index);
    lua_Number w = 0, h = 0;
    if (!lua_istable(L, index) || !numberField(L, index, "w", &w, nullptr) || !numberField(L, index, "h", &h, nullptr))
        return false;
    out[0] = truncated(w);
    out[1] = truncated(h);
    return true;
}

int readAlignmentFlags(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TNUMBER)
        return int(lua_tointeger(L, index));
    if (!lua_istable(L, index))
        return 1;
    QVector<int> flags;
    lua_pushvalue(L, index);
    readArrayValues(L, nullptr, &flags, nullptr);
    lua_pop(L, 1);
    // An empty list counts as no flags at all and gives the same 1, Qt::AlignLeft, as an absent
    // argument.
    if (flags.isEmpty())
        return 1;
    // The flags are joined bit by bit: {2, 128}, right and vertically centred, gives 130.
    int result = 0;
    for (int flag : flags)
        result |= flag;
    return result;
}

// Reads the table on top of the stack from [1] up to the first value that is neither number nor
// string: {4, "a", true, 5} gives the number 4 and the text "a", and 5 is not reached. Values of a
// kind the caller did not ask for are skipped without a placeholder.
void readArrayValues(lua_State* L, QVector<double>* doubles, QVector<int>* ints, QStringList* texts)
{
    if (!lua_istable(L, -1) || (!doubles && !ints && !texts))
        return;
    // Raw reads: nothing here can raise while the lists are being filled.
    for (int i = 1;; ++i) {
        lua_rawgeti(L, -1, i);
        const int type = lua_type(L, -1);
        if (type == LUA_TNUMBER) {
            if (doubles)
                doubles->append(lua_tonumber(L, -1));
            if (ints)
                ints->append(int(lua_tointeger(L, -1)));
        } else if (type == LUA_TSTRING) {
            if (texts)
                texts->append(toText(L, -1));
        } else {
            lua_pop(L, 1);
            return;
        }
        lua_pop(L, 1);
    }
}

void pushIntTable2(lua_State* L, int a, int b)
{
    pushIntArray(L, {a, b});
}

void pushIntTable3(lua_State* L, int a, int b, int c)
{
    pushIntArray(L, {a, b, c});
}

void pushIntTable4(lua_State* L, int a, int b, int c, int d)
{
    pushIntArray(L, {a, b, c, d});
}

void pushGbk(lua_State* L, const QString& text)
{
    const QByteArray bytes = GbkCodec::fromUnicode(text);
    // Lua copies the bytes, so the local array may go when the function returns.
    lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
}

void pushStringTriple(lua_State* L, const QString& a, const QString& b, const QString& c)
{
    lua_createtable(L, 3, 0);
    int i = 0;
    for (const QString* text : {&a, &b, &c}) {
        pushGbk(L, *text);
        lua_rawseti(L, -2, ++i);
    }
}

bool pushSize(lua_State* L, const QSize& size)
{
    return pushPair(L, "Size.new", size.width(), size.height());
}

bool pushPoint(lua_State* L, const QPoint& point)
{
    // Taken before the call, so the debug line shows the depth the caller had.
    const int top = lua_gettop(L);
    const bool ok = pushPair(L, "Point.new", point.x(), point.y());
    if (!ok)
        qCDebug(lcScript) << "stack top is" << top;
    return ok;
}

} // namespace LuaStack
