/*
 * Checks how C++ binding code turns a Lua argument back into the native object behind it. A C
 * function registered as a Lua global forwards its second argument to the converter chosen by its
 * first, so a test row is a kind name plus a Lua expression. initTestCase leaves the objects the
 * expressions refer to in Lua globals, and the rows then share them, some live and some already
 * released or ended. A live object must yield true, while a wrong or dead one must yield the exact
 * text of the converter's argument error.
 */
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "LuaDisplayListFunctions.h"
#include "LuaIndicantStreamFunctions.h"
#include "LuaIteratorFunctions.h"
#include "LuaMarketFunctions.h"
#include "LuaMerpFunctions.h"
#include "LuaPainterFunctions.h"
#include "LuaPixmapFunctions.h"
#include "LuaVectorFunctions.h"
#include "LuaWidgetFunctions.h"
#include "tMerp.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// probe(kind, value): true when the kind's converter takes argument 2; the
// converter's argument error otherwise.
int probe(lua_State* L)
{
    const char* kind = luaL_checkstring(L, 1);
    const void* object = nullptr;
    // The test rows spell the kind names out, so a metatable constant that changes its text falls
    // through to the "no such kind" error. That error names argument 1, which keeps it distinct
    // from a converter rejecting argument 2.
    if (std::strcmp(kind, LuaMerpFunctions::kMetatable) == 0)
        object = LuaMerpFunctions::checkMerp(L, 2);
    else if (std::strcmp(kind, LuaMarketFunctions::kMetatable) == 0)
        object = LuaMarketFunctions::checkMarket(L, 2);
    else if (std::strcmp(kind, LuaIteratorFunctions::kMetatable) == 0)
        object = LuaIteratorFunctions::checkIterator(L, 2);
    else if (std::strcmp(kind, LuaPainterFunctions::kMetatable) == 0)
        object = LuaPainterFunctions::checkPainter(L, 2);
    else if (std::strcmp(kind, LuaWidgetFunctions::kWidgetMetatable) == 0)
        object = LuaWidgetFunctions::checkWidgetObject(L, 2);
    else if (std::strcmp(kind, LuaPixmapFunctions::kMetatable) == 0)
        object = LuaPixmapFunctions::checkPixmap(L, 2);
    else if (std::strcmp(kind, LuaIndicantStreamFunctions::kMetatable) == 0)
        object = LuaIndicantStreamFunctions::checkStream(L, 2);
    else if (std::strcmp(kind, LuaDisplayListFunctions::kMetatable) == 0)
        object = LuaDisplayListFunctions::checkDisplayList(L, 2);
    else if (std::strcmp(kind, LuaVectorFunctions::kMetatable) == 0)
        object = LuaVectorFunctions::checkVector(L, 2);
    else
        return luaL_argerror(L, 1, "no such kind");
    // A converter that returned null without raising would give false here, which matches neither
    // form of expected result.
    lua_pushboolean(L, object != nullptr);
    return 1;
}

} // namespace

// Each kind's converter hands back the live object it is given, and raises an
// argument error naming the argument and the kind for anything else: what
// new binding functions read their object arguments with.
class tst_ScriptKinds : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the rows and cleanupTestCase once after them, so a row that
    // released a shared object would change the rows after it.
    void initTestCase();
    void cleanupTestCase();
    void converters_data();
    void converters();

private:
    lua_State* L() const { return KelvoAnalystLua_ScriptHost::instance()->interpreter(); }

    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    // Declared before m_painter, so the image is still there if the painter is destroyed along
    // with the members.
    QImage m_image{8, 8, QImage::Format_RGB32};
    std::unique_ptr<QPainter> m_painter;
    // Not begun on any device; its address serves as the identity of a painter that was pushed to
    // Lua and then ended.
    QPainter m_endedPainter;
};

void tst_ScriptKinds::initTestCase()
{
    m_market.reset(new KelvoTest_MarketFixture);
    QVERIFY(m_market->rebuild());
    // The bar is in place before the iterator row evaluates ag:__iterator(0).
    m_market->ag()->histories[0].append(QSharedPointer<tBar>(new tBar(false)));
    // The global's name is part of the expected errors ("to 'probe'"), so renaming it means
    // changing those texts as well.
    lua_register(L(), "probe", probe);

    m_painter.reset(new QPainter(&m_image));
    LuaPainterFunctions::pushPainter(L(), m_painter.get(), nullptr);
    lua_setglobal(L(), "painter");
    LuaPainterFunctions::pushPainter(L(), &m_endedPainter, nullptr);
    lua_setglobal(L(), "ended");
    // Ending comes after the push: the global "ended" still holds a userdata, but the converter
    // must now refuse it.
    LuaPainterFunctions::endPainter(&m_endedPainter);

    // These are globals, not locals, because the rows run later as chunks of their own. The
    // "released" table keeps the Lua values reachable after __release, so the rows can pass in
    // values whose native object has ended.
    QCOMPARE(KelvoTest_Lua::run(L(),
                                "ag = datapool[7].merps[1]; market = datapool[7]\n"
                                "widget = _G['widget.meta'].new({}, nil, true)\n"
                                "released = {pixmap = _G['pixmap.meta'].new(2, 2),"
                                " stream = _G['ics.meta'].new(1, false), vector = _G['vector.meta'].new(1)}\n"
                                "released.pixmap:__release() released.stream:__release()"
                                " _G['vector.meta'].__release(released.vector)"),
             QByteArray());
}

void tst_ScriptKinds::cleanupTestCase()
{
    // The Lua side is told first, while the QPainter still exists, since the global "painter"
    // outlives this call.
    LuaPainterFunctions::endPainter(m_painter.get());
    m_painter.reset();
    m_market.reset();
}

void tst_ScriptKinds::converters_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("result");

    // Builds the full message from the part in brackets: "getUuid error!!" becomes "error: test:1:
    // bad argument #2 to 'probe' (getUuid error!!)".
    const auto error
        = [](const char* text) { return QByteArray("error: test:1: bad argument #2 to 'probe' (") + text + ")"; };
    QTest::newRow("commodity") << "merp.meta"
                               << "ag" << QByteArray("true");
    // Both kinds are plain tables to Lua, hence "got table"; telling them apart takes more than
    // the Lua type.
    QTest::newRow("market for a commodity") << "merp.meta"
                                            << "market" << error("merp.meta expected, got table");
    QTest::newRow("market") << "market.meta"
                            << "market" << QByteArray("true");
    QTest::newRow("commodity for a market") << "market.meta"
                                            << "ag" << error("market.meta expected, got table");
    QTest::newRow("iterator") << "merpiter.meta"
                              << "ag:__iterator(0)" << QByteArray("true");
    QTest::newRow("table for an iterator: the scripts' own message") << "merpiter.meta"
                                                                     << "{}" << error("getUuid error!!");
    QTest::newRow("painter of a running paint") << "paint.meta"
                                                << "painter" << QByteArray("true");
    QTest::newRow("painter whose paint ended") << "paint.meta"
                                               << "ended" << error("paint.meta expected, got userdata");
    QTest::newRow("widget") << "widget.meta"
                            << "widget" << QByteArray("true");
    QTest::newRow("plain table for a widget") << "widget.meta"
                                              << "{}" << error("widget.meta expected, got table");
    // Copying __ref into a fresh table does not make it a widget, so the reference alone must not
    // satisfy the converter.
    QTest::newRow("widget's own table copied") << "widget.meta"
                                               << "{__ref = widget.__ref}" << error("widget.meta expected, got table");
    QTest::newRow("pixmap") << "pixmap.meta"
                            << "_G['pixmap.meta'].new(2, 2)" << QByteArray("true");
    QTest::newRow("released pixmap") << "pixmap.meta"
                                     << "released.pixmap" << error("pixmap.meta expected, got table");
    QTest::newRow("stream") << "ics.meta"
                            << "_G['ics.meta'].new(2, false)" << QByteArray("true");
    QTest::newRow("released stream") << "ics.meta"
                                     << "released.stream" << error("ics.meta expected, got table");
    QTest::newRow("display list") << "displaylist.meta"
                                  << "_G['displaylist.meta'].new()" << QByteArray("true");
    QTest::newRow("number for a display list") << "displaylist.meta"
                                               << "5" << error("displaylist.meta expected, got number");
    QTest::newRow("vector") << "vector.meta"
                            << "_G['vector.meta'].new(1)" << QByteArray("true");
    QTest::newRow("released vector") << "vector.meta"
                                     << "released.vector" << error("vector.meta expected, got table");
    // An explicit nil reads "got nil", whereas the call without a second argument in converters()
    // reads "got no value".
    QTest::newRow("nothing for a vector") << "vector.meta"
                                          << "nil" << error("vector.meta expected, got nil");
}

void tst_ScriptKinds::converters()
{
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(QByteArray, result);

    // The value is pasted in as code, not as a quoted string: kind "displaylist.meta" with value
    // "5" runs probe('displaylist.meta', 5).
    QCOMPARE(KelvoTest_Lua::valueText(L(), QString("probe('%1', %2)").arg(kind, value)), result);
    // Repeats the call with argument 2 left out, whatever the row's value. The iterator converter
    // has its own fixed message here too, so it needs the separate case.
    QCOMPARE(KelvoTest_Lua::valueText(L(), QString("probe('%1')").arg(kind)),
             kind == "merpiter.meta"
                 ? QByteArray("error: test:1: bad argument #2 to 'probe' (getUuid error!!)")
                 : "error: test:1: bad argument #2 to 'probe' (" + kind.toLatin1() + " expected, got no value)");
}

int main(int argc, char* argv[])
{
    tst_ScriptKinds test;
    // The test object is built before this call, which works because its constructor does not
    // touch the interpreter; L() is first used in initTestCase.
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_ScriptKinds.moc"
