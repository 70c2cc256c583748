/*
 * Runs Lua snippets against the script functions and checks them from three sides: the text a
 * script expression yields, the native pool behind the global "pool", and the log of a recording
 * paint device. init builds a new script, chart and pool for each test, so tests share no figures.
 * The chart is a Lua table whose functions tests replace to count, shift or fail conversions. Menu
 * tests register a watcher first, because the call that opens the menu returns only after it has
 * closed.
 */
#include "GbkCodec.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsPool.h"
#include "KelvoAnalystLua_Node.h"
#include "KelvoTest_DebugCapture.h"
#include "KelvoTest_MenuWatch.h"
#include "KelvoTest_RecordingPaintDevice.h"
#include "KelvoTest_StderrCapture.h"
#include "LuaAagdFunctions.h"
#include "LuaPainterFunctions.h"
#include "WidgetScript.h"

#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <functional>

// "aagd.meta": a chart script's pool, driven through the script functions
// with a chart table as the demonstration page has it.
class tst_AagdFunctions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function, and around each data row of
    // setRect.
    void init();
    void cleanup();

    void fifteenFunctionsNoIndex();
    void setRect_data();
    void setRect();
    void pressSelectsAndShiftKeeps();
    void moveAfterAPressOnly();
    void drawConvertsEveryFigureButTheCurrent();
    void deleteAllElementSelected();
    void toolTip();
    void argumentOneMustBeAPool();
    void freshPaletteStyle();
    void withoutPaletteDefaults();
    void collectedPoolDoesNothing();
    void contextMenuRefusedWhilePainting();
    void poolCollectedWhileItsMenuRunsGoesAfter();
    void chartCallingThePoolBackIsIgnored();
    void chartErrorInAMenuCommandStopsThere();

private:
    // Returns the error text, so an empty result means the code ran through. Tests that ignore it
    // rely on their later checks.
    QByteArray run(const QString& code) { return m_script->run(code); }
    // Gives the expression's result as text: booleans come as "true" or "false", numbers as their
    // digits.
    QByteArray value(const QString& expression) { return m_script->value(expression); }
    KelvoAnalystLua_AnalysisAlgorithmsPool* pool();
    // Runs `code` with the global `p` a painter on a recording device.
    QStringList paint(const QString& code);
    // Call this before the script opens the menu; the action then runs while that call is still
    // waiting.
    void whenMenuOpens(std::function<void(QMenu*)> action);

    // Declared before m_polls, so it is destroyed after it: watcher actions may use the script.
    std::unique_ptr<WidgetScript> m_script;
    // The menu watchers of one test; a watcher whose menu never opened goes
    // with its test.
    std::unique_ptr<QObject> m_polls;
};

void tst_AagdFunctions::init()
{
    // A fresh parent for the watchers, made before any test code can register one.
    m_polls.reset(new QObject);
    m_script.reset(new WidgetScript);
    QVERIFY(m_script->isReady());
    // The chart of the tests: 10 seconds a pixel, price 100 at y 0 falling
    // by 0.5 a pixel; segment(x1, y1, x2, y2) draws one as a user would.
    QCOMPARE(run("A = _G['aagd.meta']\n"
                 "pal = make(Palette)\n"
                 "pool = A.__getInstant(pal)\n"
                 "xCalls = 0\n"
                 "chart = {w = {count = 0}}\n"
                 "function chart.getTimeFromX(self, x) return self, x * 10 end\n"
                 "function chart.getXFromTime(self, t) xCalls = xCalls + 1; return self, t / 10 end\n"
                 "function chart.w.invalidateBuffer(w) w.count = w.count + 1 end\n"
                 "A.__setRect(pool, {x = 0, y = 0, w = 400, h = 300})\n"
                 "A.__setPriceAtY0(pool, 100)\n"
                 "A.__setPriceAtPerPix(pool, 0.5)\n"
                 "A.__setSpace(pool, 8)\n"
                 "function segment(x1, y1, x2, y2)\n"
                 "  A.__registerAAnalysisAlgorithm(pool, 0)\n"
                 "  A.__mousePress(pool, x1, y1, 0x02000000)\n"
                 "  A.__mouseMove(pool, x2, y2, chart)\n"
                 "  return A.__mouseRelease(pool, x2, y2, chart)\n"
                 "end"),
             QByteArray());
}

void tst_AagdFunctions::cleanup()
{
    // The watchers go first, as their actions call into the script.
    m_polls.reset();
    m_script.reset();
}

// Looks up the global each time, so a test that assigns a new pool gets that one. The result is
// null once "__gc" has run on the pool. The pointer does not keep the pool alive, so tests that
// outlast it hold a QPointer.
KelvoAnalystLua_AnalysisAlgorithmsPool* tst_AagdFunctions::pool()
{
    lua_State* L = m_script->L();
    lua_getglobal(L, "pool");
    KelvoAnalystLua_AnalysisAlgorithmsPool* pool = LuaAagdFunctions::checkPool(L, -1);
    // Leaves the Lua stack as it was found.
    lua_pop(L, 1);
    return pool;
}

// The global outlives this call while the painter does not; afterwards it is a dead painter, which
// a later test uses on purpose.
QStringList tst_AagdFunctions::paint(const QString& code)
{
    KelvoTest_RecordingPaintDevice device(400, 300);
    QPainter painter(&device);
    LuaPainterFunctions::pushPainter(m_script->L(), &painter, nullptr);
    lua_setglobal(m_script->L(), "p");
    const QByteArray error = run(code);
    // Detaches the script's handle before the painter on this stack ends.
    LuaPainterFunctions::endPainter(&painter);
    painter.end();
    // An error becomes the whole log, so a test expecting drawn lines, or an empty log, fails with
    // its text.
    if (!error.isEmpty())
        return {QStringLiteral("error: ") + QString::fromUtf8(error)};
    return device.log();
}

void tst_AagdFunctions::whenMenuOpens(std::function<void(QMenu*)> action)
{
    KelvoTest_MenuWatch::whenOpens(m_polls.get(), action);
}

void tst_AagdFunctions::fifteenFunctionsNoIndex()
{
    // pairs() has no fixed order, so the names are sorted before they are joined.
    QCOMPARE(run("local names = {}\n"
                 "for k, v in pairs(A) do names[#names + 1] = k .. ':' .. type(v) end\n"
                 "table.sort(names)\n"
                 "result = table.concat(names, ' ')"),
             QByteArray());
    // The full list is compared, so a function added, removed or renamed fails here.
    QCOMPARE(value("result"),
             QByteArray("__contextMenu:function __deleteAllElementSelected:function __draw:function "
                        "__drawForeground:function __gc:function __getInstant:function __mouseMove:function "
                        "__mousePress:function __mouseRelease:function __registerAAnalysisAlgorithm:function "
                        "__setPriceAtPerPix:function __setPriceAtY0:function __setRect:function "
                        "__setSpace:function __toolTip:function"));
    // No methods: indexing a pool raises.
    QCOMPARE(value("getmetatable(pool) == A and type(pool) == 'userdata' and "
                   "not pcall(function() return pool.__draw end)"),
             QByteArray("true"));
}

void tst_AagdFunctions::setRect_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QRect>("area");

    // QRect corners are inclusive: x 10 with w 100 ends at 10 + 100 - 1 = 109, y 20 with h 50 at
    // 69.
    QTest::newRow("x, y, w, h") << "{x = 10, y = 20, w = 100, h = 50}" << QRect(QPoint(10, 20), QPoint(109, 69));
    // 10.9 becomes 10 and 5.5 becomes 5, so the right edge is 10 + 5 - 1 = 14. -2.5 becomes -2,
    // not -3, and with h 3 the bottom is 0.
    QTest::newRow("truncated toward zero") << "{x = 10.9, y = -2.5, w = 5.5, h = 3}"
                                           << QRect(QPoint(10, -2), QPoint(14, 0));
    // The area becomes null as a whole; the three valid fields are not applied.
    QTest::newRow("a missing field resets") << "{x = 10, y = 20, w = 100}" << QRect();
    QTest::newRow("a text field resets") << "{x = 10, y = 20, w = 100, h = 'a'}" << QRect();
    QTest::newRow("no table resets") << "7" << QRect();
}

// init has already set 400 x 300, so the reset rows prove that a bad argument clears the old area
// rather than leaving it.
void tst_AagdFunctions::setRect()
{
    QFETCH(QString, table);
    QFETCH(QRect, area);

    QCOMPARE(run("A.__setRect(pool, " + table + ")"), QByteArray());
    QCOMPARE(pool()->area(), area);
}

// Both segments are selected after they are drawn, as the second press passes the value that keeps
// the first one selected.
void tst_AagdFunctions::pressSelectsAndShiftKeeps()
{
    QCOMPARE(value("segment(10, 10, 110, 10)"), QByteArray("true"));
    QCOMPARE(value("segment(10, 50, 110, 50)"), QByteArray("true"));
    // A press on an empty spot returns false, yet with the keeping value it leaves both selections
    // alone.
    QCOMPARE(value("A.__mousePress(pool, 300, 300, 0x02000000)"), QByteArray("false"));
    QCOMPARE(value("A.__mouseRelease(pool, 300, 300, chart)"), QByteArray("false"));
    QVERIFY(pool()->objects().at(0)->isSelected() && pool()->objects().at(1)->isSelected());
    // With 0, pressing the middle of the first segment selects it and drops the other.
    QCOMPARE(value("A.__mousePress(pool, 60, 10, 0)"), QByteArray("true"));
    QVERIFY(pool()->objects().at(0)->isSelected());
    QVERIFY(!pool()->objects().at(1)->isSelected());
    // With 0, an empty spot clears the selection.
    QCOMPARE(value("A.__mousePress(pool, 300, 300, 0)"), QByteArray("false"));
    QVERIFY(!pool()->objects().at(0)->isSelected());
}

void tst_AagdFunctions::moveAfterAPressOnly()
{
    run("segment(10, 10, 110, 10)");
    // The release inside segment() ended the gesture, so a bare move has nothing to drag.
    QCOMPARE(value("A.__mouseMove(pool, 60, 30, chart)"), QByteArray("false"));
    // The drag runs from (60, 10) to (70, 30), which shifts the whole segment by 10 and 20.
    QCOMPARE(value("A.__mousePress(pool, 60, 10, 0)"), QByteArray("true"));
    QCOMPARE(value("A.__mouseMove(pool, 70, 30, chart)"), QByteArray("true"));
    QCOMPARE(value("A.__mouseRelease(pool, 70, 30, chart)"), QByteArray("true"));
    auto* line = dynamic_cast<KelvoAnalystLua_AnalysisAlgorithmsLine*>(pool()->objects().value(0));
    // value(0) gives null for an empty list, so a missing figure fails here instead of crashing.
    QVERIFY(line);
    // The end at (110, 10) moves to (120, 30). Its time is 120 * 10 = 1200 and its price 100 - 30
    // * 0.5 = 85.
    QCOMPARE(line->node1()->attributes()->point, QPoint(120, 30));
    QCOMPARE(line->node1()->attributes()->time, 1200);
    QCOMPARE(line->node1()->attributes()->price, 85.0);
    // NaN and huge coordinates neither crash nor leave the pixel range.
    QCOMPARE(value("A.__mousePress(pool, 120, 30, 0)"), QByteArray("true"));
    // 0/0 is NaN in Lua and ends as x 0; 1e300 is cut to 16777216, the limit on the y side. The
    // press was on the node itself, so it alone follows the pointer.
    QCOMPARE(value("A.__mouseMove(pool, 0/0, 1e300, chart)"), QByteArray("true"));
    QCOMPARE(line->node1()->attributes()->point, QPoint(0, 16777216));
}

void tst_AagdFunctions::drawConvertsEveryFigureButTheCurrent()
{
    run("segment(10, 10, 110, 10); segment(10, 50, 110, 50); segment(10, 90, 110, 90)");
    // The second is being dragged: its nodes are not converted.
    QCOMPARE(value("A.__mousePress(pool, 60, 50, 0x02000000)"), QByteArray("true"));
    // Moves the second segment from y 50 to y 60. No release follows, so it stays the current
    // figure for the rest of the test.
    QCOMPARE(value("A.__mouseMove(pool, 60, 60, chart)"), QByteArray("true"));
    run("xCalls = 0");
    QStringList log = paint("A.__draw(pool, p, chart); A.__drawForeground(pool, p)");
    // Two other figures with two nodes each make 4 conversions.
    QCOMPARE(value("xCalls"), QByteArray("4"));
    // #f0f8ff is aliceblue and s1 a solid line, the style that freshPaletteStyle checks on the
    // attributes.
    QVERIFY(log.contains("line 110,10 10,10 #f0f8ff w0 s1"));
    QVERIFY(log.contains("line 110,60 10,60 #f0f8ff w0 s1"));

    // The chart scrolled by 10 pixels; a conversion that returns only the x
    // fails, and so does every later one of that call.
    run("function chart.getXFromTime(self, t) xCalls = xCalls + 1; return t / 10 + 10 end; xCalls = 0");
    log = paint("A.__draw(pool, p, chart)");
    // The first failure stops the conversions: one call instead of four.
    QCOMPARE(value("xCalls"), QByteArray("1"));
    // After a failed conversion the figures are drawn at the points they had before.
    QVERIFY(log.contains("line 110,10 10,10 #f0f8ff w0 s1"));
    QVERIFY(log.contains("line 110,90 10,90 #f0f8ff w0 s1"));
    run("function chart.getXFromTime(self, t) xCalls = xCalls + 1; return self, t / 10 + 10 end");
    log = paint("A.__draw(pool, p, chart)");
    // Returning both values works again: time 1100 gives 1100 / 10 + 10 = 120, and time 100 gives
    // 20.
    QVERIFY(log.contains("line 120,10 20,10 #f0f8ff w0 s1"));

    // No live painter: nothing drawn, nothing converted.
    run("xCalls = 0; stale = p");
    // Neither an ended painter nor a number raises an error, which would show up in the log.
    QVERIFY(paint("A.__draw(pool, stale, chart); A.__draw(pool, 5, chart)").isEmpty());
    QCOMPARE(value("xCalls"), QByteArray("0"));
}

void tst_AagdFunctions::deleteAllElementSelected()
{
    run("segment(10, 10, 110, 10); segment(10, 50, 110, 50)");
    // The press with 0 leaves only the first segment selected, so one deletion must spare the
    // other.
    run("A.__mousePress(pool, 60, 10, 0); A.__mouseRelease(pool, 300, 300, chart)");
    KelvoTest_DebugCapture capture;
    QCOMPARE(value("A.__deleteAllElementSelected(pool)"), QByteArray("true"));
    QCOMPARE(pool()->objects().size(), 1);
    // Nothing is selected any more, yet the answer is still true and the figure count stays.
    QCOMPARE(value("A.__deleteAllElementSelected(pool)"), QByteArray("true"));
    QCOMPARE(pool()->objects().size(), 1);
    // The function is given no chart, so it asks for no repaint; compare the menu's delete
    // command, which counts one.
    QCOMPARE(value("chart.w.count"), QByteArray("0"));
    // Logs one line per call, including the call that deleted nothing.
    QCOMPARE(capture.lines().filter("deleteAllElementSelected").size(), 2);
}

void tst_AagdFunctions::toolTip()
{
    run("segment(10, 10, 110, 10)");
    // The serial is read from the figure, so the test does not depend on how many were made
    // before.
    const int serial = pool()->objects().at(0)->attributes()->serial;
    // (60, 12) lies two pixels off the line and still hits it. The text reaches the script as GBK
    // bytes, so the expected one is encoded likewise.
    QCOMPARE(value("A.__toolTip(pool, 60, 12)"), GbkCodec::fromUnicode(QString("线段%1").arg(serial)));
    // The brackets prove an empty string: joining nil would raise an error instead.
    QCOMPARE(value("'[' .. A.__toolTip(pool, 300, 300) .. ']'"), QByteArray("[]"));
}

void tst_AagdFunctions::argumentOneMustBeAPool()
{
    // The coordinates used below lie on this segment, so a function acting despite the bad
    // argument would have something to hit.
    run("segment(10, 10, 110, 10)");
    // Every function but "__getInstant", with a painter, a table, a number
    // and nothing: each raises before doing anything.
    const QStringList result = paint(
        "local failed = {}\n"
        "for name, f in pairs(A) do\n"
        "  if name ~= '__getInstant' then\n"
        "    for _, bad in ipairs({p, {}, 7, pal}) do\n"
        "      local ok, message = pcall(f, bad, 60, 10, chart)\n"
        "      if ok or not tostring(message):find('aagd.meta expected', 1, true) then\n"
        "        failed[#failed + 1] = name\n"
        "      end\n"
        "    end\n"
        "  end\n"
        "end\n"
        "assert(#failed == 0, table.concat(failed, ' '))");
    // The final assert names the functions that did not raise as expected; paint turns it into an
    // error line.
    QCOMPARE(result.filter("error"), QStringList());
    // The figure is still there and selected, so none of the calls reached the pool.
    QCOMPARE(pool()->objects().size(), 1);
    QVERIFY(pool()->objects().at(0)->isSelected());
}

void tst_AagdFunctions::freshPaletteStyle()
{
    run("segment(10, 10, 110, 10)");
    const tAnalysisAlgorithmAttributes* a = pool()->objects().at(0)->attributes();
    // A palette with nothing set supplies empty texts, not missing ones.
    QCOMPARE(a->name, QString());
    QCOMPARE(a->description, QString());
    QCOMPARE(a->pen.color(), QColor("aliceblue"));
    QCOMPARE(a->brush.color(), QColor("aliceblue"));
    QCOMPARE(a->pen.style(), Qt::SolidLine);
    QCOMPARE(a->pen.widthF(), 0.0);
}

void tst_AagdFunctions::withoutPaletteDefaults()
{
    // A plain table is no palette. The new pool replaces the global, so segment() and pool() work
    // on it, and it needs its own area.
    run("pool = A.__getInstant({})\n"
        "A.__setRect(pool, {x = 0, y = 0, w = 400, h = 300})\n"
        "segment(10, 10, 110, 10)");
    QCOMPARE(pool()->objects().at(0)->attributes()->pen.color(), QColor(Qt::red));
    QCOMPARE(pool()->objects().at(0)->attributes()->brush.color(), QColor(Qt::white));
}

void tst_AagdFunctions::collectedPoolDoesNothing()
{
    run("segment(10, 10, 110, 10)");
    // Follows the native object, which goes while the script still holds its handle.
    QPointer<KelvoAnalystLua_AnalysisAlgorithmsPool> before(pool());
    QCOMPARE(run("A.__gc(pool)"), QByteArray());
    QVERIFY(before.isNull());
    // The handle is still accepted as a pool, but there is no object behind it.
    QCOMPARE(pool(), nullptr);
    // Calls on such a handle give neutral answers rather than errors; deleting still answers true.
    QCOMPARE(value("A.__mousePress(pool, 60, 10, 0)"), QByteArray("false"));
    QCOMPARE(value("A.__toolTip(pool, 60, 10)"), QByteArray(""));
    QCOMPARE(value("A.__deleteAllElementSelected(pool)"), QByteArray("true"));
    // Collects the handle twice more, once by name and once by the garbage collector; an error in
    // either would appear in the log.
    QCOMPARE(paint("A.__draw(pool, p, chart); A.__gc(pool); pool = nil; collectgarbage()"), QStringList());
}

void tst_AagdFunctions::contextMenuRefusedWhilePainting()
{
    run("segment(10, 10, 110, 10)\n"
        "Painted = class(_G['widget.meta'])\n"
        "function Painted:onPaint(painter) menuResult = A.__contextMenu(pool, 60, 10, chart) end\n"
        "painted = make(Painted, nil, true)");
    QWidget* widget = m_script->widget("painted");
    QVERIFY(widget);
    widget->resize(50, 50);
    // grab() paints the widget at once, so onPaint asks for the menu in the middle of painting.
    widget->grab();
    QCOMPARE(value("menuResult"), QByteArray("false"));

    // The same call outside painting does open the menu. The watcher closes it, or the call would
    // not return.
    whenMenuOpens([](QMenu* menu) { menu->close(); });
    QCOMPARE(value("A.__contextMenu(pool, 60, 10, chart)"), QByteArray("true"));
}

void tst_AagdFunctions::poolCollectedWhileItsMenuRunsGoesAfter()
{
    run("segment(10, 10, 110, 10)");
    QPointer<KelvoAnalystLua_AnalysisAlgorithmsPool> tracked(pool());
    bool aliveInMenu = false;
    // Capturing locals by reference works because the action runs during the __contextMenu call
    // below, while they still exist.
    whenMenuOpens([&](QMenu* menu) {
        // Drops the script's last name for the pool while its menu is open.
        QCOMPARE(run("pool = nil; collectgarbage(); collectgarbage()"), QByteArray());
        aliveInMenu = !tracked.isNull();
        // The command after the collection still finds its figure.
        for (QAction* action : menu->actions()) {
            if (action->text() == QString("删除(&D)"))
                action->trigger();
        }
        menu->close();
    });
    QCOMPARE(value("A.__contextMenu(pool, 60, 10, chart)"), QByteArray("true"));
    QVERIFY(aliveInMenu);
    // The pool survived the menu, but no longer than the call that showed it.
    QVERIFY(tracked.isNull());
    // The delete command asked the chart for exactly one repaint.
    QCOMPARE(value("chart.w.count"), QByteArray("1"));
}

void tst_AagdFunctions::chartCallingThePoolBackIsIgnored()
{
    run("segment(10, 10, 110, 10); segment(10, 50, 110, 50)");
    // Replaces the conversion with one that calls the pool from within its own drawing, trying to
    // delete, press, add and collect.
    QCOMPARE(run("function chart.getXFromTime(self, t)\n"
                 "  backAnswer = tostring(A.__deleteAllElementSelected(pool)) .. ' '\n"
                 "    .. tostring(A.__mousePress(pool, 60, 10, 0)) .. ' [' .. A.__toolTip(pool, 60, 10) .. ']'\n"
                 "  A.__registerAAnalysisAlgorithm(pool, 0)\n"
                 "  A.__gc(pool)\n"
                 "  return self, t / 10\n"
                 "end"),
             QByteArray());
    // Taken before drawing, since the pool is gone afterwards.
    QPointer<KelvoAnalystLua_AnalysisAlgorithmsPool> tracked(pool());
    const QStringList log = paint("A.__draw(pool, p, chart)");
    // Both segments are drawn, so the inner calls neither removed a figure nor cut the drawing
    // short.
    QCOMPARE(log.filter("line").size(), 2);
    // The inner calls get the same neutral answers as those on a collected pool.
    QCOMPARE(value("backAnswer"), QByteArray("true false []"));
    // "__gc" from inside the call: the pool went when the call returned.
    QVERIFY(tracked.isNull());
    QCOMPARE(value("A.__mousePress(pool, 60, 10, 0)"), QByteArray("false"));
}

void tst_AagdFunctions::chartErrorInAMenuCommandStopsThere()
{
    run("segment(10, 10, 110, 10)\n"
        "function chart.w.invalidateBuffer(w) error('repaint failed') end");
    // The chosen command inverts the selection and then asks for a repaint, which raises.
    whenMenuOpens([](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->text() == QString("反选全部"))
                action->trigger();
        }
        menu->close();
    });
    KelvoTest_StderrCapture capture;
    // The error does not reach the calling script, where value() would return its text; it is
    // written to stderr.
    QCOMPARE(value("A.__contextMenu(pool, 60, 10, chart)"), QByteArray("true"));
    QVERIFY(capture.text().contains("repaint failed"));
    // The segment was selected when drawn, so the inversion had taken effect before the repaint
    // failed.
    QVERIFY(!pool()->objects().at(0)->isSelected());
    // The same press answers true in moveAfterAPressOnly; after the failed chart call the pool no
    // longer takes it.
    QCOMPARE(value("A.__mousePress(pool, 60, 10, 0)"), QByteArray("false"));
}

// Supplies a main() with a QApplication, which the menus and widgets need.
QTEST_MAIN(tst_AagdFunctions)

#include "tst_AagdFunctions.moc"
