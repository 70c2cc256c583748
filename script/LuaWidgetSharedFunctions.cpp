/*
 * Carries out the operations that the widget kinds have in common, such as geometry, visibility,
 * titles and a script timer; withShared appends them to each kind's own list. The functions start
 * from the living widget of argument 1: without one, commands do nothing and queries return no
 * value. Geometry queries push an array of integers and let the script's own constructor turn it
 * into the result. The timer's id is kept in a dynamic property of the widget, which startTimer
 * and stopTimer share.
 */
#include "LuaWidgetSharedFunctions.h"

#include "KelvoAnalystLua_WidgetObject.h"
#include "LuaCall.h"
#include "LuaContextMenu.h"
#include "LuaStack.h"
#include "LuaWidgetFunctions.h"

#include <QCursor>
#include <QFontMetrics>
#include <QVariant>
#include <QWidget>

namespace LuaWidgetSharedFunctions {

namespace {

QWidget* self(lua_State* L)
{
    return LuaWidgetFunctions::toWidget(L, 1);
}

// The script's constructor `path` called with one array of integers; its
// one result, or none when it fails.
int construct(lua_State* L, const char* path)
{
    // The array must already be on top of the stack. With 0 returned, Lua discards whatever is
    // left there and the script gets no value.
    return LuaCall::callLuaPath(L, path, 1, 1) ? 1 : 0;
}

// The id of the widget's script timer, or -1 when it has none.
int runningTimer(const QWidget* widget)
{
    bool ok = false;
    // A property that was never set, or was cleared, does not convert to an int, which leaves ok
    // false and gives -1. The temporary byte array lives to the end of the statement, so the name
    // stays valid for the call.
    const int id = widget->property(KelvoAnalystLua_WidgetObject::timerProperty().toLatin1().constData()).toInt(&ok);
    return ok && id >= 0 ? id : -1;
}

void setTimerProperty(QWidget* widget, const QVariant& value)
{
    // An invalid QVariant removes a dynamic property, which is how stopTimer clears it.
    widget->setProperty(KelvoAnalystLua_WidgetObject::timerProperty().toLatin1().constData(), value);
}

int show(lua_State* L)
{
    if (QWidget* widget = self(L))
        widget->setVisible(true);
    return 0;
}

int hide(lua_State* L)
{
    if (QWidget* widget = self(L))
        widget->setVisible(false);
    return 0;
}

int setVisible(lua_State* L)
{
    if (QWidget* widget = self(L))
        widget->setVisible(lua_toboolean(L, 2));
    return 0;
}

int isVisible(lua_State* L)
{
    const QWidget* widget = self(L);
    if (!widget)
        return 0;
    // Qt reports false for a shown widget whose parent is hidden.
    lua_pushboolean(L, widget->isVisible());
    return 1;
}

int setEnabled(lua_State* L)
{
    if (QWidget* widget = self(L))
        widget->setEnabled(lua_toboolean(L, 2));
    return 0;
}

int enabled(lua_State* L)
{
    const QWidget* widget = self(L);
    if (!widget)
        return 0;
    // A number, not a boolean: 0 counts as true in Lua, so scripts have to compare the result with
    // 1 or 0.
    lua_pushinteger(L, widget->isEnabled() ? 1 : 0);
    return 1;
}

int raise(lua_State* L)
{
    if (QWidget* widget = self(L))
        widget->raise();
    return 0;
}

int close(lua_State* L)
{
    if (QWidget* widget = self(L))
        widget->close();
    return 0;
}

int showNormal(lua_State* L)
{
    if (QWidget* widget = self(L))
        widget->showNormal();
    return 0;
}

int showMaximized(lua_State* L)
{
    if (QWidget* widget = self(L))
        widget->showMaximized();
    return 0;
}

int isActive(lua_State* L)
{
    const QWidget* widget = self(L);
    if (!widget)
        return 0;
    // True for the whole window: a child widget gives 1 whenever the window it sits in is active.
    // The result is a number, as in enabled.
    lua_pushinteger(L, widget->isActiveWindow() ? 1 : 0);
    return 1;
}

int hasFocus(lua_State* L)
{
    const QWidget* widget = self(L);
    if (!widget)
        return 0;
    lua_pushboolean(L, widget->hasFocus());
    return 1;
}

int setMouseTracking(lua_State* L)
{
    // Only the number 1 switches tracking on; true does not.
    const bool on = lua_type(L, 2) == LUA_TNUMBER && lua_tonumber(L, 2) == 1;
    // Any other argument, or none, switches tracking off rather than leaving it as it was.
    if (QWidget* widget = self(L))
        widget->setAttribute(Qt::WA_MouseTracking, on);
    return 0;
}

int move(lua_State* L)
{
    const int x = LuaStack::checkInt(L, 2);
    const int y = LuaStack::checkInt(L, 3);
    if (QWidget* widget = self(L))
        widget->move(x, y);
    return 0;
}

int setGeometry(lua_State* L)
{
    QWidget* widget = self(L);
    QRect rect;
    // Unlike move, this never raises for a missing number: a table without all four fields leaves
    // the geometry as it is.
    if (widget && LuaStack::rectFromLua(L, 2, &rect))
        widget->setGeometry(rect);
    return 0;
}

int size(lua_State* L)
{
    const QWidget* widget = self(L);
    if (!widget)
        return 0;
    LuaStack::pushIntTable2(L, widget->width(), widget->height());
    return construct(L, "Size.new");
}

int pos(lua_State* L)
{
    const QWidget* widget = self(L);
    if (!widget)
        return 0;
    LuaStack::pushIntTable2(L, widget->x(), widget->y());
    return construct(L, "Point.new");
}

int rect(lua_State* L)
{
    const QWidget* widget = self(L);
    if (!widget)
        return 0;
    // In the widget's own coordinates, so the origin is 0, 0 wherever the widget stands: 200 by
    // 100 gives {0, 0, 200, 100}. pos gives the place in the parent.
    LuaStack::pushIntTable4(L, 0, 0, widget->width(), widget->height());
    return construct(L, "Rect.new");
}

int cursorPos(lua_State* L)
{
    const QWidget* widget = self(L);
    if (!widget)
        return 0;
    const QPoint cursor = widget->mapFromGlobal(QCursor::pos());
    // The right and bottom edges are exclusive: at width 200, x from 0 to 199 is inside. With the
    // cursor elsewhere the script gets no value, not a point outside the widget.
    if (!widget->rect().contains(cursor))
        return 0;
    LuaStack::pushIntTable2(L, cursor.x(), cursor.y());
    return construct(L, "Point.new");
}

int strWidth(lua_State* L)
{
    const QString text = LuaStack::checkText(L, 2);
    const QWidget* widget = self(L);
    if (!widget)
        return 0;
    // Measured with the widget's present font, so the result is out of date once the font changes.
    lua_pushinteger(L, QFontMetrics(widget->font()).horizontalAdvance(text));
    return 1;
}

int setObjectName(lua_State* L)
{
    const QString name = LuaStack::checkText(L, 2);
    if (QWidget* widget = self(L))
        widget->setObjectName(name);
    return 0;
}

int setStyleSheet(lua_State* L)
{
    const QString styleSheet = LuaStack::checkText(L, 2);
    if (QWidget* widget = self(L))
        widget->setStyleSheet(styleSheet);
    return 0;
}

int setTitle(lua_State* L)
{
    QWidget* widget = self(L);
    // The title is optional here: a wrong argument is ignored, where setObjectName and
    // setStyleSheet raise. lua_isstring accepts numbers too.
    if (widget && lua_isstring(L, 2))
        widget->setWindowTitle(LuaStack::toText(L, 2));
    return 0;
}

int needUpdate(lua_State* L)
{
    // Anything that is not of number type, a numeric text included, is passed on as -1.
    const int ms = lua_type(L, 2) == LUA_TNUMBER ? LuaStack::truncated(lua_tonumber(L, 2)) : -1;
    if (KelvoAnalystLua_WidgetObject* object = LuaWidgetFunctions::toWidgetObject(L, 1))
        object->needUpdate(ms);
    return 0;
}

int startTimer(lua_State* L)
{
    // A missing interval becomes 0 and so ends up as the default of 1000 ms below; 0.5 truncates
    // to 0 and does the same.
    const int interval = lua_type(L, 2) == LUA_TNUMBER ? LuaStack::truncated(lua_tonumber(L, 2)) : 0;
    const bool keep = lua_toboolean(L, 3);
    QWidget* widget = self(L);
    if (!widget)
        return 0;
    const int running = runningTimer(widget);
    // With a true third argument a running timer goes on undisturbed, with its old interval; the
    // new one is ignored.
    if (running >= 0 && keep)
        return 0;
    // The old timer has to be killed before its id is overwritten: otherwise it would keep firing
    // and stopTimer could no longer find it.
    if (running >= 0)
        widget->killTimer(running);
    setTimerProperty(widget, widget->startTimer(interval < 1 ? 1000 : interval));
    return 0;
}

int stopTimer(lua_State* L)
{
    QWidget* widget = self(L);
    if (!widget)
        return 0;
    const int running = runningTimer(widget);
    if (running >= 0)
        widget->killTimer(running);
    // Cleared so that a later start does not take the dead id for a running timer.
    setTimerProperty(widget, QVariant());
    return 0;
}

// Holds no end entry, because withShared adds one after joining.
const luaL_Reg kShared[] = {
    {"__setgeometry", setGeometry},
    {"__move", move},
    {"__hide", hide},
    {"__show", show},
    {"__raise", raise},
    {"__size", size},
    {"__pos", pos},
    {"__starttimer", startTimer},
    {"__stoptimer", stopTimer},
    {"__cursorpos", cursorPos},
    {"__strwidth", strWidth},
    {"__setobjectname", setObjectName},
    {"__setenabled", setEnabled},
    {"__enabled", enabled},
    {"__showmaximized", showMaximized},
    {"__shownormal", showNormal},
    {"__setvisible", setVisible},
    {"__isvisible", isVisible},
    {"__settitle", setTitle},
    {"__contextmenu", LuaContextMenu::contextMenu},
    {"__rect", rect},
    {"__close", close},
    {"__needupdate", needUpdate},
    {"__isactive", isActive},
    {"__hasfocus", hasFocus},
    {"__setmousetracking", setMouseTracking},
    {"__setstylesheet", setStyleSheet},
};

} // namespace

// The kind's own entries come first and the end entry last. The list passed in must not hold an
// end entry itself, since a reader would stop there and miss the shared functions.
std::vector<luaL_Reg> withShared(std::initializer_list<luaL_Reg> own)
{
    std::vector<luaL_Reg> list(own);
    list.insert(list.end(), std::begin(kShared), std::end(kShared));
    list.push_back({nullptr, nullptr});
    return list;
}

} // namespace LuaWidgetSharedFunctions
