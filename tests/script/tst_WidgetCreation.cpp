/*
 * Each case runs a Lua snippet through a WidgetScript and checks both sides of the binding: the
 * Lua tables with their `__ref` and `__children`, and the Qt widgets behind them. run() gives an
 * empty array on success and the error text otherwise, value() gives a Lua expression as text, and
 * widget() and object() look up what a global names. Closing a widget only schedules its deletion,
 * so cases take a QPointer first, let events run, and then check what is left in the tables, the
 * registry and the log. Every run of a case gets an interpreter of its own, so globals and
 * reference numbers don't carry over.
 */
#include "KelvoTest_StderrCapture.h"
#include "KelvoTest_WaitFor.h"
#include "WidgetScript.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>

#include <functional>

// Makes the event a case sends.
using EventMaker = std::function<QEvent*()>;
// QVariant must know the type before addColumn<EventMaker>() and QFETCH can store it in a row. The
// macro has to stand at global scope, ahead of its first use.
Q_DECLARE_METATYPE(EventMaker)

// "new" of the widget tables, the widget's end, repaint requests and what is
// left when the host closes the interpreter.
class tst_WidgetCreation : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() before and cleanup() after each run of a test function, which means once
    // per row for those with data.
    void init();
    void cleanup();

    void nilGivesFreshTableWithoutOnCreate();
    void tableGivenIsReturnedAfterOnCreate();
    // QtTest finds the rows of a test by name: the slot called like the test plus `_data` runs
    // first and fills the table. Renaming one of the pair without the other leaves QFETCH with
    // nothing to fetch.
    void everyKindMakesItsWidget_data();
    void everyKindMakesItsWidget();
    void childEntersParentChildren();
    void hiddenFlag_data();
    void hiddenFlag();
    void parentWithoutChildrenTableLeavesNothing();
    void failingOnCreateStillMakesTheWidget();
    void closeCallsOnCloseThenOnEnd();
    void childLeavesItsParentsChildren_data();
    void childLeavesItsParentsChildren();
    void closedTableNeverNamesItsSuccessor_data();
    void closedTableNeverNamesItsSuccessor();
    void twoWidgetsOfOneTableFreeTheirOwnNumbers();
    void goneInsideItsOwnCallback_data();
    void goneInsideItsOwnCallback();
    void goneOnAFullStackFreesItsNumbersLater();
    void afterCloseEveryFunctionReturnsNothing_data();
    void afterCloseEveryFunctionReturnsNothing();
    void tablesThatNameNoWidget_data();
    void tablesThatNameNoWidget();
    void burstOfDelayedRepaintsPaintsOnce_data();
    void burstOfDelayedRepaintsPaintsOnce();
    void immediateRepaintWhileTimerRuns_data();
    void immediateRepaintWhileTimerRuns();
    void hostTeardownEndsLiveWidgets();
    void callbacksWhileAParentGoesReachNothing_data();
    void callbacksWhileAParentGoesReachNothing();

private:
    // Shows the global `w`, whose "onPaint" counts into `paints`, and waits
    // until its first paints are over.
    void showPaintCountingWidget(QWidget** widget);

    // Holds an interpreter only between init() and cleanup().
    std::unique_ptr<WidgetScript> m_script;
};

void tst_WidgetCreation::init()
{
    // cleanup() has emptied the pointer by now. If it had not, the new interpreter would be built
    // before reset() destroyed the old one, and two would overlap.
    m_script.reset(new WidgetScript);
    // A failed check in init() makes QtTest skip the test function, so no case runs on a
    // half-built interpreter.
    QVERIFY(m_script->isReady());
}

void tst_WidgetCreation::cleanup()
{
    // This is reached after a failed check too: QVERIFY and QCOMPARE only return from the test
    // function, and QtTest still calls cleanup().
    m_script.reset();
}

// The widget comes back through the pointer argument because QCOMPARE and QVERIFY return without a
// value, which needs a void function. After a failed check `*widget` stays as the caller set it,
// so callers must ask QTest::currentTestFailed() before using it.
void tst_WidgetCreation::showPaintCountingWidget(QWidget** widget)
{
    QCOMPARE(m_script->run("C = class(Widget)\n"
                           "paints = 0\n"
                           "function C:onPaint() paints = paints + 1 end\n"
                           "w = make(C)\n"
                           "w:__setgeometry(Rect.new({0, 0, 40, 40}))"),
             QByteArray());
    QWidget* w = m_script->widget("w");
    QVERIFY(WidgetScript::settlePaints(w));
    // The counter goes back to 0 only once the first paints have settled. Reset any earlier, it
    // would still pick up paints caused by showing the widget.
    QCOMPARE(m_script->run("paints = 0"), QByteArray());
    *widget = w;
}

void tst_WidgetCreation::nilGivesFreshTableWithoutOnCreate()
{
    // "onCreate" is put on the shared table itself, where "new" would find it if it looked, and is
    // taken away again in the same script. The third argument keeps the widget hidden.
    QCOMPARE(m_script->run("_G['widget.meta'].onCreate = function() note('onCreate') end\n"
                           "w = _G['widget.meta'].new(nil, nil, true)\n"
                           "_G['widget.meta'].onCreate = nil"),
             QByteArray());
    QCOMPARE(m_script->value("type(w)"), QByteArray("table"));
    QCOMPARE(m_script->value("type(w.__ref)"), QByteArray("number"));
    QCOMPARE(m_script->value("type(w.__children)"), QByteArray("table"));
    // The fresh table is bare: without a metatable, `w:__size()` would not find the function
    // through it.
    QCOMPARE(m_script->value("getmetatable(w)"), QByteArray("nil"));
    QVERIFY(m_script->widget("w"));
    // An empty log shows that "onCreate" was not called, although the widget table had one at the
    // time.
    QCOMPARE(m_script->logged(), QByteArray());
}

void tst_WidgetCreation::tableGivenIsReturnedAfterOnCreate()
{
    // `select('#', ...)` counts the arguments after self, nil ones included, so the 0 in the log
    // means that "onCreate" gets the table and nothing else.
    QCOMPARE(m_script->run("C = class(Widget)\n"
                           "function C:onCreate(...) note('onCreate', select('#', ...), self:__isvisible()) end\n"
                           "t = setmetatable({}, C)\n"
                           "r = C.new(t)"),
             QByteArray());
    // rawequal compares identity without running an `__eq` metamethod, so only the very table
    // passed in will do, not a copy.
    QCOMPARE(m_script->value("rawequal(r, t)"), QByteArray("true"));
    // The widget exists and is shown by the time "onCreate" runs.
    QCOMPARE(m_script->logged(), QByteArray("onCreate 0 true"));
}

void tst_WidgetCreation::everyKindMakesItsWidget_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("className");

    QTest::newRow("widget.meta") << "Widget" << QByteArray("QWidget");
    QTest::newRow("lab.meta") << "Label" << QByteArray("QLabel");
    QTest::newRow("btn.meta") << "Button" << QByteArray("QPushButton");
    QTest::newRow("scrb.meta") << "ScrollBar" << QByteArray("QScrollBar");
    QTest::newRow("pi.meta") << "Spinner" << QByteArray("QProgressIndicator");
    QTest::newRow("gw.meta") << "Chart" << QByteArray("KelvoAnalystLua_GraphWidget");
    QTest::newRow("aa.meta") << "Palette" << QByteArray("KelvoAnalystLua_AnalysisAlgorithm");
}

void tst_WidgetCreation::everyKindMakesItsWidget()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, className);

    // The row's kind is pasted into the script as a global's name: "Label" gives `w = make(Label,
    // nil, true)`.
    QCOMPARE(m_script->run(QString("w = make(%1, nil, true)").arg(kind)), QByteArray());
    QWidget* w = m_script->widget("w");
    QVERIFY(w);
    // className() names the exact class of the object. A qobject_cast would also accept a subclass
    // and so would not tell a plain QWidget from the other kinds.
    QCOMPARE(QByteArray(w->metaObject()->className()), className);
    // This attribute is what turns a close into a deletion; the cases that close a widget and wait
    // for its QPointer to clear depend on it.
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    // The row is named after the table.
    QCOMPARE(m_script->value(QString("tostring(setmetatable({}, _G['%1']))").arg(QTest::currentDataTag())),
             QByteArray("ZozivUrar userdata"));
}

void tst_WidgetCreation::childEntersParentChildren()
{
    QCOMPARE(m_script->run("parent = make(Widget, nil, true)\n"
                           "child = make(Label, parent)\n"
                           "other = make(Button, parent)"),
             QByteArray());
    // The key is the child's own `__ref` and the value is its table. The script sets no `__parent`
    // here, so creation alone makes the entry.
    QCOMPARE(m_script->value("rawequal(parent.__children[child.__ref], child)"), QByteArray("true"));
    QCOMPARE(m_script->value("rawequal(parent.__children[other.__ref], other)"), QByteArray("true"));
    QCOMPARE(m_script->widget("child")->parentWidget(), m_script->widget("parent"));
    // next() gives nil on an empty table. The child therefore has a `__children` of its own and
    // does not share its parent's, which holds two entries by now.
    QCOMPARE(m_script->value("next(child.__children)"), QByteArray("nil"));
}

void tst_WidgetCreation::hiddenFlag_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("visible");

    QTest::newRow("no flag: shown") << "" << true;
    QTest::newRow("nil: shown") << ", nil" << true;
    QTest::newRow("false: shown") << ", false" << true;
    QTest::newRow("true: hidden") << ", true" << false;
    // In Lua only nil and false count as false, so 0 hides the widget, contrary to what a C++
    // reader expects.
    QTest::newRow("a number is true: hidden") << ", 0" << false;
}

void tst_WidgetCreation::hiddenFlag()
{
    QFETCH(QString, flag);
    QFETCH(bool, visible);

    // The flag's text carries its own comma. An empty one gives a call with two arguments,
    // `new({}, nil)`, while ", nil" gives one with three, so a missing flag and a nil flag are
    // told apart.
    QCOMPARE(m_script->run(QString("w = _G['widget.meta'].new({}, nil%1)").arg(flag)), QByteArray());
    QWidget* w = m_script->widget("w");
    QVERIFY(w);
    QCOMPARE(w->isVisible(), visible);
    // With nil for a parent the widget is a window of its own, hidden or not.
    QVERIFY(w->isWindow());
}

void tst_WidgetCreation::parentWithoutChildrenTableLeavesNothing()
{
    // The parent is made while its `__children` is still a table; only then is that replaced by a
    // text, so the next creation under it has nowhere to enter the child.
    QCOMPARE(m_script->run("parent = make(Widget, nil, true)\n"
                           "parent.__children = 'gone'"),
             QByteArray());
    // Counted after the parent exists and before the failing call, so a half-made label left
    // behind would show as one widget more.
    const int widgets = QApplication::allWidgets().size();
    const QByteArray error = m_script->run("child = make(Label, parent)");
    QVERIFY2(error.contains("__children"), error.constData());
    QCOMPARE(QApplication::allWidgets().size(), widgets);
    // make() raised its error before the assignment took place, so the global was never set.
    QCOMPARE(m_script->value("child"), QByteArray("nil"));
    // The next object takes the next reference number: none was spent on a
    // half-made one that could still be found.
    QCOMPARE(m_script->run("parent.__children = {}\n"
                           "child = make(Label, parent)"),
             QByteArray());
    // With the parent at number n the child gets n + 1. Had the failed attempt kept a number, the
    // difference would be 2.
    QCOMPARE(m_script->value("child.__ref - parent.__ref"), QByteArray("1"));
}

void tst_WidgetCreation::failingOnCreateStillMakesTheWidget()
{
    // The capture has to be in place before the script runs. An error in "onCreate" goes to stderr
    // and not into the result of run(), which stays empty below.
    KelvoTest_StderrCapture capture;
    QCOMPARE(m_script->run("C = class(Widget)\n"
                           "function C:onCreate() error('create went wrong') end\n"
                           "w = make(C, nil, true)"),
             QByteArray());
    QVERIFY(capture.text().contains("create went wrong"));
    QVERIFY(m_script->widget("w"));
}

void tst_WidgetCreation::closeCallsOnCloseThenOnEnd()
{
    // The last note runs in the same script as the close, before any event is handled, so it sees
    // the state between closing and deletion.
    QCOMPARE(m_script->run("C = class(Widget)\n"
                           "function C:onClose() note('onClose', self:__isvisible()) end\n"
                           "function C:onEnd(...) note('onEnd', select('#', ...)) end\n"
                           "w = make(C)\n"
                           "w:__close()\n"
                           "note('after close', w:__isvisible())"),
             QByteArray());
    // Closing hides the widget at once; it is deleted from the event loop.
    QCOMPARE(m_script->logged(), QByteArray("onClose true;after close false"));
    // The closed widget can still be looked up here, because no events have run since the close.
    // After the deletion there would be nothing to take a pointer to.
    QPointer<QWidget> w = m_script->widget("w");
    QVERIFY(w);
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kKelvoTestPatienceMs);
    // Reading the log empties it: the two lines compared above are gone and only "onEnd" is left.
    // The 0 says that it gets no arguments besides self.
    QCOMPARE(m_script->logged(), QByteArray("onEnd 0"));
    // The table keeps its old number after the widget's end, but the number no longer leads to an
    // object.
    QCOMPARE(m_script->value("type(w.__ref)"), QByteArray("number"));
    QVERIFY(!m_script->object("w"));
}

namespace {

// True when the registry still holds the table of the global `name` under
// the number `ref`.
bool registryHolds(lua_State* L, int ref, const char* name)
{
    // Pushes the registry's value and the global's, compares them and pops both, so the stack ends
    // as it began.
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_getglobal(L, name);
    // It is not enough to ask whether the slot is filled, as a freed number may already belong to
    // another table. The global must still hold its table: with nil on both sides this would be
    // true.
    const bool held = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return held;
}

} // namespace

void tst_WidgetCreation::childLeavesItsParentsChildren_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("closing");
    // What names the child's number, then the sibling's, in: the
    // "__children" creation entered them in, the parent's "__children" now,
    // and the other widget's.
    QTest::addColumn<QString>("entries");

    // Read the last column as four lookups. Here the child's entry stays in the parent's table
    // under both names for it, the other widget never had one, and the sibling's is untouched.
    QTest::newRow("without __parent") << "" << "child" << "child child nil, sibling";
    QTest::newRow("__parent naming its parent") << "child.__parent = parent" << "child" << "nil nil nil, sibling";
    // The script itself enters the child in the other widget's table. That entry goes because
    // `__parent` names that widget, while the one made at creation stays.
    QTest::newRow("__parent naming another widget")
        << "child.__parent = other\nother.__children[ref] = child" << "child" << "child child nil, sibling";
    QTest::newRow("__parent a text") << "child.__parent = 'parent'" << "child" << "child child nil, sibling";
    QTest::newRow("__parent a table whose __children is no table")
        << "child.__parent = {__children = 'none'}" << "child" << "child child nil, sibling";
    // The entry in the original table stays, since only the table the parent holds now is cleaned.
    // The new one was given just the child, so it is empty afterwards and has no sibling either:
    // "child nil nil, nil".
    QTest::newRow("__parent naming a parent whose __children was replaced")
        << "child.__parent = parent\nparent.__children = {[ref] = child}" << "child" << "child nil nil, nil";
    // Closing the parent deletes both children with it, yet without `__parent` their entries
    // remain.
    QTest::newRow("the parent closed, children without __parent") << "" << "parent" << "child child nil, sibling";
    QTest::newRow("the parent closed, children naming it")
        << "child.__parent = parent\nsibling.__parent = parent" << "parent" << "nil nil nil, nil";
}

// As a child widget ends, its entry goes from the "__children" of the table
// its "__parent" names, when that is a table whose "__children" is a table,
// and from nowhere else; its registry number goes whatever the script set.
void tst_WidgetCreation::childLeavesItsParentsChildren()
{
    QFETCH(QString, setup);
    QFETCH(QString, closing);
    QFETCH(QString, entries);

    // `ref`, `siblingRef` and `first` are saved before the row's setup is appended, because the
    // setup may use `ref` or replace `parent.__children`. The closing column names a global:
    // "child" ends the script with `child:__close()`.
    QCOMPARE(m_script->run("parent = make(Widget, nil, true)\n"
                           "other = make(Widget, nil, true)\n"
                           "child = make(Widget, parent)\n"
                           "sibling = make(Widget, parent)\n"
                           "ref, siblingRef, first = child.__ref, sibling.__ref, parent.__children\n"
                           "function named(t, r)\n"
                           "  local v = t[r]\n"
                           "  return v == nil and 'nil' or rawequal(v, child) and 'child'\n"
                           "      or rawequal(v, sibling) and 'sibling' or tostring(v)\n"
                           "end\n"
                           + setup + "\n" + closing + ":__close()"),
             QByteArray());
    const int ref = m_script->value("ref").toInt();
    // Both pointers are taken after the close but before events run, while the widgets still
    // exist.
    QPointer<QWidget> child = m_script->widget("child");
    QPointer<QWidget> sibling = m_script->widget("sibling");
    // The sibling has to go exactly when the parent was closed. In the other rows it must still
    // stand once the child is gone, so the condition compares two truths instead of waiting for
    // both to vanish.
    QVERIFY(kelvoTestWaitFor([&] { return child.isNull() && sibling.isNull() == (closing == "parent"); }));
    QCOMPARE(m_script->value("named(first, ref) .. ' ' .. named(parent.__children, ref) .. ' ' .. "
                             "named(other.__children, ref) .. ', ' .. named(parent.__children, siblingRef)"),
             entries.toLatin1());
    // The registry lets go of the table even in the rows where a `__children` entry still names
    // it.
    QVERIFY(!registryHolds(m_script->L(), ref, "child"));
    QVERIFY(!m_script->object("child"));
}

void tst_WidgetCreation::closedTableNeverNamesItsSuccessor_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("widget.meta") << "Widget";
    QTest::newRow("lab.meta") << "Label";
    QTest::newRow("btn.meta") << "Button";
    QTest::newRow("scrb.meta") << "ScrollBar";
    QTest::newRow("pi.meta") << "Spinner";
    QTest::newRow("gw.meta") << "Chart";
    QTest::newRow("aa.meta") << "Palette";
}

// A widget that went frees its reference number, and the next widget takes
// it: the old table, which still carries the number, names nothing.
void tst_WidgetCreation::closedTableNeverNamesItsSuccessor()
{
    QFETCH(QString, kind);

    // The global `old` keeps the table alive past its widget, so its stale number can be tried out
    // later.
    QCOMPARE(m_script->run(QString("old = make(%1, nil, true)\n"
                                   "old:__close()")
                               .arg(kind)),
             QByteArray());
    QPointer<QWidget> old = m_script->widget("old");
    QVERIFY(kelvoTestWaitFor([&] { return old.isNull(); }));
    // No hidden flag here: the successor must be visible for a stray `old:__hide()` to show.
    QCOMPARE(m_script->run(QString("new = make(%1)").arg(kind)), QByteArray());
    QPointer<QWidget> successor = m_script->widget("new");
    QVERIFY(successor);
    const QString name = successor->objectName();
    // The rest of the case rests on this. Unless both tables carry the same number, the old one
    // failing to reach the new widget would prove nothing.
    QCOMPARE(m_script->value("new.__ref == old.__ref"), QByteArray("true"));
    QVERIFY(!m_script->object("old"));
    // The count tells no result from a nil result, which would give 1.
    QCOMPARE(m_script->value("select('#', old:__size())"), QByteArray("0"));
    // If the number alone decided, these calls would rename, hide and close the successor. The
    // checks below look for each of the three.
    QCOMPARE(m_script->run("old:__setobjectname('old')\n"
                           "old:__hide()\n"
                           "old:__close()"),
             QByteArray());
    QCOMPARE(m_script->object("new")->widget(), successor.data());
    QVERIFY(successor->isVisible());
    QCOMPARE(successor->objectName(), name);
    // Runs any deletion that is due, so a close that had reached the successor would clear its
    // pointer now instead of after the case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(successor);
}

// "new" twice on one table makes two widgets, each with a number of its
// own: each frees its own number alone, once.
void tst_WidgetCreation::twoWidgetsOfOneTableFreeTheirOwnNumbers()
{
    // The second call overwrites the table's `__ref`, so both numbers are saved in globals as they
    // are made.
    QCOMPARE(m_script->run("t = setmetatable({}, Widget)\n"
                           "first = Widget.new(t, nil, true).__ref\n"
                           "second = Widget.new(t, nil, true).__ref"),
             QByteArray());
    const int first = m_script->value("first").toInt();
    // The older widget must be looked up by number, as the table now names the newer one.
    QPointer<QWidget> older = KelvoAnalystLua_WidgetObject::find(first)->widget();
    older->close();
    QVERIFY(kelvoTestWaitFor([&] { return older.isNull(); }));
    QVERIFY(m_script->object("t"));
    // The end of the older widget must not touch the table's number, which belongs to the newer
    // one by now.
    QCOMPARE(m_script->value("t.__ref == second"), QByteArray("true"));
    // The next widget takes the first number; the table keeps its own.
    QCOMPARE(m_script->run("later = make(Widget, nil, true)"), QByteArray());
    QCOMPARE(m_script->value("later.__ref == first"), QByteArray("true"));
    QPointer<QWidget> newer = m_script->widget("t");
    QCOMPARE(m_script->run("t:__close()"), QByteArray());
    QVERIFY(kelvoTestWaitFor([&] { return newer.isNull(); }));
    QVERIFY(!m_script->object("t"));
    QVERIFY(m_script->object("later"));
    QCOMPARE(m_script->run("again = make(Widget, nil, true)"), QByteArray());
    // Closing `t` gave back the second number and no other. Had it freed the first one again, a
    // later widget could be handed the number `later` still uses.
    QCOMPARE(m_script->value("again.__ref == second"), QByteArray("true"));
    QVERIFY(m_script->object("later"));
    QVERIFY(m_script->object("again"));
}

namespace {

// Every function of every widget table with plausible arguments.
const char* const kCalls[] = {
    "__setgeometry(Rect.new({1, 2, 3, 4}))",
    "__move(1, 2)",
    "__hide()",
    "__show()",
    "__raise()",
    "__size()",
    "__pos()",
    "__starttimer(100)",
    "__stoptimer()",
    "__cursorpos()",
    "__strwidth('abc')",
    "__setobjectname('x')",
    "__setenabled(false)",
    "__enabled()",
    "__showmaximized()",
    "__shownormal()",
    "__setvisible(true)",
    "__isvisible()",
    "__settitle('t')",
    "__contextmenu({0, 0, {{1, 'a', 1}}})",
    "__rect()",
    "__close()",
    "__needupdate(0)",
    "__isactive()",
    "__hasfocus()",
    "__setmousetracking(1)",
    "__setstylesheet('')",
};

} // namespace

namespace {

// Stands for the nested event loop of a callback (a menu, a dialog): runs
// the deletions due, among them the widget's own.
int runDeletions(lua_State*)
{
    // The null receiver means every object, so a child's pending deletion runs along with its
    // parent's. The event type is given explicitly so that only deferred deletions run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

} // namespace

void tst_WidgetCreation::goneInsideItsOwnCallback_data()
{
    QTest::addColumn<QString>("callback");
    QTest::addColumn<EventMaker>("makeEvent");

    const QPoint at(5, 5);
    // The makers capture by value because they are stored in the rows and called after this
    // function has returned.
    const auto mouse = [at](QEvent::Type type) {
        return [type, at] { return new QMouseEvent(type, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier); };
    };
    const auto plain = [](QEvent::Type type) { return [type] { return new QEvent(type); }; };
    QTest::newRow("onResize") << "onResize"
                              << EventMaker([] { return new QResizeEvent(QSize(9, 9), QSize(5, 5)); });
    QTest::newRow("onMouseMove") << "onMouseMove" << EventMaker(mouse(QEvent::MouseMove));
    QTest::newRow("onMousePress") << "onMousePress" << EventMaker(mouse(QEvent::MouseButtonPress));
    QTest::newRow("onMouseRelease") << "onMouseRelease"
                                    << EventMaker(mouse(QEvent::MouseButtonRelease));
    QTest::newRow("onMouseButtonDblClick") << "onMouseButtonDblClick"
                                           << EventMaker(mouse(QEvent::MouseButtonDblClick));
    QTest::newRow("onKeyPress") << "onKeyPress" << EventMaker([] {
        return new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    });
    QTest::newRow("onKeyRelease") << "onKeyRelease" << EventMaker([] {
        return new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    });
    QTest::newRow("onContextMenu") << "onContextMenu" << EventMaker([at] {
        return new QContextMenuEvent(QContextMenuEvent::Mouse, at);
    });
    QTest::newRow("onClose") << "onClose" << EventMaker([] { return new QCloseEvent; });
    QTest::newRow("onShow") << "onShow" << EventMaker(plain(QEvent::Show));
    QTest::newRow("onHide") << "onHide" << EventMaker(plain(QEvent::Hide));
    QTest::newRow("onEnter") << "onEnter" << EventMaker(plain(QEvent::Enter));
    QTest::newRow("onLeave") << "onLeave" << EventMaker(plain(QEvent::Leave));
    QTest::newRow("onActivateChange") << "onActivateChange"
                                      << EventMaker(plain(QEvent::ActivationChange));
    QTest::newRow("onFocusIn") << "onFocusIn"
                               << EventMaker([] { return new QFocusEvent(QEvent::FocusIn); });
    QTest::newRow("onFocusOut") << "onFocusOut"
                                << EventMaker([] { return new QFocusEvent(QEvent::FocusOut); });
    QTest::newRow("onToolTip") << "onToolTip" << EventMaker([at] {
        return new QHelpEvent(QEvent::ToolTip, at, at);
    });
    QTest::newRow("onTimer") << "onTimer" << EventMaker([] { return new QTimerEvent(1); });
    // An angle delta of 120 is one notch of an ordinary mouse wheel.
    QTest::newRow("onWheel") << "onWheel" << EventMaker([at] {
        return new QWheelEvent(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                               false);
    });
}

// A callback whose nested event loop deletes its own widget (and a child
// under it) finishes on the table alone: the widget's functions find
// nothing, the registry lets go of both tables, and the event stops.
void tst_WidgetCreation::goneInsideItsOwnCallback()
{
    QFETCH(QString, callback);
    QFETCH(EventMaker, makeEvent);

    lua_register(m_script->L(), "runDeletions", runDeletions);
    // The child names the widget as its `__parent`, so its entry must be gone from
    // `self.__children` by the time of the note. The returned text leaves a result to be handled
    // after the call, with the widget already deleted.
    QCOMPARE(m_script->run(QString("C = class(Widget)\n"
                                   "function C:%1()\n"
                                   "  self:__close()\n"
                                   "  runDeletions()\n"
                                   "  note(select('#', self:__size()), self.__children[childRef] == nil)\n"
                                   "  return 'tip'\n"
                                   "end\n"
                                   "w = make(C, nil, true)\n"
                                   "child = make(Widget, w, true)\n"
                                   "child.__parent = w\n"
                                   "ref, childRef = w.__ref, child.__ref")
                               .arg(callback)),
             QByteArray());
    // Both numbers are read before the event is sent, so the registry can still be asked about
    // them after the widgets have gone.
    const int ref = m_script->value("ref").toInt();
    const int childRef = m_script->value("childRef").toInt();
    QPointer<QWidget> widget = m_script->widget("w");
    // sendEvent() does not take ownership of the event, so the test keeps it and frees it.
    std::unique_ptr<QEvent> sent(makeEvent());
    // The event is delivered at once, callback and nested deletions included, so the widget must
    // be gone when this returns and nothing needs waiting for.
    QCoreApplication::sendEvent(widget, sent.get());
    QVERIFY(widget.isNull());
    // A close inside "onClose" closes again first, with the widget standing.
    const QByteArray logged = m_script->logged();
    // The 0 is the number of results from `self:__size()`, and "true" says that the child's entry
    // had gone. Only the end is compared, since "onClose" may log more than once.
    QVERIFY2(logged.endsWith("0 true"), logged.constData());
    QVERIFY(!registryHolds(m_script->L(), ref, "w"));
    QVERIFY(!registryHolds(m_script->L(), childRef, "child"));
    QVERIFY(!m_script->object("w"));
    QVERIFY(!m_script->object("child"));
}

// A widget deleted while the interpreter's stack has no room (a script deep
// in its recursion runs a nested event loop) calls nothing, but its number
// and its entry in the "__children" of its "__parent" go once the stack has
// room, with the next widget made.
void tst_WidgetCreation::goneOnAFullStackFreesItsNumbersLater()
{
    QCOMPARE(m_script->run("parent = make(Widget, nil, true)\n"
                           "w = make(Widget, parent, true)\n"
                           "w.__parent = parent\n"
                           "ref = w.__ref"),
             QByteArray());
    const int ref = m_script->value("ref").toInt();
    QPointer<QWidget> widget = m_script->widget("w");
    // The stack's height is kept so that everything pushed below can be dropped in one step.
    lua_State* L = m_script->L();
    const int top = lua_gettop(L);
    // Fills the stack to the last slot in ever smaller blocks. With 100000 slots free it would
    // push 65536, 32768, 1024, 512, 128 and 32. lua_checkstack() returns false when there is no
    // room, where an unchecked push would overrun the stack.
    for (int room = 1 << 16; room > 0; room /= 2) {
        while (lua_checkstack(L, room)) {
            for (int i = 0; i < room; ++i)
                lua_pushnil(L);
        }
    }
    QVERIFY(!lua_checkstack(L, 1));
    // Deleted directly, not through `w:__close()`, because the deletion has to happen while no
    // script could run.
    delete widget.data();
    // The room must be back before value() and run() use the stack again.
    lua_settop(L, top);
    QVERIFY(widget.isNull());
    QVERIFY(!m_script->object("w"));
    // The entry is still there: the deletion could not touch the table, and nothing has caught up
    // on it yet.
    QCOMPARE(m_script->value("rawequal(parent.__children[ref], w)"), QByteArray("true"));
    QCOMPARE(m_script->run("later = make(Widget, nil, true)"), QByteArray());
    // The new widget may itself have taken the freed number, so the check is that the slot no
    // longer holds the old table, not that it is empty.
    QVERIFY(!registryHolds(L, ref, "w"));
    QCOMPARE(m_script->value("parent.__children[ref]"), QByteArray("nil"));
}

void tst_WidgetCreation::afterCloseEveryFunctionReturnsNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("calls");

    QStringList shared;
    for (const char* call : kCalls)
        shared << QString::fromLatin1(call);
    QTest::newRow("widget.meta") << "Widget" << shared;
    // Each kind answers the shared functions and adds its own, so the lists are joined instead of
    // repeated.
    QTest::newRow("lab.meta") << "Label" << shared + QStringList{"__settext('x')", "__text()", "__setalignment(4)"};
    QTest::newRow("btn.meta") << "Button" << shared + QStringList{"__settext('x')",       "__text()",
                                                                  "__setcheckable(true)", "__setchecked(true)",
                                                                  "__makefriends(w, w)",  "__ischecked()"};
    QTest::newRow("scrb.meta") << "ScrollBar"
                               << shared + QStringList{"__setorientation(1)", "__setpagestep(3)", "__setsinglestep(2)",
                                                       "__pagestep()",        "__setrange(0, 5)", "__range()",
                                                       "__value()",           "__setvalue(3)"};
    QTest::newRow("pi.meta") << "Spinner" << shared + QStringList{"__startanimation()", "__stopanimation()"};
    QTest::newRow("gw.meta") << "Chart" << shared + QStringList{"__setmerp({})", "__watchquotes(true)"};
    QTest::newRow("aa.meta") << "Palette" << shared + QStringList{"__getconf()"};
}

void tst_WidgetCreation::afterCloseEveryFunctionReturnsNothing()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, calls);

    // The call is only scheduled to delete the widget, so the table still has a living widget
    // behind it for the next check.
    QCOMPARE(m_script->run(QString("w = make(%1, nil, true)\n"
                                   "w:__close()")
                               .arg(kind)),
             QByteArray());
    // Until the deferred delete the widget still answers.
    QCOMPARE(m_script->value("select('#', w:__size())"), QByteArray("1"));
    QPointer<QWidget> widget = m_script->widget("w");
    QTRY_VERIFY_WITH_TIMEOUT(widget.isNull(), kKelvoTestPatienceMs);
    // All calls run on the same closed table, one after another. A call that raised an error would
    // not give "0" either, so this also shows that none of them fails.
    for (const QString& call : calls)
        QCOMPARE(m_script->value(QString("select('#', w:%1)").arg(call)), QByteArray("0"));
}

void tst_WidgetCreation::tablesThatNameNoWidget_data()
{
    QTest::addColumn<QString>("self");
    QTest::addColumn<QStringList>("calls");

    const QStringList all{"__size", "__isvisible", "__enabled", "__text", "__ischecked"};
    // A label has a size and a visibility of its own, so the shared functions may well answer for
    // it. Only what belongs to a button alone must return nothing.
    const QStringList buttonOnly{"__text", "__ischecked"};
    QTest::newRow("nil") << "nil" << all;
    QTest::newRow("a number") << "7" << all;
    QTest::newRow("a table without __ref") << "{}" << all;
    QTest::newRow("a string __ref") << "{__ref = 'x'}" << all;
    // The number is valid and its widget alive, but this is not the table that was registered
    // under it, so the copy must not reach the button.
    QTest::newRow("a copy of a living widget's __ref") << "{__ref = living.__ref}" << all;
    QTest::newRow("a label's table for a button function") << "label" << buttonOnly;
}

void tst_WidgetCreation::tablesThatNameNoWidget()
{
    QFETCH(QString, self);
    QFETCH(QStringList, calls);

    // `living` is the button a wrongly accepted number would lead to, and `label` carries a text
    // that a misdirected `__settext` would replace.
    QCOMPARE(m_script->run("living = make(Button)\n"
                           "label = make(Label, nil, true)\n"
                           "label:__settext('kept')"),
             QByteArray());
    for (const QString& call : calls)
        QCOMPARE(m_script->value(QString("select('#', _G['btn.meta'].%1(%2))").arg(call, self)), QByteArray("0"));
    // The functions are fetched from their tables and given self as a plain argument, since nil
    // and 7 have no methods to call with a colon. They must ignore such a self without raising an
    // error.
    QCOMPARE(m_script->run(QString("_G['btn.meta'].__setchecked(%1, true)\n"
                                   "_G['btn.meta'].__settext(%1, 'changed')\n"
                                   "_G['scrb.meta'].__setvalue(%1, 5)")
                               .arg(self)),
             QByteArray());
    auto* living = qobject_cast<QPushButton*>(m_script->widget("living"));
    QVERIFY(living);
    QVERIFY(!living->isChecked());
    QVERIFY(living->text().isEmpty());
    QCOMPARE(m_script->value("label:__text()"), QByteArray("kept"));
}

void tst_WidgetCreation::burstOfDelayedRepaintsPaintsOnce_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("keepAsking");

    // All requests are made before any event runs, so they have to share a single timer.
    QTest::newRow("100 requests at once, 50 ms") << 50 << false;
    // A timer restarted by every request would never run out while they
    // keep coming.
    QTest::newRow("a request every 5 ms until the paint, 100 ms: the first one counts") << 100 << true;
}

namespace {

// When (on `clock`) each paint event of a widget came.
class PaintTimes : public QObject
{
public:
    // Only a reference to the clock is kept, so the clock must outlive this object. It must also
    // be started before the first paint arrives, as elapsed() means nothing on a clock that isn't
    // running.
    PaintTimes(QWidget* widget, const QElapsedTimer& clock)
        : m_clock(clock)
    {
        widget->installEventFilter(this);
    }
    QList<qint64> times;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            times << m_clock.elapsed();
        // Returning false passes the event on. Returning true would swallow it, and the widget
        // would never paint or call "onPaint".
        return false;
    }

private:
    const QElapsedTimer& m_clock;
};

// The soonest a timer of `ms` started at 0 may run out: a coarse timer may
// fire up to a twentieth early, and its timeout drops what is below a
// millisecond.
qint64 earliestRunOut(int ms)
{
    // With whole-number division, 50 gives 50 - 2 - 1 = 47, 100 gives 94 and 400 gives 379.
    return ms - ms / 20 - 1;
}

// Runs events until a timer started now runs out after `ms`, then what its
// turn posted. Timers run in the order they are due, so every timer started
// before this one that is due no later has fired, and its repaint is done.
void runTimersDueWithin(int ms)
{
    QTimer after;
    after.setSingleShot(true);
    // A precise timer keeps to the millisecond, where a coarse one could run out early and end the
    // wait too soon.
    after.setTimerType(Qt::PreciseTimer);
    QSignalSpy ranOut(&after, &QTimer::timeout);
    after.start(ms);
    // wait() returns as soon as the timer fires; the extra minute only matters on a machine that
    // stalls. A failure returns from this helper alone, not from the test that called it.
    QVERIFY(ranOut.wait(ms + 60000));
    // A timer that fired may only have posted a repaint, so posted events are delivered before the
    // caller counts.
    QCoreApplication::sendPostedEvents();
}

} // namespace

void tst_WidgetCreation::burstOfDelayedRepaintsPaintsOnce()
{
    QFETCH(int, delay);
    QFETCH(bool, keepAsking);

    QWidget* w = nullptr;
    showPaintCountingWidget(&w);
    // A failed check inside the helper returned only from the helper, and `w` may still be null.
    if (QTest::currentTestFailed())
        return;

    QElapsedTimer clock;
    PaintTimes paints(w, clock);
    // The clock starts before the first request, so a paint's time on it can't be shorter than the
    // delay that request really waited.
    clock.start();
    const QString request = QString("w:__needupdate(%1)").arg(delay);
    if (keepAsking) {
        // The events run between the requests; nothing is asked once the
        // paint has come.
        for (int i = 0; i < 2000 && paints.times.isEmpty(); ++i) {
            // The loop stops after 2000 rounds of 5 ms, some ten seconds, if no paint ever comes.
            // With a delay of 100 ms about 20 requests fall before the first timer runs out.
            QCOMPARE(m_script->run(request), QByteArray());
            QTest::qWait(5);
            QCoreApplication::sendPostedEvents();
        }
        QCOMPARE(paints.times.size(), 1);
    } else {
        // No events are handled between these requests, so a paint can't slip in among them.
        for (int i = 0; i < 100; ++i)
            QCOMPARE(m_script->run(request), QByteArray());
        // Nothing is painted at the next turn of the events.
        QCoreApplication::sendPostedEvents();
        QVERIFY(paints.times.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(paints.times.size(), 1, kKelvoTestPatienceMs);
    }
    // The filter counts Qt's paint events and the script counts calls of "onPaint"; both must
    // agree on one.
    QCOMPARE(m_script->value("paints"), QByteArray("1"));
    const qint64 at = paints.times.first();
    QVERIFY2(at >= earliestRunOut(delay), QByteArray::number(at).constData());
    // No second paint: a timer left running would have fired by now.
    runTimersDueWithin(delay + delay / 20 + 2);
    // The wait was 50 + 2 + 2 = 54 ms for a delay of 50, and 107 ms for 100. That is just past the
    // twentieth by which a coarse timer may be late.
    QCOMPARE(paints.times.size(), 1);
}

void tst_WidgetCreation::immediateRepaintWhileTimerRuns_data()
{
    QTest::addColumn<QString>("request");

    QTest::newRow("delay 0") << "w:__needupdate(0)";
    QTest::newRow("no delay") << "w:__needupdate()";
    // A text that can't be read as a number counts as no delay and raises no error.
    QTest::newRow("a delay that is no number") << "w:__needupdate('x')";
}

void tst_WidgetCreation::immediateRepaintWhileTimerRuns()
{
    QFETCH(QString, request);

    QWidget* w = nullptr;
    showPaintCountingWidget(&w);
    if (QTest::currentTestFailed())
        return;

    QElapsedTimer clock;
    PaintTimes paints(w, clock);
    clock.start();
    // The delayed request comes first, so its timer is already running when the immediate one
    // arrives. 400 ms leaves ample time to see the first paint before that timer is due.
    QCOMPARE(m_script->run("w:__needupdate(400)\n" + request), QByteArray());
    // Painted at the next turn of the events, before any timer runs.
    QCoreApplication::sendPostedEvents();
    // sendPostedEvents() delivers posted events without running timers, so this paint can only
    // come from the immediate request.
    QCOMPARE(paints.times.size(), 1);
    QCOMPARE(m_script->value("paints"), QByteArray("1"));
    // The delayed one still comes, when its timer runs out.
    QTRY_COMPARE_WITH_TIMEOUT(paints.times.size(), 2, kKelvoTestPatienceMs);
    // The immediate repaint must neither cancel the timer nor bring it forward: the second paint
    // comes no sooner than 379 ms.
    QVERIFY2(paints.times.at(1) >= earliestRunOut(400), QByteArray::number(paints.times.at(1)).constData());
    QCOMPARE(m_script->value("paints"), QByteArray("2"));
}

void tst_WidgetCreation::hostTeardownEndsLiveWidgets()
{
    // Each end of a C widget makes another widget in the middle of the teardown. The ends write to
    // stderr, so they can be counted without running a script once the host has closed.
    QCOMPARE(m_script->run("C = class(Widget)\n"
                           "function C:onEnd() io.stderr:write('end of ', self.name, '\\n') end\n"
                           "Late = class(Widget)\n"
                           "function Late:onEnd() io.stderr:write('end of late\\n') end\n"
                           "function C.onEnd(self)\n"
                           "  io.stderr:write('end of ', self.name, '\\n')\n"
                           "  make(Late, nil, true)\n"
                           "end\n"
                           "top = make(C)\n"
                           "top.name = 'top'\n"
                           "inner = make(C, top)\n"
                           "inner.name = 'inner'\n"
                           "hidden = make(C, nil, true)\n"
                           "hidden.name = 'hidden'"),
             QByteArray());
    QPointer<QWidget> top = m_script->widget("top");
    QPointer<QWidget> hidden = m_script->widget("hidden");
    // `top`, `inner` and `hidden` are in this count and must go, hence three fewer below. If the
    // three widgets made by their ends stayed, the count would not change at all.
    const int widgets = QApplication::allWidgets().size();
    // Started right before the teardown, so it holds only what the ends write.
    KelvoTest_StderrCapture capture;
    m_script->closeHost();
    const QByteArray errors = capture.text();
    QVERIFY(top.isNull());
    QVERIFY(hidden.isNull());
    // The widgets made by "onEnd" went too, without calling anything.
    QCOMPARE(QApplication::allWidgets().size(), widgets - 3);
    // Exactly one line for each: `inner` goes together with `top` and must not be ended a second
    // time on its own.
    QCOMPARE(errors.count("end of top"), 1);
    QCOMPARE(errors.count("end of inner"), 1);
    QCOMPARE(errors.count("end of hidden"), 1);
    QVERIFY2(!errors.contains("end of late"), errors.constData());
}

void tst_WidgetCreation::callbacksWhileAParentGoesReachNothing_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("log");

    // `top` is deleted as a page that holds it would delete it.
    QTest::newRow("the window's last hide makes a child under it")
        << "C = class(Widget)\n"
           "function C:onHide() note('hide') make(Label, self) end\n"
           "top = make(C)"
        << QByteArray();
    // The expected log is empty although both callbacks write a note: neither may be called while
    // the window is being deleted.
    QTest::newRow("a child's last leave and focus out act on the window")
        << "C = class(Widget)\n"
           "function C:onLeave() note('leave') make(Label, top) end\n"
           "function C:onFocusOut() note('focus out') top:__show() end\n"
           "top = make(Widget)\n"
           "inner = make(C, top)"
        << QByteArray();
    // Here the callback does run, but the sibling's functions already find nothing, hence the 0 in
    // "end 0". The widget it makes is kept in `made`, where the test looks for it.
    QTest::newRow("a child's end makes a widget under its sibling")
        << "C = class(Widget)\n"
           "function C:onEnd() note('end', select('#', sibling:__size())) made = make(Label, sibling, true) end\n"
           "top = make(Widget)\n"
           "first = make(C, top)\n"
           "sibling = make(Widget, top)"
        << QByteArray("end 0");
}

void tst_WidgetCreation::callbacksWhileAParentGoesReachNothing()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, log);

    QCOMPARE(m_script->run(code), QByteArray());
    QWidget* top = m_script->widget("top");
    // Deleting a window that has really been shown brings on the hide, leave and focus events
    // these rows are about.
    QVERIFY(QTest::qWaitForWindowExposed(top, kKelvoTestPatienceMs));
    // Only one row sets the global `inner`; in the others this is null and the step is skipped.
    if (QWidget* inner = m_script->widget("inner")) {
        inner->setFocus();
        // Without the focus actually being there, the deletion would have no focus to take away
        // and the row would test nothing.
        QTRY_VERIFY_WITH_TIMEOUT(inner->hasFocus(), kKelvoTestPatienceMs);
        // An Enter event made by hand stands for the pointer coming in, so the case does not
        // depend on where the real pointer is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(inner, &enter);
    }
    const int widgets = QApplication::allWidgets().size();
    // Deleted without a close, so no close event comes before the end.
    delete top;
    QCOMPARE(m_script->logged(), log);
    // Nothing was made under the widgets as they went; a widget made for a
    // parent that was going stands alone.
    QPointer<QWidget> made = m_script->widget("made");
    // In the first row only `top` goes, so a label made and left behind would keep the count equal
    // and fail here. In the last row three widgets go and `made` may add one, which is still
    // fewer.
    QVERIFY(QApplication::allWidgets().size() < widgets);
    if (made) {
        // Being a window means it has no parent, so it was not hung under the sibling that was
        // going.
        QVERIFY(made->isWindow());
        delete made;
    }
    // The global still holds the table, but its functions find no widget and return nothing.
    QCOMPARE(m_script->value("select('#', top:__size())"), QByteArray("0"));
}

// Supplies main() with a QApplication, which the widgets need. The include below it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_WidgetCreation)

#include "tst_WidgetCreation.moc"
