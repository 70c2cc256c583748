/*
 * Checks the helpers that carry values between a Lua stack and Qt types: readers for colours,
 * rectangles, sizes and arrays, pushers for tables and painters, and calls of script functions by
 * a dotted path. A typical test makes its own Interpreter, puts a value on the stack with a Lua
 * expression, calls one helper and compares the result. It then looks at the stack height as well,
 * since a helper that leaves or takes one value too many would shift the indexes of its caller.
 * Failing input is paired with a preset output, so that a partly written result shows up.
 */
#include "GbkCodec.h"
#include "KelvoTest_StderrCapture.h"
#include "LuaCall.h"
#include "LuaMetatables.h"
#include "LuaPainterFunctions.h"
#include "LuaStack.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtTest>

#include <lua.hpp>

namespace {

// A fresh interpreter with the standard libraries for one test.
class Interpreter
{
public:
    Interpreter()
        : L(luaL_newstate())
    {
        // The test chunks call setmetatable, table.concat, select, error and debug.getregistry,
        // which do not exist in a bare state.
        luaL_openlibs(L);
    }
    // The object owns the state. Closing it frees the strings and userdata too, so a pointer taken
    // from the stack must not be used after the Interpreter has gone.
    ~Interpreter() { lua_close(L); }

    // Runs a chunk of GBK text; false when it fails (message popped).
    bool run(const QString& text)
    {
        // Chinese text in a chunk reaches Lua as GBK bytes, the form the helpers under test are
        // expected to decode and to produce.
        const QByteArray chunk = GbkCodec::fromUnicode(text);
        // A chunk that does not compile is not called. Whichever of the two steps fails, it leaves
        // one error value on top, so the code below handles both alike. On success LUA_MULTRET
        // keeps all results on the stack, which push() relies on.
        if (luaL_loadbuffer(L, chunk.constData(), size_t(chunk.size()), "test") == LUA_OK
            && lua_pcall(L, 0, LUA_MULTRET, 0) == LUA_OK)
            return true;
        // Printed before the pop, because Lua may free the string once it is off the stack.
        qWarning("%s", lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }

    // Pushes the value of a Lua expression.
    bool push(const QString& expression)
    {
        // The stack grows by exactly one value whatever happens: further results are cut off, and
        // a missing result or a failed run is filled up with nil. Starting from height 0, a failed
        // expression gives height 1 and false, so fixed indexes still hold.
        const int top = lua_gettop(L);
        const bool ok = run(QStringLiteral("return ") + expression);
        lua_settop(L, top + 1);
        return ok;
    }

    // Reads a global as raw bytes, by length, so that zero bytes inside the text survive. The
    // bytes are copied before the pop. A global that is nil or a table gives an empty array, which
    // compares equal to an empty text; a number is read as its text.
    QByteArray globalString(const char* name)
    {
        lua_getglobal(L, name);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        const QByteArray bytes = text ? QByteArray(text, int(length)) : QByteArray();
        lua_pop(L, 1);
        return bytes;
    }

    // Public because the tests hand it straight to the helpers and check the stack through it.
    lua_State* L;
};

} // namespace

// Qt Test runs the private slots in order and calls a test once per row of the slot that bears its
// name with _data added. Tests that use Lua build their interpreter inside the test, so no globals
// or registry entries pass from one row to the next.
class tst_LuaStack : public QObject
{
    Q_OBJECT

private slots:
    void readColor_data();
    void readColor();
    void rectFromLua_data();
    void rectFromLua();
    void readSizeFields_data();
    void readSizeFields();
    void readAlignmentFlags_data();
    void readAlignmentFlags();
    void readArrayValuesSortsByType();
    void handleOfNeedsTheRegisteredTable();
    void pushesArraysAndGbkTexts();
    void pushSizeAndPointUseScriptConstructors();
    void pushSizeWithoutConstructorPushesNil_data();
    void pushSizeWithoutConstructorPushesNil();
    void painterRoundTrip();
    void painterEndsWithItsPaint();
    void truncated_data();
    void truncated();
    void metatablesRegistered_data();
    void metatablesRegistered();
    void callLuaPathFailuresLeaveStack_data();
    void callLuaPathFailuresLeaveStack();
    void callLuaPathThreeParts();
    void callLuaPathReportsCallError();
};

void tst_LuaStack::readColor_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QColor>("color");

    // The same colour that readColor() puts into its output beforehand: in the rows that fail it
    // proves that nothing was written, not even the fields that were readable.
    const QColor unchanged(1, 1, 1, 1);
    // Plain numbers are values of Qt::GlobalColor. They end with transparent at 19, so 20 is the
    // first one outside.
    QTest::newRow("number 7 is red") << "7" << true << QColor(Qt::red);
    QTest::newRow("number 19 is transparent") << "19" << true << QColor(Qt::transparent);
    QTest::newRow("number 20 is no global colour") << "20" << false << unchanged;
    QTest::newRow("negative number") << "-1" << false << unchanged;
    QTest::newRow("rgba table") << "{r=10, g=20, b=30, a=40}" << true << QColor(10, 20, 30, 40);
    QTest::newRow("fractions truncated") << "{r=10.9, g=20, b=30, a=255}" << true << QColor(10, 20, 30, 255);
    QTest::newRow("no alpha") << "{r=255, g=0, b=0}" << false << unchanged;
    QTest::newRow("negative alpha") << "{r=1, g=2, b=3, a=-1}" << false << unchanged;
    // Lua would turn '1' into a number by itself. The row demands a check of the field's type
    // instead of such a conversion.
    QTest::newRow("text field") << "{r='1', g=2, b=3, a=4}" << false << unchanged;
    QTest::newRow("index form only") << "{1, 2, 3, 4}" << false << unchanged;
    // The table itself is empty and its fields come from a metamethod, so the fields must be
    // looked up with metamethods and not raw.
    QTest::newRow("names answered by __index")
        << "setmetatable({}, {__index = function(t, k) return ({r=4, g=5, b=6, a=7})[k] end})" << true
        << QColor(4, 5, 6, 7);
    QTest::newRow("string") << "'red'" << false << unchanged;
    QTest::newRow("nil") << "nil" << false << unchanged;
}

void tst_LuaStack::readColor()
{
    QFETCH(QString, value);
    QFETCH(bool, ok);
    QFETCH(QColor, color);

    Interpreter lua;
    QVERIFY(lua.push(value));
    QColor out(1, 1, 1, 1);
    // With a relative index, a field pushed during the read makes -1 mean something else. The
    // table rows would fail if the helper did not allow for that.
    QCOMPARE(LuaStack::readColor(lua.L, -1, &out), ok);
    QCOMPARE(out, color);
    // Only the value itself may be left: fields pushed while reading have to be popped on the
    // failing paths too.
    QCOMPARE(lua_gettop(lua.L), 1);
}

void tst_LuaStack::rectFromLua_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QRect>("rect");

    const QRect unchanged(7, 7, 7, 7);
    // QRect's corner points are inclusive: x 1 and width 10 end at 1 + 10 - 1 = 10, and y 0 with
    // height 5 ends at 4.
    QTest::newRow("fraction of x dropped") << "{x=1.9, y=0, w=10, h=5}" << true << QRect(QPoint(1, 0), QPoint(10, 4));
    // x becomes -1, not -2, and w becomes 3, so the right edge is -1 + 3 - 1 = 1.
    QTest::newRow("toward zero when negative")
        << "{x=-1.5, y=2, w=3.7, h=1}" << true << QRect(QPoint(-1, 2), QPoint(1, 2));
    QTest::newRow("missing h") << "{x=1, y=2, w=3}" << false << unchanged;
    QTest::newRow("w is text") << "{x=1, y=2, w='3', h=4}" << false << unchanged;
    QTest::newRow("index form only") << "{1, 2, 3, 4}" << false << unchanged;
    QTest::newRow("number") << "5" << false << unchanged;
    QTest::newRow("nil") << "nil" << false << unchanged;
    // The far edge must be an int too: an empty side starting at INT_MIN
    // starts one later.
    QTest::newRow("huge values held to int")
        << "{x=1e300, y=-1e300, w=0, h=0}" << true << QRect(INT_MAX, INT_MIN + 1, 0, 0);
    // The size is kept and the position gives way. 2147483000 + 1000 - 1 lies past INT_MAX, so the
    // left edge moves back to INT_MAX - 999 and the width stays 1000. The negative height works
    // the other way round: the top moves up to INT_MIN + 1001, which keeps -1000.
    QTest::newRow("far edge held to int") << "{x=2147483000, y=-2147483000, w=1000, h=-1000}" << true
                                          << QRect(QPoint(INT_MAX - 999, INT_MIN + 1001), QPoint(INT_MAX, INT_MIN));
}

void tst_LuaStack::rectFromLua()
{
    QFETCH(QString, value);
    QFETCH(bool, ok);
    QFETCH(QRect, rect);

    Interpreter lua;
    QVERIFY(lua.push(value));
    // A value above the table makes the helper work at -2 instead of the top, and shows afterwards
    // that it neither removed nor replaced what lies there.
    lua_pushinteger(lua.L, 99);
    QRect out(7, 7, 7, 7);
    QCOMPARE(LuaStack::rectFromLua(lua.L, -2, &out), ok);
    QCOMPARE(out, rect);
    QCOMPARE(lua_gettop(lua.L), 2);
    QCOMPARE(lua_tointeger(lua.L, -1), lua_Integer(99));
}

void tst_LuaStack::readSizeFields_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");

    QTest::newRow("both") << "{w=3, h=4}" << true << 3 << 4;
    // Truncation goes toward zero, so -4.9 gives -4. A negative size is accepted as it is.
    QTest::newRow("fractions truncated") << "{w=3.9, h=-4.9}" << true << 3 << -4;
    // Both or nothing: w is readable here, yet its place must keep -1 because h is missing.
    QTest::newRow("missing h") << "{w=3}" << false << -1 << -1;
    QTest::newRow("w is text") << "{w='x', h=4}" << false << -1 << -1;
    QTest::newRow("number") << "5" << false << -1 << -1;
}

void tst_LuaStack::readSizeFields()
{
    QFETCH(QString, value);
    QFETCH(bool, ok);
    QFETCH(int, w);
    QFETCH(int, h);

    Interpreter lua;
    QVERIFY(lua.push(value));
    int out[2] = {-1, -1};
    QCOMPARE(LuaStack::readSizeFields(lua.L, -1, out), ok);
    QCOMPARE(out[0], w);
    QCOMPARE(out[1], h);
    QCOMPARE(lua_gettop(lua.L), 1);
}

void tst_LuaStack::readAlignmentFlags_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("flags");

    // 1 | 32 = 33.
    QTest::newRow("array ORed") << "{1, 32}" << 33;
    // Without any number the answer is 1. The row "array of 0" marks the limit of this rule: a 0
    // that was read counts as an answer and is not replaced by 1.
    QTest::newRow("empty array") << "{}" << 1;
    QTest::newRow("nil") << "nil" << 1;
    QTest::newRow("number") << "132" << 132;
    QTest::newRow("string") << "'left'" << 1;
    QTest::newRow("strings skipped, not stopping") << "{'left', 4}" << 4;
    // The 8 behind the boolean must not be reached, or the result would be 4 | 8 = 12. A string,
    // by contrast, is passed over.
    QTest::newRow("stops at a boolean") << "{4, true, 8}" << 4;
    QTest::newRow("array of 0") << "{0}" << 0;
}

void tst_LuaStack::readAlignmentFlags()
{
    QFETCH(QString, value);
    QFETCH(int, flags);

    Interpreter lua;
    QVERIFY(lua.push(value));
    QCOMPARE(LuaStack::readAlignmentFlags(lua.L, 1), flags);
    QCOMPARE(lua_gettop(lua.L), 1);
}

void tst_LuaStack::readArrayValuesSortsByType()
{
    Interpreter lua;
    // Numbers go into both number lists, truncated in the one for ints (1.5 gives 1), and texts
    // into the third. The boolean ends the reading, which is why 3 turns up nowhere.
    QVERIFY(lua.push(QStringLiteral("{1.5, '价格', 2, false, 3}")));

    QVector<double> doubles;
    QVector<int> ints;
    QStringList texts;
    LuaStack::readArrayValues(lua.L, &doubles, &ints, &texts);
    QCOMPARE(doubles, QVector<double>({1.5, 2.0}));
    QCOMPARE(ints, QVector<int>({1, 2}));
    QCOMPARE(texts, QStringList{QStringLiteral("价格")});

    QVector<int> onlyInts;
    // A null list means that this type is not wanted; values of the other types are still passed
    // over without ending the read.
    LuaStack::readArrayValues(lua.L, nullptr, &onlyInts, nullptr);
    QCOMPARE(onlyInts, QVector<int>({1, 2}));
    QCOMPARE(lua_gettop(lua.L), 1);

    // The helper takes the top of the stack. A number there is no array, and the lists filled
    // above keep their two entries instead of being emptied.
    lua_pushinteger(lua.L, 5);
    LuaStack::readArrayValues(lua.L, &doubles, &ints, &texts);
    QCOMPARE(doubles.size(), 2);
}

void tst_LuaStack::handleOfNeedsTheRegisteredTable()
{
    Interpreter lua;
    lua_State* L = lua.L;

    // Registers a fresh table the way registered objects do.
    auto registerTable = [L]() {
        // luaL_ref pops the copy and leaves the original on the stack. Afterwards the registry
        // slot leads to the table and the table's __uuid leads to the slot, the two links that
        // handleOf needs to agree.
        lua_newtable(L);
        lua_pushvalue(L, -1);
        const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pushinteger(L, ref);
        lua_setfield(L, -2, "__uuid");
        return ref;
    };

    const int first = registerTable();
    QCOMPARE(LuaStack::handleOf(L, -1), first);

    QVERIFY(lua.push(QStringLiteral("{}")));
    QCOMPARE(LuaStack::handleOf(L, -1), 0);
    QVERIFY(lua.push(QStringLiteral("{__uuid = 'x'}")));
    QCOMPARE(LuaStack::handleOf(L, -1), 0);
    // The right number in the wrong table: the registry slot holds another table than this one, so
    // the number alone must not be taken as a handle.
    QVERIFY(lua.push(QString("{__uuid = %1}").arg(first)));
    QCOMPARE(LuaStack::handleOf(L, -1), 0);
    QVERIFY(lua.push(QStringLiteral("42")));
    QCOMPARE(LuaStack::handleOf(L, -1), 0);
    // Drops the four probes and keeps the first table at index 1, where the last part of the test
    // expects it.
    lua_settop(L, 1);

    // The number comes back for the next table: the old one names nothing.
    luaL_unref(L, LUA_REGISTRYINDEX, first);
    // luaL_ref hands out a freed number again, so both tables now carry the same __uuid. The
    // comparison below makes sure that this really happened, since otherwise the check of the old
    // table would prove little.
    const int second = registerTable();
    QCOMPARE(second, first);
    QCOMPARE(LuaStack::handleOf(L, 2), second);
    QCOMPARE(LuaStack::handleOf(L, 1), 0);
    QCOMPARE(lua_gettop(L), 2);
}

void tst_LuaStack::pushesArraysAndGbkTexts()
{
    Interpreter lua;
    LuaStack::pushIntTable2(lua.L, 1, -2);
    lua_setglobal(lua.L, "t2");
    LuaStack::pushIntTable3(lua.L, 1, 2, 3);
    lua_setglobal(lua.L, "t3");
    LuaStack::pushIntTable4(lua.L, 4, 3, 2, 1);
    lua_setglobal(lua.L, "t4");
    // The empty middle text must arrive as an empty string. A nil there would leave a hole, and
    // table.concat would raise an error.
    LuaStack::pushStringTriple(lua.L, QStringLiteral("白银"), QString(), QStringLiteral("AG"));
    lua_setglobal(lua.L, "s3");

    QVERIFY(lua.run(QStringLiteral("joined = table.concat(t2, ',') .. ';' .. table.concat(t3, ',') .. ';'"
                                   " .. table.concat(t4, ',') .. ';' .. #t2 .. #t3 .. #t4")));
    // The last three digits are the table lengths 2, 3 and 4, which would give away an extra or a
    // missing element.
    QCOMPARE(lua.globalString("joined"), QByteArray("1,-2;1,2,3;4,3,2,1;234"));
    QVERIFY(lua.run(QStringLiteral("triple = table.concat(s3, '|') .. #s3")));
    QCOMPARE(lua.globalString("triple"), GbkCodec::fromUnicode(QStringLiteral("白银||AG3")));
}

void tst_LuaStack::pushSizeAndPointUseScriptConstructors()
{
    Interpreter lua;
    // The constructors ignore their arguments and return a table with just a mark. A text such as
    // "size3,4" therefore needs both: the table made by the script, and numbers written into [1]
    // and [2] after the call.
    QVERIFY(lua.run(QStringLiteral("Size = {new = function() return {kind = 'size'} end}\n"
                                   "Point = {new = function() return {kind = 'point'} end}")));
    QVERIFY(LuaStack::pushSize(lua.L, QSize(3, 4)));
    lua_setglobal(lua.L, "s");
    QVERIFY(LuaStack::pushPoint(lua.L, QPoint(-5, 6)));
    lua_setglobal(lua.L, "p");
    QCOMPARE(lua_gettop(lua.L), 0);
    QVERIFY(lua.run(QStringLiteral("text = s.kind .. s[1] .. ',' .. s[2] .. p.kind .. p[1] .. ',' .. p[2]")));
    QCOMPARE(lua.globalString("text"), QByteArray("size3,4point-5,6"));
}

void tst_LuaStack::pushSizeWithoutConstructorPushesNil_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("stderrText");

    QTest::newRow("no constructors") << QString() << QByteArray();
    // error() puts the chunk's name and line in front of its text, so the test looks for the
    // message inside the output instead of comparing the whole.
    QTest::newRow("constructors raise")
        << "Size = {new = function() error('no size') end}\nPoint = {new = function() error('no point') end}"
        << QByteArray("no size");
}

void tst_LuaStack::pushSizeWithoutConstructorPushesNil()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, stderrText);

    Interpreter lua;
    QVERIFY(lua.run(setup));
    // A value below the results shows that a failed push still adds exactly one nil: 1 + 2 pushes
    // = height 3. Callers can thus count on one value whether the push returned true or false.
    lua_pushinteger(lua.L, 1);
    KelvoTest_StderrCapture capture;
    QVERIFY(!LuaStack::pushSize(lua.L, QSize(1, 2)));
    QVERIFY(!LuaStack::pushPoint(lua.L, QPoint(1, 2)));
    const QByteArray written = capture.text();
    QCOMPARE(lua_gettop(lua.L), 3);
    QVERIFY(lua_isnil(lua.L, 2));
    QVERIFY(lua_isnil(lua.L, 3));
    // An empty expectation is a demand too: a missing constructor is an ordinary case and must
    // write nothing to stderr.
    QVERIFY2(stderrText.isEmpty() ? written.isEmpty() : written.contains(stderrText), written.constData());
}

void tst_LuaStack::painterRoundTrip()
{
    Interpreter lua;
    LuaMetatables::registerAllMetatables(lua.L);
    // Addresses with no object behind them. They may be stored and compared but not dereferenced.
    auto* painter = reinterpret_cast<QPainter*>(0x10);
    auto* widget = reinterpret_cast<QWidget*>(0x20);

    LuaPainterFunctions::pushPainter(lua.L, painter, widget);
    const LuaPainterRef* ref = LuaPainterFunctions::toPainter(lua.L, 1);
    QVERIFY(ref);
    QCOMPARE(ref->painter, painter);
    QCOMPARE(ref->widget, widget);
    lua_setglobal(lua.L, "p");
    QVERIFY(lua.run(QStringLiteral("text = tostring(p)")));
    QCOMPARE(lua.globalString("text"), QByteArray("ZozivUrar userdata"));

    // Has the right size but no metatable, and its memory is not initialised. It must be refused
    // for the missing metatable, without its contents being relied on.
    lua_newuserdata(lua.L, sizeof(LuaPainterRef));
    QVERIFY(!LuaPainterFunctions::toPainter(lua.L, 1));
    lua_settop(lua.L, 0);
    lua_newtable(lua.L);
    QVERIFY(!LuaPainterFunctions::toPainter(lua.L, 1));
}

void tst_LuaStack::painterEndsWithItsPaint()
{
    Interpreter lua;
    LuaMetatables::registerAllMetatables(lua.L);
    auto* first = reinterpret_cast<QPainter*>(0x30);
    auto* second = reinterpret_cast<QPainter*>(0x40);

    LuaPainterFunctions::pushPainter(lua.L, first, nullptr);
    // Two paints are open at once, at indexes 1 and 2, so ending one can be told apart from ending
    // all.
    LuaPainterFunctions::pushPainter(lua.L, second, nullptr);
    QCOMPARE(LuaPainterFunctions::toPainter(lua.L, 1)->painter, first);
    LuaPainterFunctions::endPainter(first);
    QVERIFY(!LuaPainterFunctions::toPainter(lua.L, 1));
    // The other paint goes on.
    lua_remove(lua.L, 1);
    QCOMPARE(LuaPainterFunctions::toPainter(lua.L, 1)->painter, second);
    LuaPainterFunctions::endPainter(second);
    QVERIFY(!LuaPainterFunctions::toPainter(lua.L, 1));

    // A new paint on the same QPainter does not revive the old object.
    LuaPainterFunctions::pushPainter(lua.L, second, nullptr);
    // Index 1 is still the ended object and index 2 the new one, both made for the same address.
    // Validity thus belongs to the single push and not to the QPainter's address.
    QVERIFY(!LuaPainterFunctions::toPainter(lua.L, 1));
    lua_remove(lua.L, 1);
    QVERIFY(LuaPainterFunctions::toPainter(lua.L, 1));
    LuaPainterFunctions::endPainter(second);
}

void tst_LuaStack::truncated_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("result");

    QTest::newRow("fraction dropped") << 2.9 << 2;
    QTest::newRow("toward zero when negative") << -2.9 << -2;
    // Converting NaN or an out-of-range double to int is undefined in C++, so these rows need an
    // explicit answer: 0 for NaN and the nearer int limit for the others.
    QTest::newRow("NaN") << qQNaN() << 0;
    QTest::newRow("infinity") << qInf() << INT_MAX;
    QTest::newRow("minus infinity") << -qInf() << INT_MIN;
    QTest::newRow("above the int range") << 1e300 << INT_MAX;
    QTest::newRow("below the int range") << -1e300 << INT_MIN;
    // Drops to one below INT_MAX; rounding would give INT_MAX itself.
    QTest::newRow("just inside") << 2147483646.9 << 2147483646;
    QTest::newRow("INT_MIN itself") << double(INT_MIN) << INT_MIN;
}

void tst_LuaStack::truncated()
{
    QFETCH(double, value);
    QFETCH(int, result);

    QCOMPARE(LuaStack::truncated(value), result);
}

void tst_LuaStack::metatablesRegistered_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("global");
    QTest::addColumn<bool>("selfIndex");
    QTest::addColumn<bool>("toString");

    // These are found in the registry under their name but not as globals, and they serve as their
    // own __index.
    for (const char* name : {"merp.meta", "market.meta", "merpiter.meta", "paint.meta"})
        QTest::newRow(name) << name << false << true << true;
    for (const char* name : {"widget.meta", "pi.meta", "scrb.meta", "btn.meta", "aa.meta", "lab.meta", "gw.meta",
                             "pixmap.meta", "ics.meta", "displaylist.meta"})
        QTest::newRow(name) << name << true << true << true;
    QTest::newRow("vector.meta") << "vector.meta" << true << false << true;
    QTest::newRow("ctrl.meta") << "ctrl.meta" << true << false << false;
}

void tst_LuaStack::metatablesRegistered()
{
    QFETCH(QString, name);
    QFETCH(bool, global);
    QFETCH(bool, selfIndex);
    QFETCH(bool, toString);

    Interpreter lua;
    LuaMetatables::registerAllMetatables(lua.L);
    QCOMPARE(lua_gettop(lua.L), 0);
    const QByteArray key = name.toLatin1();

    luaL_getmetatable(lua.L, key.constData());
    QVERIFY(lua_istable(lua.L, 1));
    // The whole name, dot included, is one key of the global table; it is not a path of two parts.
    lua_getglobal(lua.L, key.constData());
    // Compares identity, not contents. From here on index 1 is the registry's table, 2 the global
    // or nil, and 3 the __index field.
    QCOMPARE(lua_rawequal(lua.L, 1, 2) == 1, global);
    if (!global)
        QVERIFY(lua_isnil(lua.L, 2));
    lua_getfield(lua.L, 1, "__index");
    QCOMPARE(lua_rawequal(lua.L, 1, 3) == 1, selfIndex);
    lua_settop(lua.L, 0);

    // Calls __tostring directly on an empty table that carries the metatable, so no real object is
    // needed. A metatable without the function yields 'none'.
    QVERIFY(lua.run(QString("local meta = debug.getregistry()['%1']\n"
                            "text = meta.__tostring and meta.__tostring(setmetatable({}, meta)) or 'none'")
                        .arg(name)));
    QCOMPARE(lua.globalString("text"), toString ? QByteArray("ZozivUrar userdata") : QByteArray("none"));
}

void tst_LuaStack::callLuaPathFailuresLeaveStack_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("stderrText");

    QTest::newRow("first part nil") << QString() << "Point.new" << QByteArray();
    QTest::newRow("last part missing") << "Point = {}"
                                       << "Point.new" << QByteArray();
    QTest::newRow("middle part no table") << "a = {b = 5}"
                                          << "a.b.c" << QByteArray();
    QTest::newRow("last part no function") << "a = {b = {c = 5}}"
                                           << "a.b.c" << QByteArray();
    // The table does have an entry under the empty name, and it is a function. A plain lookup
    // would succeed, so the path has to be refused for its form. The trailing dot below is the
    // same case at the end.
    QTest::newRow("empty part") << "a = {[''] = {b = function() end}}"
                                << "a..b" << QByteArray();
    QTest::newRow("trailing dot") << "a = {[''] = function() end}"
                                  << "a." << QByteArray();
    // Even reading a global can raise an error here. It must be caught and written to stderr,
    // unlike the other rows, which fail silently.
    QTest::newRow("lookup raises") << "setmetatable(_G, {__index = function(t, k) error('undefined global ' .. k) end})"
                                   << "Nope.new" << QByteArray("undefined global Nope");
}

void tst_LuaStack::callLuaPathFailuresLeaveStack()
{
    QFETCH(QString, setup);
    QFETCH(QString, path);
    QFETCH(QByteArray, stderrText);

    Interpreter lua;
    QVERIFY(lua.run(setup));
    // The 2 on top is the argument of the call and the 1 lies below it. After a failure both must
    // still be there, so the caller remains the one who removes the arguments.
    lua_pushinteger(lua.L, 1);
    lua_pushinteger(lua.L, 2);
    KelvoTest_StderrCapture capture;
    QVERIFY(!LuaCall::callLuaPath(lua.L, path.toLatin1().constData(), 1, 1));
    const QByteArray written = capture.text();
    QCOMPARE(lua_gettop(lua.L), 2);
    QCOMPARE(lua_tointeger(lua.L, 1), lua_Integer(1));
    QCOMPARE(lua_tointeger(lua.L, 2), lua_Integer(2));
    QVERIFY2(stderrText.isEmpty() ? written.isEmpty() : written.contains(stderrText), written.constData());
}

void tst_LuaStack::callLuaPathThreeParts()
{
    Interpreter lua;
    // The function sees only copies of the arguments: no table of the path.
    QVERIFY(lua.run(QStringLiteral("a = {b = {c = function(...)\n"
                                   "  return select('#', ...), table.concat({...}, ',') end}}")));
    lua_pushliteral(lua.L, "below");
    lua_pushinteger(lua.L, 7);
    lua_pushinteger(lua.L, 8);
    QVERIFY(LuaCall::callLuaPath(lua.L, "a.b.c", 2, 2));
    // Arguments stay after a success too, with the results above them: "below", 7, 8, then the
    // count 2 and the text "7,8" make five.
    QCOMPARE(lua_gettop(lua.L), 5);
    QCOMPARE(QByteArray(lua_tostring(lua.L, 1)), QByteArray("below"));
    QCOMPARE(lua_tointeger(lua.L, 2), lua_Integer(7));
    QCOMPARE(lua_tointeger(lua.L, 3), lua_Integer(8));
    QCOMPARE(lua_tointeger(lua.L, 4), lua_Integer(2));
    QCOMPARE(QByteArray(lua_tostring(lua.L, 5)), QByteArray("7,8"));

    lua_settop(lua.L, 0);
    // With no arguments the function still returns two values, the count 0 and an empty text, and
    // LUA_MULTRET keeps both.
    QVERIFY(LuaCall::callLuaPath(lua.L, "a.b.c", 0, LUA_MULTRET));
    QCOMPARE(lua_gettop(lua.L), 2);
    QCOMPARE(lua_tointeger(lua.L, 1), lua_Integer(0));
}

void tst_LuaStack::callLuaPathReportsCallError()
{
    Interpreter lua;
    // Level 0 keeps the position out of the message, so the output can be compared exactly. Odd
    // raises a table, which has no text of its own and needs a substitute message.
    QVERIFY(lua.run(QStringLiteral("Rect = {new = function(t) error('bad rect ' .. t[1], 0) end}\n"
                                   "Odd = {new = function() error({}) end}")));
    LuaStack::pushIntTable4(lua.L, 1, 2, 3, 4);
    {
        // The block ends this capture before the next one starts, so the two outputs stay apart.
        KelvoTest_StderrCapture capture;
        QVERIFY(!LuaCall::callLuaPath(lua.L, "Rect.new", 1, 1));
        QCOMPARE(capture.text(), QByteArray("bad rect 1\n"));
    }
    QCOMPARE(lua_gettop(lua.L), 1);
    {
        KelvoTest_StderrCapture capture;
        QVERIFY(!LuaCall::callLuaPath(lua.L, "Odd.new", 0, 1));
        QCOMPARE(capture.text(), QByteArray("(error object is a table value)\n"));
    }
    QCOMPARE(lua_gettop(lua.L), 1);
}

// None of the tests needs a window system: colours and rectangles are plain values, and the
// painters are mere addresses.
QTEST_GUILESS_MAIN(tst_LuaStack)
#include "tst_LuaStack.moc"
