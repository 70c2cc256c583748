/*
 * Gives scripts the constructors and the kind-specific operations of the widget tables, and turns
 * script tables back into living widgets. A call goes from argument 1 through toWidgetObject and
 * toWidget to self, which casts to the Qt class the function needs; a widget that is gone or of
 * another kind gives null there, and the function then does nothing and returns no value. Required
 * numbers and texts are checked before that lookup. The function lists join these functions with
 * the shared ones through withShared.
 */
#include "LuaWidgetFunctions.h"

#include "KelvoAnalystLua_GraphWidget.h"
#include "KelvoAnalystLua_WidgetObjectAnalysisAlgorithm.h"
#include "KelvoAnalystLua_WidgetObjectBtn.h"
#include "KelvoAnalystLua_WidgetObjectScrollBar.h"
#include "KelvoAnalystLua_WidgetObjetGraphWidget.h"
#include "KelvoAnalystLua_WidgetObjetLable.h"
#include "KelvoAnalystLua_WidgetObjetPi.h"
#include "LuaMerpFunctions.h"
#include "LuaStack.h"
#include "LuaWidgetSharedFunctions.h"
#include "QProgressIndicator.h"
#include "tMerp.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace LuaWidgetFunctions {

namespace {

using LuaWidgetSharedFunctions::withShared;

// Serves as "new" for each of the kinds. The pointer is not kept here: later calls find the object
// again by the "__ref" of its table. The 1 returned hands the script the value that create leaves
// on top of the stack.
template <class Kind>
int newObject(lua_State* L)
{
    // Everything that can raise comes before the object exists.
    KelvoAnalystLua_WidgetObject::prepareCreate(L);
    (new Kind)->create(L);
    return 1;
}

// The widget of argument 1 when it is of kind W.
template <class W>
W* self(lua_State* L)
{
    // qobject_cast passes null through and accepts derived classes, so one null test covers a
    // wrong table, a dead widget and a wrong kind.
    return qobject_cast<W*>(toWidget(L, 1));
}

QPushButton* buttonAt(lua_State* L, int index)
{
    return qobject_cast<QPushButton*>(toWidget(L, index));
}

int setMerp(lua_State* L)
{
    KelvoAnalystLua_GraphWidget* chart = self<KelvoAnalystLua_GraphWidget>(L);
    // The second argument is looked at only for a living chart. The chart receives the index
    // alone, not the pointer, and keeps its present setting when the argument names nothing.
    const tMerp* merp = chart ? LuaMerpFunctions::toMerp(L, 2) : nullptr;
    if (merp)
        chart->setMerp(merp->merpIndex);
    return 0;
}

int watchQuotes(lua_State* L)
{
    // Lua truth applies: only nil, false or a missing argument switches this off, while the number
    // 0 switches it on.
    const bool on = lua_toboolean(L, 2);
    if (KelvoAnalystLua_GraphWidget* chart = self<KelvoAnalystLua_GraphWidget>(L))
        chart->setWatchQuotes(on);
    return 0;
}

template <class W>
int setText(lua_State* L)
{
    // Checked before the lookup, so a missing text raises even when the widget is gone.
    const QString text = LuaStack::checkText(L, 2);
    if (W* widget = self<W>(L))
        widget->setText(text);
    return 0;
}

template <class W>
int text(lua_State* L)
{
    const W* widget = self<W>(L);
    if (!widget)
        return 0;
    LuaStack::pushGbk(L, widget->text());
    return 1;
}

int setAlignment(lua_State* L)
{
    QLabel* label = self<QLabel>(L);
    if (!label)
        return 0;
    // An array is combined by OR: {4, 128} gives 132, centred both ways. Anything that is neither
    // a number nor an array gives 1, which is left alignment.
    label->setAlignment(Qt::Alignment(LuaStack::readAlignmentFlags(L, 2)));
    // The last argument given, which is normally the alignment.
    return 1;
}

// Deliberately hands out nothing: no result of it is defined for scripts.
int getConf(lua_State*)
{
    return 0;
}

// A button that stops being checkable loses its check. Qt drops the mark
// alone, while an exclusive group goes on naming the button as its checked
// one and checks it again, in place of the next button checked: the group
// lets go of it here first.
void releaseCheck(QPushButton* button)
{
    QButtonGroup* group = button->group();
    if (!group || !group->exclusive()) {
        button->setChecked(false);
        return;
    }
    // Qt ignores setChecked(false) on the checked button of an exclusive group, so exclusivity is
    // lifted for this one call and put back right after; the other buttons keep excluding each
    // other.
    group->setExclusive(false);
    button->setChecked(false);
    group->setExclusive(true);
}

int setCheckable(lua_State* L)
{
    QPushButton* button = self<QPushButton>(L);
    if (!button)
        return 0;
    const bool checkable = lua_toboolean(L, 2);
    // This has to run while the button is still checkable, because setChecked has no effect on a
    // button that is not.
    if (!checkable && button->isChecked())
        releaseCheck(button);
    button->setCheckable(checkable);
    return 0;
}

int setChecked(lua_State* L)
{
    // Scripts must make the button checkable first; otherwise Qt leaves it unchecked.
    if (QPushButton* button = self<QPushButton>(L))
        button->setChecked(lua_toboolean(L, 2));
    return 0;
}

int isChecked(lua_State* L)
{
    const QPushButton* button = self<QPushButton>(L);
    if (!button)
        return 0;
    lua_pushboolean(L, button->isChecked());
    return 1;
}

// Puts two or more buttons into one group in which checking one unchecks the others. Without two
// living buttons at the front nothing is changed.
int makeFriends(lua_State* L)
{
    QPushButton* first = buttonAt(L, 1);
    QPushButton* second = buttonAt(L, 2);
    if (!first || !second)
        return 0;
    // The first button is the parent and so owns the group: when it is destroyed the group goes
    // too, and the remaining buttons no longer exclude each other. A new QButtonGroup is exclusive
    // by default.
    auto* group = new QButtonGroup(first);
    for (QPushButton* button : {first, second}) {
        button->setCheckable(true);
        // A button belongs to one group at a time, so adding it here takes it out of any earlier
        // group.
        group->addButton(button);
    }
    // Further buttons are optional, and the first argument that is no living button ends the list:
    // (a, b, nil, c) leaves c out.
    for (int i = 3; i <= lua_gettop(L); ++i) {
        QPushButton* button = buttonAt(L, i);
        if (!button)
            break;
        button->setCheckable(true);
        group->addButton(button);
    }
    return 0;
}

int setOrientation(lua_State* L)
{
    const int orientation = LuaStack::checkInt(L, 2);
    QScrollBar* bar = self<QScrollBar>(L);
    // Only 1 (horizontal) and 2 (vertical) are valid enum values; other numbers are dropped
    // without an error. 2.7 arrives here as 2.
    if (bar && (orientation == Qt::Horizontal || orientation == Qt::Vertical))
        bar->setOrientation(Qt::Orientation(orientation));
    return 0;
}

int setPageStep(lua_State* L)
{
    const int step = LuaStack::checkInt(L, 2);
    if (QScrollBar* bar = self<QScrollBar>(L))
        bar->setPageStep(step);
    return 0;
}

int setSingleStep(lua_State* L)
{
    const int step = LuaStack::checkInt(L, 2);
    if (QScrollBar* bar = self<QScrollBar>(L))
        bar->setSingleStep(step);
    return 0;
}

int pageStep(lua_State* L)
{
    const QScrollBar* bar = self<QScrollBar>(L);
    if (!bar)
        return 0;
    lua_pushinteger(L, bar->pageStep());
    return 1;
}

int setRange(lua_State* L)
{
    const int minimum = LuaStack::checkInt(L, 2);
    const int maximum = LuaStack::checkInt(L, 3);
    // Qt raises a maximum below the minimum to the minimum, so (10, 5) gives 10 to 10, and it
    // moves the current value into the new range.
    if (QScrollBar* bar = self<QScrollBar>(L))
        bar->setRange(minimum, maximum);
    return 0;
}

int range(lua_State* L)
{
    const QScrollBar* bar = self<QScrollBar>(L);
    if (!bar)
        return 0;
    // Two results, in the order that setRange takes them.
    lua_pushinteger(L, bar->minimum());
    lua_pushinteger(L, bar->maximum());
    return 2;
}

int value(lua_State* L)
{
    const QScrollBar* bar = self<QScrollBar>(L);
    if (!bar)
        return 0;
    lua_pushinteger(L, bar->value());
    return 1;
}

int setValue(lua_State* L)
{
    const int value = LuaStack::checkInt(L, 2);
    // Qt holds the value to the current range: with 0 to 99, 150 becomes 99. A script that needs a
    // larger value sets the range first.
    if (QScrollBar* bar = self<QScrollBar>(L))
        bar->setValue(value);
    return 0;
}

int startAnimation(lua_State* L)
{
    if (QProgressIndicator* spinner = self<QProgressIndicator>(L))
        spinner->startAnimation();
    return 0;
}

int stopAnimation(lua_State* L)
{
    if (QProgressIndicator* spinner = self<QProgressIndicator>(L))
        spinner->stopAnimation();
    return 0;
}

} // namespace

const luaL_Reg* widgetFunctions()
{
    // Static, so the list is built once, on the first call, and the pointer handed out stays
    // valid; the data of a plain local vector would be gone on return.
    static const std::vector<luaL_Reg> list = withShared({{"new", newObject<KelvoAnalystLua_WidgetObject>}});
    return list.data();
}

const luaL_Reg* labelFunctions()
{
    static const std::vector<luaL_Reg> list = withShared({
        {"new", newObject<KelvoAnalystLua_WidgetObjetLable>},
        {"__settext", setText<QLabel>},
        {"__text", text<QLabel>},
        {"__setalignment", setAlignment},
    });
    return list.data();
}

const luaL_Reg* buttonFunctions()
{
    // The text functions are instantiated for the Qt base class, so self accepts whatever object
    // has a QPushButton as its widget.
    static const std::vector<luaL_Reg> list = withShared({
        {"new", newObject<KelvoAnalystLua_WidgetObjectBtn>},
        {"__settext", setText<QPushButton>},
        {"__text", text<QPushButton>},
        {"__setcheckable", setCheckable},
        {"__setchecked", setChecked},
        {"__makefriends", makeFriends},
        {"__ischecked", isChecked},
    });
    return list.data();
}

const luaL_Reg* scrollBarFunctions()
{
    static const std::vector<luaL_Reg> list = withShared({
        {"new", newObject<KelvoAnalystLua_WidgetObjectScrollBar>},
        {"__setorientation", setOrientation},
        {"__setpagestep", setPageStep},
        {"__setsinglestep", setSingleStep},
        {"__pagestep", pageStep},
        {"__setrange", setRange},
        {"__range", range},
        {"__value", value},
        {"__setvalue", setValue},
    });
    return list.data();
}

const luaL_Reg* spinnerFunctions()
{
    static const std::vector<luaL_Reg> list = withShared({
        {"new", newObject<KelvoAnalystLua_WidgetObjetPi>},
        {"__startanimation", startAnimation},
        {"__stopanimation", stopAnimation},
    });
    return list.data();
}

const luaL_Reg* graphFunctions()
{
    static const std::vector<luaL_Reg> list = withShared({
        {"new", newObject<KelvoAnalystLua_WidgetObjetGraphWidget>},
        {"__setmerp", setMerp},
        {"__watchquotes", watchQuotes},
    });
    return list.data();
}

const luaL_Reg* paletteFunctions()
{
    static const std::vector<luaL_Reg> list = withShared({
        {"new", newObject<KelvoAnalystLua_WidgetObjectAnalysisAlgorithm>},
        {"__getconf", getConf},
    });
    return list.data();
}

KelvoAnalystLua_WidgetObject* toWidgetObject(lua_State* L, int index)
{
    // 0 means that the table is not its own registry entry, so no lookup is made with a number
    // that may since have passed to another object.
    const int ref = LuaStack::registeredNumber(L, index, "__ref");
    return ref != 0 ? KelvoAnalystLua_WidgetObject::find(ref) : nullptr;
}

KelvoAnalystLua_WidgetObject* checkWidgetObject(lua_State* L, int arg)
{
    KelvoAnalystLua_WidgetObject* object = toWidgetObject(L, arg);
    // kindError raises, so callers get a living object and need no null test.
    if (!object)
        LuaStack::kindError(L, arg, kWidgetMetatable);
    return object;
}

QWidget* toWidget(lua_State* L, int index)
{
    const KelvoAnalystLua_WidgetObject* object = toWidgetObject(L, index);
    return object ? object->widget() : nullptr;
}

} // namespace LuaWidgetFunctions
