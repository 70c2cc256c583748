/*
 * Exercises the script-side pixmap: loading from files, creation by size, painting, release, and
 * what happens when a handle names no pixmap. Each case starts a new script host on a sandboxed
 * script folder holding a few generated files. It runs Lua code and then reads results back either
 * as text from Lua expressions or as an image taken from the native object. A painter belongs to
 * the pixmap that started it, so several cases keep one past the end of painting or the release
 * and check that using it has no effect.
 */
#include "KelvoAnalystLua_Pixmap.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_ScriptSandbox.h"
#include "LuaKindRegistry.h"
#include "LuaPixmapFunctions.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <memory>

// "pixmap.meta": off-screen images that scripts load, create, paint into and
// release.
class tst_ScriptPixmap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadsFromResourcesOrTheScriptFolder_data();
    void loadsFromResourcesOrTheScriptFolder();
    void create_data();
    void create();
    void sizeAndRectThroughScriptConstructors();
    void paintingShowsInThePixels();
    void secondStartPaintGivesNothing();
    void releaseEndsTheKeptPainter();
    void paintingAPixmapOntoItself();
    void unknownPixmapsGiveNothing();
    void hostEndsUnreleasedPixmaps();

private:
    // Evaluates one expression and returns its value as text, while run() executes statements and
    // returns an empty array on success, the error text otherwise.
    QByteArray text(const QString& expression) { return KelvoTest_Lua::valueText(L(), expression); }
    QByteArray run(const QString& code) { return KelvoTest_Lua::run(L(), code); }
    // Goes through m_host, so run() and text() need a living host.
    lua_State* L() const { return m_host->interpreter(); }
    // The image of the pixmap that the global `name` names; null when none.
    QImage imageOf(const char* name);

    // Declared before m_host, so the host is destroyed first and the folder outlasts it.
    std::unique_ptr<KelvoTest_ScriptSandbox> m_sandbox;
    std::unique_ptr<KelvoAnalystLua_ScriptHost> m_host;
};

namespace {

QByteArray pngBytes(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before the image is saved into it; the PNG bytes end up
    // in the array it wraps.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

void tst_ScriptPixmap::initTestCase()
{
    // The debug lines these cases expect are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvo.*.debug=true"));
}

void tst_ScriptPixmap::init()
{
    m_sandbox.reset(new KelvoTest_ScriptSandbox(QStringLiteral(KELVO_SCRIPT_FIXTURE)));
    QVERIFY(m_sandbox->isValid());
    // The sizes 7x2 and 9x4 differ from each other and from the 5x3 resource, so a row's size
    // alone tells which file was loaded.
    QVERIFY(m_sandbox->writeFile(QStringLiteral("img/seven.png"), pngBytes(7, 2, Qt::red)));
    QVERIFY(m_sandbox->writeFile(QStringLiteral("abs/olute.png"), pngBytes(9, 4, Qt::green)));
    QVERIFY(m_sandbox->writeFile(QStringLiteral("img/notes.txt"), "not an image"));
    // Created after the sandbox, whose folder it is given.
    m_host.reset(new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()));
    // results() counts returned values, which tells "returned nothing" (0) from "returned nil"
    // (1); a plain comparison with nil could not.
    QCOMPARE(run("P = _G['pixmap.meta']\n"
                 "function sizeText(p) local s = p:__size() return s.w .. 'x' .. s.h end\n"
                 "function results(...) return select('#', ...) end"),
             QByteArray());
}

void tst_ScriptPixmap::cleanup()
{
    // The host goes before the folder it runs on.
    m_host.reset();
    m_sandbox.reset();
}

QImage tst_ScriptPixmap::imageOf(const char* name)
{
    lua_getglobal(L(), name);
    // The pointer is still used after the pop; the global keeps the Lua value referenced
    // meanwhile.
    const KelvoAnalystLua_Pixmap* pixmap = LuaPixmapFunctions::toPixmap(L(), -1);
    lua_pop(L(), 1);
    return pixmap ? pixmap->pixmap().toImage() : QImage();
}

void tst_ScriptPixmap::loadsFromResourcesOrTheScriptFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("size");

    QTest::newRow("resource") << ":/testimages/blue5x3.png" << QByteArray("5x3");
    QTest::newRow("relative to the script folder") << "img/seven.png" << QByteArray("7x2");
    QTest::newRow("absolute, still under the script folder") << "/abs/olute.png" << QByteArray("9x4");
    // A missing or unreadable image still gives a pixmap object, just an empty one, so scripts can
    // ask its size without a nil check.
    QTest::newRow("missing file") << "img/none.png" << QByteArray("0x0");
    QTest::newRow("no image") << "img/notes.txt" << QByteArray("0x0");
    // Without the colon this is a path under the script folder like "/abs/olute.png", and no such
    // file was put there.
    QTest::newRow("resource path without the colon") << "/testimages/blue5x3.png" << QByteArray("0x0");
}

void tst_ScriptPixmap::loadsFromResourcesOrTheScriptFolder()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, size);

    QCOMPARE(run(QString("p = P.new('%1')").arg(path)), QByteArray());
    QCOMPARE(text("P.__valid(p)"), QByteArray("true"));
    QCOMPARE(text("sizeText(p)"), size);
    QCOMPARE(text("getmetatable(p) == P"), QByteArray("true"));
}

void tst_ScriptPixmap::create_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("size");

    QTest::newRow("width and height") << "4, 6" << QByteArray("4x6");
    // Sizes are cut toward zero, not rounded: 4.9 becomes 4 and 2.2 becomes 2.
    QTest::newRow("fractions truncated") << "4.9, 2.2" << QByteArray("4x2");
    QTest::newRow("size table") << "{w = 3, h = 2}" << QByteArray("3x2");
    QTest::newRow("size table without h") << "{w = 3}" << QByteArray("none");
    QTest::newRow("one number") << "3" << QByteArray("none");
    QTest::newRow("boolean") << "true" << QByteArray("none");
    QTest::newRow("nothing") << "" << QByteArray("none");
    // Arguments that give no usable size yield no pixmap and raise no error: run() must still
    // return an empty text, and p is nil afterwards.
    QTest::newRow("negative width") << "-1, 5" << QByteArray("none");
    QTest::newRow("absurd size") << "100000, 100000" << QByteArray("none");
    // In Lua, 1/0 is infinity and 0/0 is NaN. Neither has an integer value, so they must be
    // refused before any conversion to int.
    QTest::newRow("infinite height") << "5, 1/0" << QByteArray("none");
    QTest::newRow("NaN width") << "0/0, 5" << QByteArray("none");
}

void tst_ScriptPixmap::create()
{
    QFETCH(QString, arguments);
    QFETCH(QByteArray, size);

    QCOMPARE(run(QString("p = P.new(%1)").arg(arguments)), QByteArray());
    QCOMPARE(text("p and sizeText(p) or 'none'"), size);
}

void tst_ScriptPixmap::sizeAndRectThroughScriptConstructors()
{
    QCOMPARE(run("p = P.new(4, 6) s = p:__size() r = p:__rect()"), QByteArray());
    // Sharing a metatable with Size.new() shows that the result is the script's own Size, with its
    // methods, and not a bare table.
    QCOMPARE(text("getmetatable(s) == getmetatable(Size.new())"), QByteArray("true"));
    QCOMPARE(text("getmetatable(r) == getmetatable(Rect.new())"), QByteArray("true"));
    QCOMPARE(text("s.w .. ',' .. s.h"), QByteArray("4,6"));
    QCOMPARE(text("r.x .. ',' .. r.y .. ',' .. r.w .. ',' .. r.h"), QByteArray("0,0,4,6"));
    QCOMPARE(text("tostring(p)"), QByteArray("ZozivUrar userdata"));

    // Without the constructors there is no result.
    QCOMPARE(run("Size = nil Rect = nil"), QByteArray());
    QCOMPARE(text("results(p:__size())"), QByteArray("0"));
    QCOMPARE(text("results(p:__rect())"), QByteArray("0"));
}

void tst_ScriptPixmap::paintingShowsInThePixels()
{
    // The inner rectangle starts at 1,1 and is 2 wide and high, so it covers pixels 1 and 2 on
    // both axes. Checking 0,0 and 3,3 as well as 1,1 and 2,2 catches an offset or a size that is
    // one off.
    QCOMPARE(run("p = P.new(4, 4)\n"
                 "local painter = p:__startpaint()\n"
                 "painter:__fillrect({x = 0, y = 0, w = 4, h = 4}, qt and qt.white or 3)\n"
                 "painter:__fillrect({x = 1, y = 1, w = 2, h = 2}, 7)\n"
                 "p:__endpaint()"),
             QByteArray());
    const QImage image = imageOf("p");
    QCOMPARE(image.size(), QSize(4, 4));
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(image.pixelColor(1, 1), QColor(Qt::red));
    QCOMPARE(image.pixelColor(2, 2), QColor(Qt::red));
    QCOMPARE(image.pixelColor(3, 3), QColor(Qt::white));
}

void tst_ScriptPixmap::secondStartPaintGivesNothing()
{
    // Colour 9 fills the pixmap blue, and the first painter is kept in a global for the steps
    // below.
    QCOMPARE(run("p = P.new(2, 2) first = p:__startpaint() first:__fillrect({x = 0, y = 0, w = 2, h = 2}, 9)"),
             QByteArray());
    QCOMPARE(text("results(p:__startpaint())"), QByteArray("0"));
    // The first painter still works, then ends with __endpaint.
    QCOMPARE(run("first:__fillrect({x = 0, y = 0, w = 1, h = 1}, 7) p:__endpaint()"), QByteArray());
    // Painting is over, so this fill over the whole pixmap must leave no trace: 0,0 keeps the red
    // of colour 7 and 1,1 the blue of colour 9.
    QCOMPARE(run("first:__fillrect({x = 0, y = 0, w = 2, h = 2}, 8)"), QByteArray());
    const QImage image = imageOf("p");
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(image.pixelColor(1, 1), QColor(Qt::blue));

    // A new painting can start after the end.
    QCOMPARE(text("results(p:__startpaint())"), QByteArray("1"));
    // The second __endpaint finds no painting to end and must pass without an error.
    QCOMPARE(run("p:__endpaint() p:__endpaint()"), QByteArray());
}

void tst_ScriptPixmap::releaseEndsTheKeptPainter()
{
    // Released in the middle of painting, with no __endpaint, so the release itself has to end the
    // painter the script still holds.
    QCOMPARE(run("p = P.new(2, 2) painter = p:__startpaint() p:__release()"), QByteArray());
    // The expectation has to be set before the call that logs. The number is the pixmap's id,
    // which the test does not fix.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^can not find pixmap \\d+$"));
    QCOMPARE(text("P.__valid(p)"), QByteArray("false"));
    // Every call on the painter of the released pixmap does nothing.
    QCOMPARE(run("painter:__fillrect({x = 0, y = 0, w = 2, h = 2}, 7)\n"
                 "painter:__drawline(0, 0, 1, 1)\n"
                 "painter:__setpen(7, 1)\n"
                 "painter:__save() painter:__restore()"),
             QByteArray());
    // A query on the dead painter returns no value at all, neither zero nor nil.
    QCOMPARE(text("results(painter:__strwidth('x'))"), QByteArray("0"));
}

void tst_ScriptPixmap::paintingAPixmapOntoItself()
{
    // Source and target are the same pixmap while its painter is active. Both call forms are
    // tried, position plus pixmap and a table with a dst rectangle; the code must run without
    // error and keep the red already painted.
    QCOMPARE(run("p = P.new(4, 4)\n"
                 "local painter = p:__startpaint()\n"
                 "painter:__fillrect({x = 0, y = 0, w = 4, h = 4}, 7)\n"
                 "painter:__drawpixmap(2, 2, p)\n"
                 "painter:__drawpixmap({p, dst = {x = 0, y = 0, w = 2, h = 2}})\n"
                 "p:__endpaint()"),
             QByteArray());
    QCOMPARE(imageOf("p").pixelColor(0, 0), QColor(Qt::red));
}

void tst_ScriptPixmap::unknownPixmapsGiveNothing()
{
    QCOMPARE(run("v = _G['vector.meta'].new(2)"), QByteArray());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^can not find pixmap \\d+$"));
    // A vector has a number of its own, which must not be taken for a pixmap's.
    QCOMPARE(text("P.__valid(v)"), QByteArray("false"));
    // One announcement covers one message, so it is repeated for each call. A table without an id,
    // a number and a string are looked up as 0.
    QTest::ignoreMessage(QtDebugMsg, "can not find pixmap 0");
    QCOMPARE(text("results(P.__size({}))"), QByteArray("0"));
    QTest::ignoreMessage(QtDebugMsg, "can not find pixmap 0");
    QCOMPARE(text("results(P.__startpaint(5))"), QByteArray("0"));
    QTest::ignoreMessage(QtDebugMsg, "can not find pixmap 0");
    QCOMPARE(run("P.__release('x')"), QByteArray());
}

void tst_ScriptPixmap::hostEndsUnreleasedPixmaps()
{
    // Left unreleased and with painting still running, the hardest state for the host to clear up.
    QCOMPARE(run("p = P.new(3, 3) painter = p:__startpaint()"), QByteArray());
    QCOMPARE(LuaKindRegistry<KelvoAnalystLua_Pixmap>::all().size(), 1);
    // From here m_host is null, so L(), run() and text() can no longer be used; cleanup()
    // resetting it again does no harm.
    m_host.reset();
    QCOMPARE(LuaKindRegistry<KelvoAnalystLua_Pixmap>::all().size(), 0);
}

QTEST_MAIN(tst_ScriptPixmap)

#include "tst_ScriptPixmap.moc"
