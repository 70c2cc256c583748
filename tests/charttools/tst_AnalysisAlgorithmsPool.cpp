/*
 * Plays mouse gestures and context menus on a pool of chart figures and checks what the pool holds
 * and answers afterwards. Scenes are written as ";"-separated step strings; runSteps() turns them
 * into pool calls, and small helpers render selection and node positions as text that a test can
 * compare. A Lua state with a stub chart table is rebuilt for every test row, supplies the
 * conversion between pixels and times, and counts repaints. Menus and dialogs hold up the call
 * that opens them, so their watchers have to be registered first. Drawing is checked through a
 * paint device that logs its calls.
 */
#include "KelvoAnalystLua_AnalysisAlgorithm.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsPool.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsSettingDialog.h"
#include "KelvoAnalystLua_Node.h"
#include "KelvoTest_DialogWatch.h"
#include "KelvoTest_MenuWatch.h"
#include "KelvoTest_RecordingPaintDevice.h"
#include "KelvoTest_StderrCapture.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHash>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QtTest>

#include <climits>
#include <functional>
#include <memory>

namespace {

using Figure = KelvoAnalystLua_AnalysisAlgorithmsInterface;
using Pool = KelvoAnalystLua_AnalysisAlgorithmsPool;

// The chart table the pool converts through: 10 seconds per pixel; "w"
// counts its repaint requests.
const char kChart[] = "chart = {w = {count = 0}}\n"
                      "function chart.getTimeFromX(self, x) return self, x * 10 end\n"
                      "function chart.getXFromTime(self, t) return self, t / 10 end\n"
                      "function chart.w.invalidateBuffer(w) w.count = w.count + 1 end\n";

// Reads "x,y". A missing or unreadable part becomes 0, because value() gives an empty string past
// the end of the list and toInt() turns that into 0; a step without its point therefore acts at
// (0,0).
QPoint parsePoint(const QString& text)
{
    const QStringList xy = text.split(',');
    return QPoint(xy.value(0).toInt(), xy.value(1).toInt());
}

// Position and stored time as "x,y:time". With the chart stub at 10 seconds per pixel, a node at x
// 110 whose time has been stored reads "110,10:1100"; a time that was not updated shows up as a
// mismatch between the two numbers.
QString nodeText(KelvoAnalystLua_Node* node)
{
    const tAnalysisAlgorithmAttributes* a = node->attributes();
    return QStringLiteral("%1,%2:%3").arg(a->point.x()).arg(a->point.y()).arg(a->time);
}

} // namespace

// The pool: creating, picking, dragging, the menu and its commands, tool
// tips, deletion and the calls into the chart script.
class tst_AnalysisAlgorithmsPool : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this pair around every test function and, where there is a data table, around
    // every row, so no row sees the script globals, repaint count or watchers of another.
    void init();
    void cleanup();

    // A slot ending in _data is not a test of its own: Qt Test calls it to fill the rows which the
    // slot of the same name then fetches one at a time.
    void steps_data();
    void steps();
    void paletteStylesNewFigures();
    void everyTypeCreatesItsFigure();
    void poolsTakeSerials();
    void areaHeldToThePixelRange();
    void drawingSkipsTheCurrentFigure();
    void toolTips();
    void menuEntries();
    void menuCommands_data();
    void menuCommands();
    void deletingTheCurrentFigureClearsIt();
    void propertyDialogEditsTheFigureUnderTheMenu();
    void figureDeletedWhileItsDialogRunsIsNotWritten();
    void paletteGoneActsAsWithout();
    void chartScriptFaults_data();
    void chartScriptFaults();
    void poolDisposedInsideACallGoesAfterIt();

private:
    // Runs `steps` (";"-separated) on the pool; the results of press, move,
    // release and menu, as "1"/"0" separated by spaces.
    QString runSteps(Pool* pool, const QString& steps);
    // One character per figure in the order of objects(), which puts the newest last: "10" means
    // that the first of two figures is selected.
    QString selection(Pool* pool) const;
    QString points(Pool* pool) const;
    // A running total since init(). Building a scene may add to it, so tests take the value
    // beforehand and compare the difference.
    int repaints();
    // While the pool's menu runs: `action` gets the menu, which it closes
    // (or a command closes).
    void whenMenuOpens(std::function<void(QMenu*)> action);
    // While a modal dialog runs: `action` gets it and ends it.
    void whenDialogOpens(std::function<void(QDialog*)> action);
    // Opens the menu over `at` and triggers "属性" in it.
    void showProperties(Pool* pool, const QPoint& at);

    // Open from init() to cleanup(). A pool works with it only after setLua(); several tests leave
    // that call out and so run the pool without a script.
    lua_State* L = nullptr;
    // The menu watchers of one test; a watcher whose menu never opened goes
    // with its test.
    std::unique_ptr<QObject> m_polls;
};

// Leaves the chart table as the single entry on the Lua stack. chartScriptFaults() rebuilds the
// same layout after it has altered the script.
void tst_AnalysisAlgorithmsPool::init()
{
    m_polls.reset(new QObject);
    L = luaL_newstate();
    luaL_openlibs(L);
    QCOMPARE(luaL_dostring(L, kChart), 0);
    // Drops whatever the chunk left behind, so that the table pushed next is sure to sit at index
    // 1.
    lua_settop(L, 0);
    lua_getglobal(L, "chart");
}

// Pools are locals of the test functions and are gone by now, so nothing in a test still uses the
// state when it is closed. The watchers go first, which keeps one that never fired from acting in
// the next row.
void tst_AnalysisAlgorithmsPool::cleanup()
{
    m_polls.reset();
    lua_close(L);
    L = nullptr;
}

// Each step is a verb followed by arguments separated by single spaces. Only press, shiftpress,
// move, release and menu add an answer; seg and arm are silent, so "seg 10,10 110,10; press 60,10;
// release 60,10" gives "1 1".
QString tst_AnalysisAlgorithmsPool::runSteps(Pool* pool, const QString& steps)
{
    QStringList results;
    for (const QString& step : steps.split(';', Qt::SkipEmptyParts)) {
        const QStringList words = step.trimmed().split(' ');
        const QString verb = words.value(0);
        const QStringList args = words.mid(1);
        if (verb == "seg") {
            // A segment placed by hand, its data stored: "seg x,y x,y [unsel]".
            pool->setType(0);
            // Unlike the press verb, this does not call deselectOthers(), so segments made earlier
            // stay selected: two seg steps in a row leave the selection at "11". The pressed point
            // ends up as node2 and the released point as node1.
            pool->press(parsePoint(args.value(0)));
            pool->move(parsePoint(args.value(1)));
            pool->release(parsePoint(args.value(1)));
            if (args.value(2) == "unsel")
                pool->objects().last()->toggleSelected();
        } else if (verb == "arm") {
            pool->setType(args.value(0).toInt());
        } else if (verb == "press" || verb == "shiftpress") {
            // A plain press is followed by deselectOthers(), a shift press is not; that call is
            // the whole difference between the two verbs. It comes after press() because press()
            // decides which figure is current.
            results << QString::number(pool->press(parsePoint(args.value(0))));
            if (verb == "press")
                pool->deselectOthers();
        } else if (verb == "move") {
            results << QString::number(pool->move(parsePoint(args.value(0))));
        } else if (verb == "release") {
            results << QString::number(pool->release(parsePoint(args.value(0))));
        } else if (verb == "menu") {
            // Has to be set before showContextMenu(), which returns only once the menu has closed.
            // If the pool opens no menu, the watcher stays idle until m_polls is reset.
            whenMenuOpens([](QMenu* menu) { menu->close(); });
            results << QString::number(pool->showContextMenu(parsePoint(args.value(0))));
        } else {
            // Adds no result, so a misspelt verb that should have answered also makes the result
            // string too short.
            qWarning() << "unknown step" << step;
        }
    }
    return results.join(' ');
}

QString tst_AnalysisAlgorithmsPool::selection(Pool* pool) const
{
    QString text;
    for (Figure* figure : pool->objects())
        text += figure->isSelected() ? '1' : '0';
    return text;
}

// Figures are joined by " | ", each as node1 then node2. A figure that is not a line figure
// appears as "?", which keeps the positions in the text aligned with objects().
QString tst_AnalysisAlgorithmsPool::points(Pool* pool) const
{
    QStringList figures;
    for (Figure* figure : pool->objects()) {
        auto* line = dynamic_cast<KelvoAnalystLua_AnalysisAlgorithmsLine*>(figure);
        figures << (line ? nodeText(line->node1()) + ' ' + nodeText(line->node2()) : QString("?"));
    }
    return figures.join(" | ");
}

int tst_AnalysisAlgorithmsPool::repaints()
{
    // The chunk pushes one value, and the pop below takes it off again, so the chart table is back
    // on top of the stack for the pool's next conversion.
    luaL_dostring(L, "return chart.w.count");
    const int count = int(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return count;
}

void tst_AnalysisAlgorithmsPool::whenMenuOpens(std::function<void(QMenu*)> action)
{
    KelvoTest_MenuWatch::whenOpens(m_polls.get(), action);
}

void tst_AnalysisAlgorithmsPool::whenDialogOpens(std::function<void(QDialog*)> action)
{
    KelvoTest_DialogWatch::whenOpens(m_polls.get(), action);
}

// Triggering the entry brings up the property dialog, so a caller has to register its
// whenDialogOpens() action before calling this. The entry is found by its visible text; renaming
// it in the menu would leave the dialog unopened.
void tst_AnalysisAlgorithmsPool::showProperties(Pool* pool, const QPoint& at)
{
    whenMenuOpens([](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->text() == QString("属性"))
                action->trigger();
        }
        menu->close();
    });
    QVERIFY(pool->showContextMenu(at));
}

void tst_AnalysisAlgorithmsPool::steps_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("results");
    // The mode and current columns describe the pool after the last step. In these rows 3 is left
    // by a press that no release has completed and 1 by a completed gesture; current is an index
    // into objects(), with -1 for no current figure.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("points");

    // Both segments are 100 pixels wide and 40 apart, so a press at 60,10 lies on the first and
    // well away from the second.
    const QString a = "seg 10,10 110,10";
    const QString b = "seg 10,50 110,50";
    // The released end comes first, since it is node1. Times are x * 10: 110 gives 1100 and 10
    // gives 100.
    const QString aPoints = "110,10:1100 10,10:100";
    const QString bPoints = "110,50:1100 10,50:100";

    QTest::newRow("click on empty space deselects all; release finds nothing, mode stays pressed")
        << a + ";" + b + "; press 300,300; release 300,300" << "0 0" << 3 << -1 << "00" << aPoints + " | " + bPoints;
    // The unsel segment starts out deselected: the first click turns it on and the second off,
    // hence the final "0" although all four calls answer 1.
    QTest::newRow("click selects an unselected segment, a second click deselects it")
        << a + " unsel; press 60,10; release 60,10; press 60,10; release 60,10" << "0 1 1 1" << 1 << -1 << "0"
        << aPoints;
    // The grab offset is kept: the end at 110,10 is pressed at 108,12, which is 2 to the left and
    // 2 below, so dropping at 120,40 puts it at 122,38. Its time follows as 1220, while the other
    // end keeps both place and time.
    QTest::newRow("drag near an end moves that end alone")
        << a + "; press 108,12; move 120,40; release 120,40" << "1 1 1" << 1 << -1 << "1"
        << "122,38:1220 10,10:100";
    // Both ends move by the pointer's 20 pixels down. The x values do not change, so the stored
    // times stay at 1100 and 100.
    QTest::newRow("drag on the body moves the whole segment")
        << a + "; press 60,10; move 60,30; release 60,30" << "1 1 1" << 1 << -1 << "1"
        << "110,30:1100 10,30:100";
    QTest::newRow("shift press elsewhere keeps the selection")
        << a + ";" + b + "; shiftpress 300,300" << "0" << 3 << -1 << "11" << aPoints + " | " + bPoints;
    QTest::newRow("press on one deselects the others") << a + ";" + b + "; press 60,10" << "1" << 3 << 0 << "10"
                                                       << aPoints + " | " + bPoints;
    QTest::newRow("creation: the first node follows the drag, the data is stored")
        << "arm 0; press 20,20; move 80,50; release 80,50" << "1 1 1" << 1 << -1 << "1" << "80,50:800 20,20:200";
    // Here further clicks do not toggle the selection as they do on a segment with some length,
    // and the click one pixel away at 21,21 does not shift the nodes.
    QTest::newRow("created by a click: ends coincide, stays selected through clicks")
        << "arm 0; press 20,20; release 20,20; press 20,20; release 20,20; press 21,21; release 21,21"
        << "1 1 1 1 1 1" << 1 << -1 << "1" << "20,20:200 20,20:200";
    // The press at y 12 is 2 pixels from the segment at y 10 and 2 from the one at y 14, so only
    // the order of creation can decide.
    QTest::newRow("equal distances: the first made is picked")
        << "seg 10,10 110,10; seg 10,14 110,14; press 60,12" << "1" << 3 << 0 << "10"
        << aPoints + " | 110,14:1100 10,14:100";
    // The press after the menu shows that the creation has ended: it answers 0 and no second
    // figure appears. Being a plain press on empty space, it also clears the selection.
    QTest::newRow("menu over empty space answers false and ends an armed creation")
        << a + "; arm 0; menu 300,300; press 50,50" << "0 0" << 3 << -1 << "0" << aPoints;
    QTest::newRow("menu over a selected figure answers true once closed")
        << a + "; menu 60,10" << "1" << 1 << -1 << "1" << aPoints;
    QTest::newRow("menu over an unselected figure does not open")
        << a + " unsel; menu 60,10" << "0" << 1 << -1 << "0" << aPoints;
    QTest::newRow("move without a press answers false") << a + "; move 60,30" << "0" << 1 << -1 << "1" << aPoints;
    // A creating click over an older figure keeps the new one and stores its
    // data; the older one stays as the press left it.
    QTest::newRow("creating click over an older figure keeps the new one")
        << a + "; arm 0; press 60,10; release 60,10" << "1 1" << 1 << -1 << "01"
        << aPoints + " | 60,10:600 60,10:600";
    QTest::newRow("setType above 12 arms nothing")
        << a + "; arm 13; press 300,300" << "0" << 3 << -1 << "0" << aPoints;
}

// Checks the mode of a fresh pool before any step, then all outcomes of the row. The answers are
// compared first, as a wrong one usually explains a wrong end state.
void tst_AnalysisAlgorithmsPool::steps()
{
    QFETCH(QString, steps);
    QFETCH(QString, results);
    QFETCH(int, mode);
    QFETCH(int, current);
    QFETCH(QString, selection);
    QFETCH(QString, points);

    Pool pool(nullptr);
    pool.setLua(L);
    QCOMPARE(pool.mode(), 5);
    QCOMPARE(runSteps(&pool, steps), results);
    QCOMPARE(pool.mode(), mode);
    // With no current figure the lookup is for a null pointer, which is not in the list, so
    // indexOf() gives -1.
    QCOMPARE(pool.objects().indexOf(pool.current()), current);
    // The fetched locals carry the same names as the helpers and hide them, so the member
    // functions can only be reached through this->.
    QCOMPARE(this->selection(&pool), selection);
    QCOMPARE(this->points(&pool), points);
}

// The scene stops after the press, which shows that a figure takes the palette's description,
// colour, line style and width at the moment it is created and not on release.
void tst_AnalysisAlgorithmsPool::paletteStylesNewFigures()
{
    KelvoAnalystLua_AnalysisAlgorithm palette;
    palette.findChild<QLineEdit*>("lineEdit_2")->setText(QStringLiteral("支撑位"));
    palette.findChild<QComboBox*>("comboBox")->setCurrentIndex(palette.colors().indexOf(QColor(Qt::yellow)));
    palette.findChild<QComboBox*>("comboBox_2")->setCurrentIndex(1);
    palette.findChild<QComboBox*>("comboBox_3")->setCurrentIndex(3);

    Pool pool(&palette);
    runSteps(&pool, "arm 1; press 10,10");
    const tAnalysisAlgorithmAttributes* a = pool.objects().value(0)->attributes();
    QCOMPARE(a->description, QString("支撑位"));
    QCOMPARE(a->pen.color(), QColor(Qt::yellow));
    QCOMPARE(a->pen.style(), Qt::DashLine);
    QCOMPARE(a->pen.width(), 3);
    QCOMPARE(a->type, 1);
    // A figure of type 1 runs on past both of its nodes.
    QVERIFY(a->extendStart && a->extendEnd);

    // Without a palette: the defaults.
    Pool plain(nullptr);
    runSteps(&plain, "arm 0; press 10,10");
    QCOMPARE(plain.objects().value(0)->attributes()->pen.color(), QColor(Qt::red));
}

// Every round presses the same point, where the earlier figures already lie, so it also shows that
// an armed press creates a new figure instead of picking an old one. The types from 0 to 12 are
// all covered, and only the last counts as a node.
void tst_AnalysisAlgorithmsPool::everyTypeCreatesItsFigure()
{
    Pool pool(nullptr);
    // A negative type arms, and the press creates nothing.
    QCOMPARE(runSteps(&pool, "arm -1; press 10,10; release 10,10"), QString("1 0"));
    QVERIFY(pool.objects().isEmpty());
    QCOMPARE(pool.mode(), 3);
    for (int type = 0; type <= 12; ++type) {
        QCOMPARE(runSteps(&pool, QString("arm %1; press 10,10; release 10,10").arg(type)), QString("1 1"));
        QCOMPARE(pool.objects().size(), type + 1);
        QCOMPARE(pool.objects().last()->type(), type);
        QCOMPARE(pool.objects().last()->isNode(), type == 12);
    }
}

void tst_AnalysisAlgorithmsPool::poolsTakeSerials()
{
    Pool first(nullptr);
    // A temporary probe reads the shared segment counter. It takes a number itself, so if this
    // reading is 5, building the second pool moves the counter to 16 and the next probe reads 17:
    // 17 - 1 - 5 = 11.
    const int segments = KelvoAnalystLua_AnalysisAlgorithmsLine(QPoint()).serialCount();
    // The prototypes of the segment, the line and the nine figures built
    // on the segment each take a segment number.
    Pool second(nullptr);
    // Less the one this probe takes.
    QCOMPARE(KelvoAnalystLua_AnalysisAlgorithmsLine(QPoint()).serialCount() - 1 - segments, 11);
    // Every figure is numbered on its own class's counter: two boxes in a
    // row of other figures are numbered one apart. The segment and the
    // straight line share the segment counter, which the nine figures built
    // on the segment advance as well: 11 numbers a round.
    QHash<int, QList<int>> serials;
    for (int round = 0; round < 2; ++round) {
        for (int type = 0; type <= 11; ++type) {
            runSteps(&second, QString("arm %1; press 10,10; release 10,10").arg(type));
            Figure* figure = second.objects().last();
            serials[type] << figure->attributes()->serial;
            QCOMPARE(figure->displayName(), figure->typeName() + QString::number(figure->attributes()->serial));
        }
    }
    // Compares the two rounds type by type. If the segment got number 30 in the first round it
    // must get 41 in the second, whereas a figure with a counter of its own goes from, say, 4 to
    // 5.
    for (int type = 0; type <= 11; ++type)
        QCOMPARE(serials[type].at(1), serials[type].at(0) + (type <= 1 ? 11 : 1));
}

// Coordinates are limited to 16777216 (1 << 24) either way, while values inside that range, such
// as the -5 here, pass through. The empty rectangle must come back unchanged.
void tst_AnalysisAlgorithmsPool::areaHeldToThePixelRange()
{
    Pool pool(nullptr);
    pool.setArea(QRect(QPoint(INT_MIN, -5), QPoint(INT_MAX, INT_MAX)));
    QCOMPARE(pool.area(), QRect(QPoint(-(1 << 24), -5), QPoint(1 << 24, 1 << 24)));
    pool.setArea(QRect());
    QCOMPARE(pool.area(), QRect());
    // Levels across the widest area: their right + 1 is an int.
    runSteps(&pool, "arm 3; press 10,10; move 60,90; release 60,90");
    pool.setArea(QRect(QPoint(0, 0), QPoint(INT_MAX, 400)));
    KelvoTest_RecordingPaintDevice device;
    QPainter painter(&device);
    pool.drawAll(&painter);
    painter.end();
    // The right edge is cut from INT_MAX to 16777216, so the end of the line, one further, is
    // 16777217. Adding 1 to INT_MAX itself would overflow.
    QVERIFY(device.entries("line").contains("line 0,10 16777217,10 #ff0000 w0 s1"));
}

void tst_AnalysisAlgorithmsPool::drawingSkipsTheCurrentFigure()
{
    Pool pool(nullptr);
    pool.setLua(L);
    // The second segment is never released, so it is still the current figure when the two drawing
    // calls are made.
    runSteps(&pool, "seg 10,10 50,10; arm 0; press 30,40; move 60,40");
    KelvoTest_RecordingPaintDevice device(200, 200);
    QPainter painter(&device);
    pool.drawAll(&painter);
    // Copied before the device is cleared, so that the output of drawAll() and drawCurrent() can
    // be judged separately: each must draw exactly one line, and not the same one.
    const QStringList all = device.log();
    device.clear();
    pool.drawCurrent(&painter);
    const QStringList current = device.log();
    painter.end();
    QCOMPARE(all.filter("line").size(), 1);
    QVERIFY(all.contains("line 50,10 10,10 #ff0000 w0 s1"));
    QCOMPARE(current.filter("line"), QStringList{"line 60,40 30,40 #ff0000 w0 s1"});
}

void tst_AnalysisAlgorithmsPool::toolTips()
{
    Pool pool(nullptr);
    runSteps(&pool, "seg 10,10 110,10; seg 10,16 110,16 unsel");
    const int serial = pool.objects().at(0)->attributes()->serial;
    // A marker value: a lookup that finds no figure has to answer false and leave the caller's
    // string as it was.
    QString text = "untouched";
    // The unselected one is nearer (0 against 4.3 px); the selected one wins.
    QVERIFY(pool.toolTipAt(QPoint(20, 15), &text));
    QCOMPARE(text, QString("线段%1").arg(serial));
    QCOMPARE(pool.objects().at(0)->attributes()->name, text);
    text = "untouched";
    QVERIFY(!pool.toolTipAt(QPoint(300, 300), &text));
    QCOMPARE(text, QString("untouched"));
}

void tst_AnalysisAlgorithmsPool::menuEntries()
{
    KelvoAnalystLua_AnalysisAlgorithm palette;
    Pool pool(&palette);
    runSteps(&pool, "seg 10,10 110,10");
    QStringList texts;
    QAction* deleteAll = nullptr;
    whenMenuOpens([&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QString("-") : action->text());
            if (action->text() == QString("删除全部所选"))
                deleteAll = action;
        }
        menu->close();
    });
    QVERIFY(pool.showContextMenu(QPoint(60, 10)));
    QCOMPARE(texts, (QStringList{"属性", "-", "删除(&D)", "删除全部所选", "-", "反选全部", "取消选择(&U)"}));
    QVERIFY(deleteAll);
    // The action belongs to the palette and not to the menu, which is why it can still be examined
    // here after the menu has closed.
    QCOMPARE(deleteAll->parent(), &palette);
    QCOMPARE(deleteAll->shortcut(), QKeySequence(Qt::Key_Delete));
    QCOMPARE(deleteAll->shortcutContext(), Qt::WidgetShortcut);
}

void tst_AnalysisAlgorithmsPool::menuCommands_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("left");
    // The number of repaint requests the command may cause. It is 1 in every row, so a command
    // that affects several figures still asks once.
    QTest::addColumn<int>("requests");

    // Three segments: the first two selected, the menu over the second. An
    // entry "key:" is a key typed into the open menu instead.
    QTest::newRow("属性 repaints after its dialog") << "属性" << "110" << 3 << 1;
    QTest::newRow("删除 deletes the one under the menu") << "删除(&D)" << "10" << 2 << 1;
    QTest::newRow("删除全部所选 deletes every selected one") << "删除全部所选" << "0" << 1 << 1;
    QTest::newRow("Delete typed into the menu deletes every selected one and closes it")
        << "key:Delete" << "0" << 1 << 1;
    QTest::newRow("反选全部 inverts the selection") << "反选全部" << "001" << 3 << 1;
    QTest::newRow("取消选择 deselects the one under the menu") << "取消选择(&U)" << "100" << 3 << 1;
}

void tst_AnalysisAlgorithmsPool::menuCommands()
{
    QFETCH(QString, entry);
    QFETCH(QString, selection);
    QFETCH(int, left);
    QFETCH(int, requests);

    KelvoAnalystLua_AnalysisAlgorithm palette;
    Pool pool(&palette);
    pool.setLua(L);
    runSteps(&pool, "seg 10,10 110,10; seg 10,50 110,50; seg 10,90 110,90 unsel");
    // The only unselected figure. No command may delete it, so its address must still be in the
    // list afterwards.
    Figure* third = pool.objects().at(2);
    const int before = repaints();
    bool wasCurrent = false;
    // Needed for the row that opens the property dialog, which would otherwise wait for input. In
    // the other rows it has nothing to do.
    whenDialogOpens([](QDialog* dialog) { dialog->reject(); });
    bool openAfterKey = false;
    whenMenuOpens([&](QMenu* menu) {
        wasCurrent = pool.current() == pool.objects().value(1);
        // Drops the four characters of "key:" and types the rest. Visibility is read straight
        // afterwards, since the menu->close() further down would hide whether the key had closed
        // the menu. No action has a text starting with "key:", so the loop then triggers nothing.
        if (entry.startsWith("key:")) {
            QTest::keyClick(menu, Qt::Key(QKeySequence(entry.mid(4))[0]));
            openAfterKey = menu->isVisible();
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == entry)
                action->trigger();
        }
        menu->close();
    });
    QVERIFY(pool.showContextMenu(QPoint(60, 50)));
    QVERIFY(wasCurrent);
    QVERIFY(!openAfterKey);
    QCOMPARE(this->selection(&pool), selection);
    QCOMPARE(pool.objects().size(), left);
    QVERIFY(pool.objects().contains(third));
    QCOMPARE(repaints() - before, requests);
    QCOMPARE(pool.current(), nullptr);
    QCOMPARE(pool.mode(), 1);
}

// Covers two moments at which the current figure can vanish, in the middle of a drag and under an
// open menu. Either way the pool must forget its pointer at once, so that later moves, releases
// and menu commands find nothing to act on.
void tst_AnalysisAlgorithmsPool::deletingTheCurrentFigureClearsIt()
{
    Pool pool(nullptr);
    pool.setLua(L);
    // Pressed and dragged, then deleted (as the script may while dragging).
    runSteps(&pool, "seg 10,10 110,10; press 60,10; move 60,20");
    QVERIFY(pool.current());
    QVERIFY(pool.deleteAllSelected());
    QCOMPARE(pool.current(), nullptr);
    QVERIFY(pool.objects().isEmpty());
    QCOMPARE(runSteps(&pool, "move 60,30; release 60,30"), QString("0 0"));

    // Deleted by a timer while the menu is open: the commands find no figure.
    runSteps(&pool, "seg 10,10 110,10; seg 10,50 110,50 unsel");
    whenMenuOpens([&](QMenu* menu) {
        pool.deleteAllSelected();
        QCOMPARE(pool.current(), nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == QString("删除(&D)"))
                action->trigger();
        }
        menu->close();
    });
    // Still true, because the menu did open. One figure remains: the unselected segment survives,
    // as the delete command had no target left.
    QVERIFY(pool.showContextMenu(QPoint(60, 10)));
    QCOMPARE(pool.objects().size(), 1);
}

// Both segments are selected, so only the menu position decides which one is edited. The first
// must keep its name and colour while the second takes the new ones, and the accepted dialog costs
// one repaint.
void tst_AnalysisAlgorithmsPool::propertyDialogEditsTheFigureUnderTheMenu()
{
    Pool pool(nullptr);
    pool.setLua(L);
    runSteps(&pool, "seg 10,10 110,10; seg 10,50 110,50");
    Figure* first = pool.objects().at(0);
    Figure* second = pool.objects().at(1);
    const QString firstName = first->displayName();
    const int before = repaints();
    int dialogs = 0;
    whenDialogOpens([&](QDialog* dialog) {
        ++dialogs;
        QCOMPARE(dialog, static_cast<QDialog*>(pool.propertyDialog()));
        QCOMPARE(pool.mode(), int(Pool::MenuOpen));
        QCOMPARE(dialog->findChild<QLineEdit*>("lineEdit")->text(), second->displayName());
        dialog->findChild<QLineEdit*>("lineEdit")->setText(QString("支撑"));
        dialog->findChild<QComboBox*>("comboBox")->setCurrentText(QString("blue"));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    showProperties(&pool, QPoint(60, 50));
    QCOMPARE(dialogs, 1);
    QCOMPARE(second->attributes()->name, QString("支撑"));
    QCOMPARE(second->attributes()->pen.color(), QColor(Qt::blue));
    QCOMPARE(first->attributes()->name, firstName);
    QCOMPARE(first->attributes()->pen.color(), QColor(Qt::red));
    QCOMPARE(repaints() - before, 1);

    // The same dialog serves the next figure.
    KelvoAnalystLua_AnalysisAlgorithmsSettingDialog* dialog = pool.propertyDialog();
    // The dialog object is reused, so its fields have to be filled again for each figure: the name
    // shown must be that of the first segment and not the text typed before.
    whenDialogOpens([&](QDialog* shown) {
        QCOMPARE(shown, static_cast<QDialog*>(dialog));
        QCOMPARE(shown->findChild<QLineEdit*>("lineEdit")->text(), firstName);
        shown->reject();
    });
    showProperties(&pool, QPoint(60, 10));
    QCOMPARE(pool.propertyDialog(), dialog);
}

void tst_AnalysisAlgorithmsPool::figureDeletedWhileItsDialogRunsIsNotWritten()
{
    Pool pool(nullptr);
    pool.setLua(L);
    runSteps(&pool, "seg 10,10 110,10; seg 10,50 110,50 unsel");
    Figure* kept = pool.objects().at(1);
    whenDialogOpens([&](QDialog* dialog) {
        // As a script's timer may while the dialog runs.
        pool.deleteAllSelected();
        // Deleting the figure also clears the dialog's record, so accepting it below has nothing
        // to write to.
        QCOMPARE(pool.propertyDialog()->record(), nullptr);
        dialog->findChild<QLineEdit*>("lineEdit")->setText(QString("gone"));
        dialog->accept();
    });
    showProperties(&pool, QPoint(60, 10));
    QCOMPARE(pool.objects(), QList<Figure*>{kept});
    QVERIFY(kept->attributes()->name != QString("gone"));
}

void tst_AnalysisAlgorithmsPool::paletteGoneActsAsWithout()
{
    auto* palette = new KelvoAnalystLua_AnalysisAlgorithm;
    palette->findChild<QComboBox*>("comboBox")->setCurrentIndex(palette->colors().indexOf(QColor(Qt::blue)));
    Pool pool(palette);
    // The pool still holds the palette it was given. The blue chosen there must not reach the new
    // figure, which gets the default red.
    delete palette;
    runSteps(&pool, "arm 0; press 10,10; move 80,10; release 80,10");
    QCOMPARE(pool.objects().first()->attributes()->pen.color(), QColor(Qt::red));
    // The menu keeps its Delete entry, now without owner.
    bool deleted = false;
    whenMenuOpens([&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->text() == QString("删除全部所选")) {
                QCOMPARE(action->parent(), nullptr);
                action->trigger();
                deleted = true;
            }
        }
        menu->close();
    });
    QVERIFY(pool.showContextMenu(QPoint(50, 10)));
    QVERIFY(deleted);
    QVERIFY(pool.objects().isEmpty());
}

void tst_AnalysisAlgorithmsPool::chartScriptFaults_data()
{
    QTest::addColumn<QString>("chart");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QByteArray>("stderrText");

    // The segment is dragged from (10,10)-(110,10) by (10,20); every node
    // keeps the time it had when a conversion fails.
    const QString kept = "120,30:1100 20,30:100";
    QTest::newRow("conversions work") << "" << "120,30:1200 20,30:200" << QByteArray();
    QTest::newRow("no getTimeFromX") << "chart.getTimeFromX = nil" << kept << QByteArray();
    // The pool takes the time from the second result, after the chart itself. A lone number
    // arrives as the first, so the conversion counts as failed.
    QTest::newRow("only the number returned: the rest fail")
        << "function chart.getTimeFromX(self, x) return x * 100 end" << kept << QByteArray();
    QTest::newRow("an error goes to standard error")
        << "function chart.getTimeFromX(self, x) error('no bars') end" << kept << QByteArray("no bars");
    QTest::newRow("NaN leaves the field") << "function chart.getTimeFromX(self, x) return self, 0/0 end" << kept
                                          << QByteArray();
    QTest::newRow("huge numbers are held to the int range")
        << "function chart.getTimeFromX(self, x) return self, 1e300 end"
        << "120,30:2147483647 20,30:2147483647" << QByteArray();
    QTest::newRow("chart is no table") << "chart = 5" << kept << QByteArray();
}

void tst_AnalysisAlgorithmsPool::chartScriptFaults()
{
    QFETCH(QString, chart);
    QFETCH(QString, points);
    QFETCH(QByteArray, stderrText);

    Pool pool(nullptr);
    pool.setLua(L);
    // Placed while the script still works, so both nodes have valid times that a failing
    // conversion can leave alone.
    runSteps(&pool, "seg 10,10 110,10");
    QCOMPARE(luaL_dostring(L, chart.toUtf8().constData()), 0);
    // The old chart value is still on the stack after the script has run. For the row that sets
    // chart to 5 the pool would go on using the old table unless the new global were pushed in its
    // place.
    lua_settop(L, 0);
    lua_getglobal(L, "chart");
    // Starts only now, so the captured text comes from the drag alone.
    KelvoTest_StderrCapture capture;
    runSteps(&pool, "press 60,10; move 70,30; release 70,30");
    const QByteArray written = capture.text();
    QCOMPARE(this->points(&pool), points);
    if (stderrText.isEmpty())
        QCOMPARE(written, QByteArray());
    else
        QVERIFY2(written.contains(stderrText), written.constData());
    // Whatever the script does, the drag itself has to finish as usual.
    QCOMPARE(pool.mode(), 1);
}

// Inside a call, dispose() answers false and the pool must stay alive until leaveCall(), whose
// true says that the postponed disposal is now due. Outside a call, dispose() answers true
// straight away. QPointer becomes null if the pool is already gone, and deleting null does
// nothing.
void tst_AnalysisAlgorithmsPool::poolDisposedInsideACallGoesAfterIt()
{
    QPointer<Pool> pool(new Pool(nullptr));
    pool->enterCall();
    QVERIFY(!pool->dispose());
    QVERIFY(pool->leaveCall());
    delete pool.data();

    QPointer<Pool> idle(new Pool(nullptr));
    QVERIFY(idle->dispose());
    delete idle.data();
}

// Supplies main() and runs the slots. The .moc include after it is needed because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_MAIN(tst_AnalysisAlgorithmsPool)

#include "tst_AnalysisAlgorithmsPool.moc"
