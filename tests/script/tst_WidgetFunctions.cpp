/*
 * Drives the Lua functions of seven widget tables through a WidgetScript that lives for one test
 * row. Lua chunks given to run() make widgets and store them in globals; the checks then fetch the
 * real QWidget with widget(), evaluate an expression to text with value(), or read what the script
 * noted with logged(). An empty result from run() means the chunk ran without error, so setup
 * chunks are compared with QByteArray() before anything relies on their globals. Slots ending in
 * _data fill the rows that the slot of the same name fetches.
 */
#include "KelvoTest_StderrCapture.h"
#include "KelvoTest_WaitFor.h"
#include "WidgetScript.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

// The functions of the seven widget tables.
class tst_WidgetFunctions : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before every test function and again before every data row, so no row sees
    // globals left by another.
    void init();
    void cleanup();

    void everyTableHasTheSharedFunctions_data();
    void everyTableHasTheSharedFunctions();
    void results_data();
    void results();
    void startTimer();
    void stopTimerWithoutTimerDropsTheProperty();
    void mouseTracking_data();
    void mouseTracking();
    void cursorPos();
    void alignmentReturnsItsLastArgument_data();
    void alignmentReturnsItsLastArgument();
    void makeFriendsStopsAtTheFirstNonButton();
    void checksAfterACheckIsCleared_data();
    void checksAfterACheckIsCleared();
    void setValueCallsOnValueChanged();
    void setTextChecksTheTextBeforeSelf_data();
    void setTextChecksTheTextBeforeSelf();
    void requiredArgumentsRaise_data();
    void requiredArgumentsRaise();
    void paletteClickCallsOnBtnClick_data();
    void paletteClickCallsOnBtnClick();
    void buttonClickCallsOnClick();
    void valueConstructorMissing();

private:
    // The timers the widget runs, with their intervals.
    static QList<QAbstractEventDispatcher::TimerInfo> timers(QWidget* widget)
    {
        // This asks Qt's dispatcher for the timers really running, independently of the id the
        // widget's property holds. The timer tests compare the two.
        return QAbstractEventDispatcher::instance()->registeredTimers(widget);
    }
    QVariant timerProperty(QWidget* widget) const
    {
        // An invalid QVariant means the property is not set, which is how the tests recognise a
        // stopped timer.
        return widget->property(KelvoAnalystLua_WidgetObject::timerProperty().toLatin1().constData());
    }

    // Set from init() to cleanup() only; the tests use it without a null check.
    std::unique_ptr<WidgetScript> m_script;
};

void tst_WidgetFunctions::init()
{
    m_script.reset(new WidgetScript);
    // When a check fails in init(), QtTest skips the body of that row, so the tests need not ask
    // again whether the script is ready.
    QVERIFY(m_script->isReady());
}

void tst_WidgetFunctions::cleanup()
{
    // This runs after a failed row too, because a failed check only returns from the test
    // function.
    m_script.reset();
}

namespace {

// The 27 names expected in each table. The test also compares the exact number of entries, so a
// function added to the tables must be added here or, if only one table has it, to that table's
// own list.
const char* const kShared[] = {
    "__setgeometry",   "__move",
    "__hide",          "__show",
    "__raise",         "__size",
    "__pos",           "__starttimer",
    "__stoptimer",     "__cursorpos",
    "__strwidth",      "__setobjectname",
    "__setenabled",    "__enabled",
    "__showmaximized", "__shownormal",
    "__setvisible",    "__isvisible",
    "__settitle",      "__contextmenu",
    "__rect",          "__close",
    "__needupdate",    "__isactive",
    "__hasfocus",      "__setmousetracking",
    "__setstylesheet",
};

} // namespace

void tst_WidgetFunctions::everyTableHasTheSharedFunctions_data()
{
    QTest::addColumn<QString>("table");
    // The functions a table has beyond the shared ones. "new" is listed here in every row because
    // kShared does not hold it.
    QTest::addColumn<QStringList>("own");

    QTest::newRow("widget.meta") << "widget.meta" << QStringList{"new"};
    QTest::newRow("lab.meta") << "lab.meta" << QStringList{"new", "__settext", "__text", "__setalignment"};
    QTest::newRow("btn.meta") << "btn.meta"
                              << QStringList{"new",          "__settext",     "__text",     "__setcheckable",
                                             "__setchecked", "__makefriends", "__ischecked"};
    QTest::newRow("scrb.meta") << "scrb.meta"
                               << QStringList{"new",        "__setorientation", "__setpagestep", "__setsinglestep",
                                              "__pagestep", "__setrange",       "__range",       "__value",
                                              "__setvalue"};
    QTest::newRow("pi.meta") << "pi.meta" << QStringList{"new", "__startanimation", "__stopanimation"};
    QTest::newRow("gw.meta") << "gw.meta" << QStringList{"new", "__setmerp", "__watchquotes"};
    QTest::newRow("aa.meta") << "aa.meta" << QStringList{"new", "__getconf"};
}

void tst_WidgetFunctions::everyTableHasTheSharedFunctions()
{
    QFETCH(QString, table);
    QFETCH(QStringList, own);

    QStringList names = own;
    for (const char* name : kShared)
        names << QString::fromLatin1(name);
    names << "__tostring";
    for (const QString& name : names)
        QCOMPARE(m_script->value(QString("type(_G['%1'].%2)").arg(table, name)), QByteArray("function"));
    // Added only after the loop: __index is a table, so the "function" check would fail on it, yet
    // it counts as an entry below.
    names << "__index";
    // Each table is its own __index, which lets an object with this metatable find the functions
    // by method call. rawequal compares identity without calling any __eq.
    QCOMPARE(m_script->value(QString("rawequal(_G['%1'].__index, _G['%1'])").arg(table)), QByteArray("true"));
    // Counting the entries catches functions nobody listed. For widget.meta that is 1 own name, 27
    // shared, __tostring and __index, so 30.
    QCOMPARE(m_script->value(QString("(function() local n = 0 for _ in pairs(_G['%1']) do n = n + 1 end "
                                     "return n end)()")
                                 .arg(table)),
             QByteArray::number(names.size()));
}

void tst_WidgetFunctions::results_data()
{
    // Each row runs setup as a chunk of its own, then evaluates expression and compares its
    // results as text with value.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QByteArray>("value");

    // The array form of Rect.new gives x, y, width and height in that order. The position differs
    // from 0,0 so that __pos and __rect can be told apart.
    const QString widget = "w = make(Widget, nil, true)\nw:__setgeometry(Rect.new({3, 4, 50, 60}))";
    QTest::newRow("size") << widget << "w:__size()" << QByteArray("50,60");
    QTest::newRow("size is a Size.new object") << widget << "w:__size().w" << QByteArray("50");
    QTest::newRow("pos") << widget << "w:__pos()" << QByteArray("3,4");
    // The rectangle is in the widget's own coordinates, so its corner is 0,0 although the widget
    // was placed at 3,4.
    QTest::newRow("rect is the widget's own") << widget << "w:__rect()" << QByteArray("0,0,50,60");
    QTest::newRow("rect is a Rect.new object") << widget << "w:__rect().h" << QByteArray("60");
    // The fraction is dropped, not rounded: 7.9 becomes 7.
    QTest::newRow("move") << widget + "\nw:__move(7.9, -2)"
                          << "w:__pos()" << QByteArray("7,-2");
    // The table has no h, so the whole call is ignored: the width stays 50 and does not become 5.
    QTest::newRow("geometry without a field changes nothing") << widget + "\nw:__setgeometry({x = 1, y = 1, w = 5})"
                                                              << "w:__size()" << QByteArray("50,60");
    QTest::newRow("enabled: 1") << widget << "w:__enabled()" << QByteArray("1");
    // Joining the type and the value shows that the result is the number 0 and not false, which
    // the bare text could not prove for a string "0".
    QTest::newRow("disabled: 0, a number") << widget + "\nw:__setenabled(false)"
                                           << "type(w:__enabled()) .. w:__enabled()" << QByteArray("number0");
    // nil disables like false does. The 0 that comes back counts as true in Lua, so a script must
    // compare the result with a number instead of using it as a condition.
    QTest::newRow("disabled: 0 is true in a condition") << widget + "\nw:__setenabled(nil)"
                                                        << "w:__enabled() and 'yes' or 'no'" << QByteArray("yes");
    QTest::newRow("inactive: 0, a number")
        << widget << "type(w:__isactive()) .. w:__isactive()" << QByteArray("number0");
    QTest::newRow("no focus") << widget << "w:__hasfocus()" << QByteArray("false");
    QTest::newRow("hidden") << widget << "w:__isvisible()" << QByteArray("false");
    QTest::newRow("shown") << widget + "\nw:__show()"
                           << "w:__isvisible()" << QByteArray("true");
    // Lua's truth decides here, and 0 is true in Lua, so the widget is shown.
    QTest::newRow("set visible by truth") << widget + "\nw:__setvisible(0)"
                                          << "w:__isvisible()" << QByteArray("true");
    QTest::newRow("hidden again") << widget + "\nw:__show()\nw:__hide()"
                                  << "w:__isvisible()" << QByteArray("false");
    // Only relations are checked, because the pixel widths depend on the font of the machine.
    QTest::newRow("string width grows with the text")
        << widget << "w:__strwidth('MMMM') > w:__strwidth('MM') and w:__strwidth('') == 0" << QByteArray("true");
    QTest::newRow("a number is text for the width")
        << widget << "w:__strwidth(12) == w:__strwidth('12')" << QByteArray("true");
    // __range returns two values; the braces collect both so that concat can join them. Without
    // __setrange a QScrollBar goes from 0 to 99.
    QTest::newRow("fresh scroll bar: Qt's range") << "w = make(ScrollBar, nil, true)"
                                                  << "table.concat({w:__range()}, ',')" << QByteArray("0,99");
    QTest::newRow("scroll bar range") << "w = make(ScrollBar, nil, true)\nw:__setrange(-5, 5)"
                                      << "table.concat({w:__range()}, ',')" << QByteArray("-5,5");
    // QScrollBar clamps the value, so 20 in a range of 0 to 10 reads back as 10.
    QTest::newRow("scroll bar value held to the range")
        << "w = make(ScrollBar, nil, true)\nw:__setrange(0, 10)\nw:__setvalue(20)"
        << "w:__value()" << QByteArray("10");
    QTest::newRow("page step") << "w = make(ScrollBar, nil, true)\nw:__setpagestep(7)"
                               << "w:__pagestep()" << QByteArray("7");
    QTest::newRow("label text") << "w = make(Label, nil, true)\nw:__settext('abc')"
                                << "w:__text()" << QByteArray("abc");
    // The doubled backslashes leave the decimal escapes to Lua, so the script passes raw GBK
    // bytes. The comparison is made in Lua too, and shows that the bytes survive the way into the
    // label and back.
    QTest::newRow("label text in GBK") << "w = make(Label, nil, true)\nw:__settext('\\196\\227\\186\\195')"
                                       << "w:__text() == '\\196\\227\\186\\195'" << QByteArray("true");
    QTest::newRow("button text") << "w = make(Button, nil, true)\nw:__settext(42)"
                                 << "w:__text()" << QByteArray("42");
    QTest::newRow("button checked") << "w = make(Button, nil, true)\nw:__setcheckable(1)\nw:__setchecked(true)"
                                    << "w:__ischecked()" << QByteArray("true");
    // Qt ignores setChecked on a button that is not checkable, so the order in the row above
    // matters: checkable first, then checked.
    QTest::newRow("not checkable: never checked") << "w = make(Button, nil, true)\nw:__setchecked(true)"
                                                  << "w:__ischecked()" << QByteArray("false");
    // select('#', ...) counts the returned values, which tells returning nothing from returning
    // nil.
    QTest::newRow("palette: getconf returns nothing") << "w = make(Palette, nil, true)"
                                                      << "select('#', w:__getconf())" << QByteArray("0");
    // The scroll bar's function is called with a label as self. It returns no value instead of
    // raising an error.
    QTest::newRow("widget function of another kind") << "w = make(Label, nil, true)"
                                                     << "select('#', _G['scrb.meta'].__value(w))" << QByteArray("0");
}

void tst_WidgetFunctions::results()
{
    QFETCH(QString, setup);
    QFETCH(QString, expression);
    QFETCH(QByteArray, value);

    QCOMPARE(m_script->run(setup), QByteArray());
    // The expression stands as the argument list of a vararg function, so all of its results reach
    // note(), and logged() hands them back as one text.
    QCOMPARE(m_script->value(QString("(function(...) note(...) return logged() end)(%1)").arg(expression)), value);
}

void tst_WidgetFunctions::startTimer()
{
    // onTimer only counts, so ticks shows later that the timer reaches the script.
    QCOMPARE(m_script->run("ticks = 0\n"
                           "C = class(Widget)\n"
                           "function C:onTimer() ticks = ticks + 1 end\n"
                           "w = make(C, nil, true)\n"
                           "w:__starttimer(0)"),
             QByteArray());
    QWidget* w = m_script->widget("w");
    QCOMPARE(timers(w).size(), 1);
    // An interval of 0 is replaced by 1000 ms.
    QCOMPARE(timers(w).first().interval, 1000);
    QCOMPARE(timerProperty(w).toInt(), timers(w).first().timerId);

    // Starting again replaces the running timer instead of adding one: after both calls there is a
    // single timer, now at 200 ms.
    QCOMPARE(m_script->run("w:__starttimer(200)\n"
                           "w:__starttimer(200)"),
             QByteArray());
    QCOMPARE(timers(w).size(), 1);
    QCOMPARE(timers(w).first().interval, 200);
    const int id = timers(w).first().timerId;
    QCOMPARE(timerProperty(w).toInt(), id);

    // With true as second argument a running timer is left alone, so both the id and the 200 ms
    // stay and the 50 is ignored.
    QCOMPARE(m_script->run("w:__starttimer(50, true)"), QByteArray());
    QCOMPARE(timers(w).size(), 1);
    QCOMPARE(timers(w).first().timerId, id);
    QCOMPARE(timers(w).first().interval, 200);

    // Waiting for two ticks shows that the timer repeats. The wait also runs the event loop,
    // without which no timer event would be delivered.
    QTRY_VERIFY_WITH_TIMEOUT(m_script->value("ticks").toInt() >= 2, kKelvoTestPatienceMs);
    QCOMPARE(m_script->run("w:__stoptimer()"), QByteArray());
    QVERIFY(timers(w).isEmpty());
    // Stopping must remove the property as well as the timer, or a stale id would remain on the
    // widget.
    QVERIFY(!timerProperty(w).isValid());
}

void tst_WidgetFunctions::stopTimerWithoutTimerDropsTheProperty()
{
    QCOMPARE(m_script->run("w = make(Widget, nil, true)"), QByteArray());
    QWidget* w = m_script->widget("w");
    // A text that is no timer id stands in the property while no timer runs. Stopping must still
    // remove it.
    w->setProperty(KelvoAnalystLua_WidgetObject::timerProperty().toLatin1().constData(), QStringLiteral("x"));
    QCOMPARE(m_script->run("w:__stoptimer()"), QByteArray());
    QVERIFY(!timerProperty(w).isValid());
    QVERIFY(timers(w).isEmpty());
    // A second stop finds neither timer nor property and must pass without an error.
    QCOMPARE(m_script->run("w:__stoptimer()"), QByteArray());
    QVERIFY(!timerProperty(w).isValid());
}

void tst_WidgetFunctions::mouseTracking_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("tracking");

    // Only a number equal to 1 turns tracking on. true, other numbers and the string '1' turn it
    // off, contrary to the truth rule that __setvisible follows.
    QTest::newRow("1: on") << "1" << true;
    QTest::newRow("1.0: on") << "1.0" << true;
    QTest::newRow("true: off") << "true" << false;
    QTest::newRow("2: off") << "2" << false;
    QTest::newRow("nil: off") << "nil" << false;
    QTest::newRow("'1': off") << "'1'" << false;
}

void tst_WidgetFunctions::mouseTracking()
{
    QFETCH(QString, value);
    QFETCH(bool, tracking);

    QCOMPARE(m_script->run("w = make(Widget, nil, true)"), QByteArray());
    QWidget* w = m_script->widget("w");
    // The widget starts in the opposite state, so a call that did nothing would fail the check in
    // every row.
    w->setMouseTracking(!tracking);
    QCOMPARE(m_script->run(QString("w:__setmousetracking(%1)").arg(value)), QByteArray());
    QCOMPARE(w->hasMouseTracking(), tracking);
}

void tst_WidgetFunctions::cursorPos()
{
    QCOMPARE(m_script->run("w = make(Widget)\n"
                           "w:__setgeometry(Rect.new({0, 0, 40, 30}))"),
             QByteArray());
    QWidget* w = m_script->widget("w");
    // The point is set in global coordinates but expected back in the widget's own. The real
    // pointer is moved, so the platform must allow that.
    QCursor::setPos(w->mapToGlobal(QPoint(5, 6)));
    // The result can be read by index and by field: p[1] is 5, p[2] is 6 and p.y is 6 again.
    QCOMPARE(m_script->value("(function(p) return p[1] .. ',' .. p[2] .. ',' .. p.y end)(w:__cursorpos())"),
             QByteArray("5,6,6"));
    // A width of 40 covers the columns 0 to 39, so x = 40 is the first point outside, and no value
    // is returned there.
    QCursor::setPos(w->mapToGlobal(QPoint(40, 6)));
    QCOMPARE(m_script->value("select('#', w:__cursorpos())"), QByteArray("0"));
    QCOMPARE(m_script->value("w:__cursorpos()"), QByteArray("nil"));
}

void tst_WidgetFunctions::alignmentReturnsItsLastArgument_data()
{
    // The text between the parentheses of the call, which may be empty or hold more than one
    // argument.
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QByteArray>("returned");

    // The numbers of the array are combined as flags: 1 is Qt::AlignLeft and 128 is
    // Qt::AlignVCenter.
    QTest::newRow("array: left and vertically centred")
        << "alignment" << int(Qt::AlignLeft | Qt::AlignVCenter) << QByteArray("true");
    QTest::newRow("number") << "4" << int(Qt::AlignHCenter) << QByteArray("4");
    // A table without numbers and a string both fall back to left. The argument is still returned
    // unchanged.
    QTest::newRow("empty array: left") << "{}" << int(Qt::AlignLeft) << QByteArray("table");
    QTest::newRow("a string: left") << "'x'" << int(Qt::AlignLeft) << QByteArray("x");
    // Called without arguments, the last one on hand is self, so the widget itself comes back.
    QTest::newRow("no alignment: left, self returned") << "" << int(Qt::AlignLeft) << QByteArray("self");
    QTest::newRow("extra argument is the one returned")
        << "alignment, 'extra'" << int(Qt::AlignLeft | Qt::AlignVCenter) << QByteArray("extra");
}

void tst_WidgetFunctions::alignmentReturnsItsLastArgument()
{
    QFETCH(QString, arguments);
    QFETCH(int, alignment);
    QFETCH(QByteArray, returned);

    QCOMPARE(m_script->run("w = make(Label, nil, true)\n"
                           "alignment = {1, 128}\n"
                           + QString("r = w:__setalignment(%1)").arg(arguments)),
             QByteArray());
    auto* label = qobject_cast<QLabel*>(m_script->widget("w"));
    QVERIFY(label);
    QCOMPARE(int(label->alignment()), alignment);
    // Turns r into a comparable text: "true" for the very table named alignment, "self" for the
    // widget, "table" for another table, and otherwise r itself, such as 4 or extra.
    QCOMPARE(m_script->value("rawequal(r, alignment) or (rawequal(r, w) and 'self') or type(r) == 'table' and "
                             "'table' or r"),
             returned);
}

void tst_WidgetFunctions::makeFriendsStopsAtTheFirstNonButton()
{
    // The label in the middle ends the list: b joins the group of a, while c, although a button,
    // is never reached.
    QCOMPARE(m_script->run("a = make(Button, nil, true)\n"
                           "b = make(Button, nil, true)\n"
                           "c = make(Button, nil, true)\n"
                           "label = make(Label, nil, true)\n"
                           "a:__makefriends(b, label, c)"),
             QByteArray());
    auto* a = qobject_cast<QPushButton*>(m_script->widget("a"));
    auto* b = qobject_cast<QPushButton*>(m_script->widget("b"));
    auto* c = qobject_cast<QPushButton*>(m_script->widget("c"));
    QVERIFY(a && b && c);
    QVERIFY(a->group());
    QCOMPARE(b->group(), a->group());
    // The list form also fixes the members and their order: the button called on first, then its
    // friend.
    QCOMPARE(a->group()->buttons(), (QList<QAbstractButton*>{a, b}));
    QVERIFY(a->group()->exclusive());
    // Joining makes the buttons checkable without a call of __setcheckable; c below, left out,
    // stays as it was.
    QVERIFY(a->isCheckable() && b->isCheckable());
    QVERIFY(!c->group());
    QVERIFY(!c->isCheckable());
    // Exclusive: checking one unchecks the other.
    a->setChecked(true);
    b->setChecked(true);
    QVERIFY(!a->isChecked());
    // The group goes with its first button.
    QCOMPARE(a->group()->parent(), a);
}

void tst_WidgetFunctions::checksAfterACheckIsCleared_data()
{
    QTest::addColumn<QString>("steps");
    // The object name of the one button that must be checked at the end, which both the buttons
    // and the group have to confirm.
    QTest::addColumn<QString>("checked");

    // a, b and c are friends, d stands alone; "-" is no button.
    QTest::newRow("cleared, then another checked") << "a:__setchecked(true)\n"
                                                      "a:__setcheckable(false) a:__setcheckable(true)\n"
                                                      "b:__setchecked(true)"
                                                   << "b";
    QTest::newRow("cleared, then the same checked") << "a:__setchecked(true)\n"
                                                       "a:__setcheckable(false) a:__setcheckable(true)\n"
                                                       "a:__setchecked(true)"
                                                    << "a";
    // Clears a check on two buttons in turn, so nothing left from either may stop c from being
    // checked.
    QTest::newRow("cleared twice over, then another") << "b:__setchecked(true)\n"
                                                         "b:__setcheckable(false) b:__setcheckable(true)\n"
                                                         "a:__setchecked(true)\n"
                                                         "a:__setcheckable(false) a:__setcheckable(true)\n"
                                                         "c:__setchecked(true)"
                                                      << "c";
    // Here a stays uncheckable, so it cannot be checked again; c must still take the check.
    QTest::newRow("left uncheckable, another checked") << "a:__setchecked(true)\n"
                                                          "a:__setcheckable(false)\n"
                                                          "c:__setchecked(true)"
                                                       << "c";
    QTest::newRow("cleared and nothing after") << "c:__setchecked(true)\n"
                                                  "c:__setcheckable(false) c:__setcheckable(true)"
                                               << "-";
    // d belongs to no group, so the group's answer is "-" in any case. A row for d can therefore
    // only expect "-".
    QTest::newRow("a button outside a group") << "d:__setcheckable(true) d:__setchecked(true)\n"
                                                 "d:__setcheckable(false) d:__setcheckable(true)"
                                              << "-";
}

// A check cleared by making the button uncheckable for a moment stays
// cleared: the next button checked is the one checked, in the group too.
void tst_WidgetFunctions::checksAfterACheckIsCleared()
{
    QFETCH(QString, steps);
    QFETCH(QString, checked);
    // The buttons get their global's name as object name, so the button the group reports can be
    // compared by name below.
    QCOMPARE(m_script->run("for _, name in ipairs({'a', 'b', 'c', 'd'}) do\n"
                           "  _G[name] = make(Button, nil, true) _G[name]:__setobjectname(name)\n"
                           "end\n"
                           "a:__makefriends(b, c)\n"
                           + steps),
             QByteArray());
    // Collects every checked name, not just the first: if a and b were both checked this would be
    // "ab" and match no row.
    QString seen;
    for (const char* name : {"a", "b", "c", "d"}) {
        if (m_script->value(QStringLiteral("%1:__ischecked()").arg(name)) == "true")
            seen += name;
    }
    QCOMPARE(seen.isEmpty() ? QStringLiteral("-") : seen, checked);
    // The group names the same button, or none.
    const QAbstractButton* inGroup = qobject_cast<QPushButton*>(m_script->widget("a"))->group()->checkedButton();
    QCOMPARE(inGroup ? inGroup->objectName() : QStringLiteral("-"), checked);
}

void tst_WidgetFunctions::setValueCallsOnValueChanged()
{
    // rawequal(self, w) shows that the handler gets the very object the script holds, not a second
    // wrapper. The dots keep any extra argument visible in the log.
    QCOMPARE(m_script->run("C = class(ScrollBar)\n"
                           "function C:onValueChanged(...) note('changed', rawequal(self, w), ...) end\n"
                           "w = make(C, nil, true)\n"
                           "w:__setvalue(12)\n"
                           "note('after')\n"
                           "w:__setvalue(12)"),
             QByteArray());
    // Only one "changed" appears, and before "after": the handler runs inside __setvalue, and
    // setting 12 again is no change, so QScrollBar sends no signal.
    QCOMPARE(m_script->logged(), QByteArray("changed true 12;after"));
    qobject_cast<QScrollBar*>(m_script->widget("w"))->setValue(3);
    // logged() has emptied the log when it was read above, so only the new entry is left. A change
    // made from C++ reaches the handler as well.
    QCOMPARE(m_script->logged(), QByteArray("changed true 3"));
}

void tst_WidgetFunctions::setTextChecksTheTextBeforeSelf_data()
{
    QTest::addColumn<QString>("call");

    // The text is argument 2, self being 1. In the rows without a usable self both arguments are
    // wrong, so an error naming #2 proves that the text is checked first.
    QTest::newRow("label, living") << "_G['lab.meta'].__settext(label, {})";
    QTest::newRow("label, no self") << "_G['lab.meta'].__settext(nil, nil)";
    QTest::newRow("button, living") << "_G['btn.meta'].__settext(button, true)";
    QTest::newRow("button, no self") << "_G['btn.meta'].__settext({})";
}

void tst_WidgetFunctions::setTextChecksTheTextBeforeSelf()
{
    QFETCH(QString, call);

    QCOMPARE(m_script->run("label = make(Label, nil, true)\n"
                           "button = make(Button, nil, true)"),
             QByteArray());
    const QByteArray error = m_script->run(call);
    QVERIFY2(error.contains("bad argument #2"), error.constData());
}

void tst_WidgetFunctions::requiredArgumentsRaise_data()
{
    QTest::addColumn<QString>("call");

    // The colon passes w as self, so __move(1) has x but lacks y.
    QTest::newRow("move without y") << "w:__move(1)";
    QTest::newRow("string width of a table") << "w:__strwidth({})";
    QTest::newRow("object name nil") << "w:__setobjectname()";
    QTest::newRow("style sheet a boolean") << "w:__setstylesheet(true)";
    QTest::newRow("scroll value text") << "bar:__setvalue('x')";
    QTest::newRow("scroll range without maximum") << "bar:__setrange(1)";
    QTest::newRow("orientation nil") << "bar:__setorientation()";
}

void tst_WidgetFunctions::requiredArgumentsRaise()
{
    QFETCH(QString, call);

    QCOMPARE(m_script->run("w = make(Widget, nil, true)\n"
                           "bar = make(ScrollBar, nil, true)"),
             QByteArray());
    const QByteArray error = m_script->run(call);
    // Only the common part of the message is compared, because the rows fail at different argument
    // numbers.
    QVERIFY2(error.contains("bad argument"), error.constData());
}

void tst_WidgetFunctions::paletteClickCallsOnBtnClick_data()
{
    // One text serves twice: as the object name by which the button is found and as the argument
    // the handler must receive.
    QTest::addColumn<QString>("button");

    QTest::newRow("HILEXS") << "HILEXS";
    QTest::newRow("SEGMENT") << "SEGMENT";
    QTest::newRow("EQUIDISTANTCHANNELLINES") << "EQUIDISTANTCHANNELLINES";
}

void tst_WidgetFunctions::paletteClickCallsOnBtnClick()
{
    QFETCH(QString, button);

    // Made without the third argument that the other tests pass, since the mouse click below is
    // sent to a button on the palette.
    QCOMPARE(m_script->run("C = class(Palette)\n"
                           "function C:onBtnClick(...) note('onBtnClick', rawequal(self, w), ...) end\n"
                           "w = make(C)"),
             QByteArray());
    QWidget* palette = m_script->widget("w");
    QVERIFY(palette);
    auto* target = palette->findChild<QPushButton*>(button);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);
    QCOMPARE(m_script->logged(), QByteArray("onBtnClick true ") + button.toLatin1());
}

void tst_WidgetFunctions::buttonClickCallsOnClick()
{
    // Must exist before the click, because the error raised in the handler is looked for on
    // stderr.
    KelvoTest_StderrCapture capture;
    // note() comes before error(), so the log proves the call although the handler fails. The
    // count leaves self out, so 0 means that the checked state carried by Qt's clicked signal is
    // not passed on.
    QCOMPARE(m_script->run("C = class(Button)\n"
                           "function C:onClick(...) note('onClick', select('#', ...)) error('click went wrong') end\n"
                           "w = make(C)"),
             QByteArray());
    auto* button = qobject_cast<QPushButton*>(m_script->widget("w"));
    QVERIFY(button);
    // The button takes no focus, neither by click nor by Tab.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_script->logged(), QByteArray("onClick 0"));
    // The handler's error does not stop the test or the click; it is written to stderr.
    QVERIFY(capture.text().contains("click went wrong"));
}

void tst_WidgetFunctions::valueConstructorMissing()
{
    // The widget is made first, while both globals are still whole. Then Size is missing
    // altogether and Rect.new raises, the two ways a value constructor can fail.
    QCOMPARE(m_script->run("w = make(Widget, nil, true)\n"
                           "Size, Rect = nil, {new = function() error('no rect') end}"),
             QByteArray());
    KelvoTest_StderrCapture capture;
    // Without Size there is nothing to build the result with, so no value is returned, not even
    // nil.
    QCOMPARE(m_script->value("select('#', w:__size())"), QByteArray("0"));
    QCOMPARE(m_script->value("select('#', w:__rect())"), QByteArray("0"));
    // The error from Rect.new is reported on stderr while __rect itself returns nothing.
    QVERIFY(capture.text().contains("no rect"));
    // __pos depends on neither of the two globals, so it still returns its one value.
    QCOMPARE(m_script->value("select('#', w:__pos())"), QByteArray("1"));
}

// Supplies a main() with a QApplication, which widgets need. The moc include must follow because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(tst_WidgetFunctions)

#include "tst_WidgetFunctions.moc"
