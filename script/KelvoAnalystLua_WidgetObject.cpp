/*
 * Carries a script widget from creation to destruction and brings its Qt events into Lua.
 * prepareCreate arranges the stack, then create registers the table, builds the widget and
 * installs the event filter. From then on eventFilter finds the event's row in the map filled by
 * initEventMap, pushes the callback, and deliver adds the arguments and calls it. Script code may
 * delete the widget, and this object with it, during a call, so guards held in locals decide what
 * may be touched afterwards. The destructor runs "onEnd" first and frees the registry number last,
 * or parks the number when the stack has no room.
 */
#include "KelvoAnalystLua_WidgetObject.h"

#include "LuaCall.h"
#include "LuaPainterFunctions.h"
#include "LuaStack.h"
#include "LuaWidgetFunctions.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QToolTip>
#include <QUuid>
#include <QWheelEvent>
#include <QWidget>

#include <utility>

QMap<int, KelvoAnalystLua_WidgetObject*> KelvoAnalystLua_WidgetObject::sObjects;
QMap<int, int> KelvoAnalystLua_WidgetObject::sEventIndex;
int KelvoAnalystLua_WidgetObject::sPaintDepth = 0;
int KelvoAnalystLua_WidgetObject::sHoldDepth = 0;
QList<KelvoAnalystLua_WidgetObject::HeldReferences> KelvoAnalystLua_WidgetObject::sHeldReferences;
QList<QPointer<QWidget>> KelvoAnalystLua_WidgetObject::sHeldTopLevels;

namespace {

// The order must match kEventRows: initEventMap stores array positions, and deliver switches on
// these names. A row added in one place alone would send events to the wrong callback or with the
// wrong arguments.
enum Row {
    PaintRow,
    ResizeRow,
    MouseMoveRow,
    MousePressRow,
    MouseReleaseRow,
    KeyPressRow,
    KeyReleaseRow,
    ContextMenuRow,
    CloseRow,
    ShowRow,
    HideRow,
    EnterRow,
    LeaveRow,
    ActivationChangeRow,
    FocusInRow,
    FocusOutRow,
    MouseButtonDblClickRow,
    ToolTipRow,
    TimerRow,
    WheelRow,
};

struct EventRow
{
    QEvent::Type type;
    const char* callback;
};

const EventRow kEventRows[] = {
    {QEvent::Paint, "onPaint"},
    {QEvent::Resize, "onResize"},
    {QEvent::MouseMove, "onMouseMove"},
    {QEvent::MouseButtonPress, "onMousePress"},
    {QEvent::MouseButtonRelease, "onMouseRelease"},
    {QEvent::KeyPress, "onKeyPress"},
    {QEvent::KeyRelease, "onKeyRelease"},
    {QEvent::ContextMenu, "onContextMenu"},
    {QEvent::Close, "onClose"},
    {QEvent::Show, "onShow"},
    {QEvent::Hide, "onHide"},
    {QEvent::Enter, "onEnter"},
    {QEvent::Leave, "onLeave"},
    {QEvent::ActivationChange, "onActivateChange"},
    {QEvent::FocusIn, "onFocusIn"},
    {QEvent::FocusOut, "onFocusOut"},
    {QEvent::MouseButtonDblClick, "onMouseButtonDblClick"},
    {QEvent::ToolTip, "onToolTip"},
    {QEvent::Timer, "onTimer"},
    {QEvent::Wheel, "onWheel"},
};

// Protected: a script's __index may raise. Arguments: table, key; result:
// the field.
int getField(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

// Protected: [1] the table, [2] its reference number. Clears the entry of
// the number in the "__children" of the table's "__parent".
int clearFromParent(lua_State* L)
{
    lua_getfield(L, 1, "__parent");
    if (!lua_istable(L, -1))
        return 0;
    lua_getfield(L, -1, "__children");
    if (!lua_istable(L, -1))
        return 0;
    // Key and nil lie above "__children", which puts that table at -3. lua_settable honours a
    // script's __newindex, which may raise; hence the protected call.
    lua_pushvalue(L, 2);
    lua_pushnil(L);
    lua_settable(L, -3);
    return 0;
}

// Protected: [1] the reference number. Frees it: the registry keeps the
// table no longer, and a later object may get the number (a table that
// still carries it names nothing, see LuaStack::registeredNumber).
int freeReference(lua_State* L)
{
    luaL_unref(L, LUA_REGISTRYINDEX, int(lua_tointeger(L, 1)));
    return 0;
}

// A coroutine's state may be collected while the widget lives on, whereas the main thread lasts as
// long as the interpreter. Needs one free stack slot and leaves the stack as it was.
lua_State* mainThread(lua_State* L)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* thread = lua_tothread(L, -1);
    lua_pop(L, 1);
    return thread;
}

// Pushes exactly three values, the count deliver passes to callMethod. During a move Qt reports no
// button, so the second value is then false even while the left button is held.
void pushMouseArguments(lua_State* L, const QMouseEvent* event)
{
    LuaStack::pushPoint(L, event->pos());
    lua_pushboolean(L, event->button() == Qt::LeftButton);
    lua_pushinteger(L, lua_Integer(event->modifiers()));
}

} // namespace

KelvoAnalystLua_WidgetObject::KelvoAnalystLua_WidgetObject(QObject* parent)
    : QObject(parent)
{
    m_repaintTimer.setSingleShot(true);
}

KelvoAnalystLua_WidgetObject::~KelvoAnalystLua_WidgetObject()
{
    // The widget is being destroyed: functions called from "onEnd" find no
    // object rather than a half-destroyed widget.
    if (sObjects.value(m_luaRef) == this)
        sObjects.remove(m_luaRef);
    // Null when create never ran, or when destroyAll has cut the object off from the interpreter.
    if (!m_lua)
        return;
    if (lua_checkstack(m_lua, 16)) {
        // The order matters: "onEnd" and the parent's cleanup both fetch the table through the
        // reference number, so the number is freed after them. Freed earlier, it could already
        // name another object's table.
        callOwnFunction(m_lua, "onEnd");
        leaveParentChildren(m_lua, m_luaRef);
        releaseReference(m_lua, m_luaRef);
        releaseHeldReferences(m_lua);
    } else {
        // A script deep in its stack ran the event loop that deleted the
        // widget: no callback can run, and the references wait for an
        // object that has room.
        sHeldReferences.append({m_lua, m_luaRef});
    }
}

void KelvoAnalystLua_WidgetObject::prepareCreate(lua_State* L)
{
    // Read before lua_settop cuts the third argument off. The cut also fills missing arguments
    // with nil, so the indexes below hold for a call with no arguments.
    const bool hidden = lua_toboolean(L, 3);
    lua_settop(L, 2);
    if (!lua_istable(L, 1)) {
        lua_newtable(L);
        lua_replace(L, 1);
    }
    lua_pushboolean(L, hidden);
    const KelvoAnalystLua_WidgetObject* parent = LuaWidgetFunctions::toWidgetObject(L, 2);
    if (!parent) {
        lua_pushnil(L);
        return;
    }
    lua_getfield(L, 2, "__children");
    // A Lua error may jump out without running C++ destructors, so it is raised while there are
    // just plain locals and no widget or registry number to give back.
    if (!lua_istable(L, 4))
        luaL_error(L, "the parent widget's __children is not a table");
}

QWidget* KelvoAnalystLua_WidgetObject::create(lua_State* L)
{
    const bool hidden = lua_toboolean(L, 3);
    // Frees parked numbers first, so luaL_ref below can already reuse them.
    releaseHeldReferences(L);
    lua_pushvalue(L, 1);
    m_luaRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // L may be a coroutine that called "new"; later callbacks run on the main thread instead.
    m_lua = mainThread(L);
    sObjects.insert(m_luaRef, this);

    QWidget* parentWidget = nullptr;
    if (lua_istable(L, 4)) {
        parentWidget = LuaWidgetFunctions::toWidget(L, 2);
        // The child is filed in the parent's "__children" under its reference number, the same key
        // clearFromParent later sets to nil.
        lua_pushvalue(L, 1);
        lua_rawseti(L, 4, m_luaRef);
    }

    m_widget = createWidget(parentWidget);
    // Closing the widget therefore also ends this object, which becomes its child below, and leads
    // to "onEnd".
    m_widget->setAttribute(Qt::WA_DeleteOnClose);
    if (!hidden && !parentWidget && sHoldDepth > 0) {
        // Held through a QPointer, since the widget may be deleted before the hold is released.
        sHeldTopLevels.append(m_widget);
    } else if (!hidden) {
        m_widget->setVisible(true);
        m_widget->raise();
    }
    // Installed after setVisible, so the events sent synchronously by that first showing reach no
    // callback.
    m_widget->installEventFilter(this);
    // Hands ownership to the widget: from here on, deleting the widget deletes this object.
    setParent(m_widget);
    connect(&m_repaintTimer, &QTimer::timeout, m_widget, QOverload<>::of(&QWidget::update));

    // Raw sets: a script's __newindex must not interrupt the creation.
    lua_pushliteral(L, "__children");
    // Both fields are in place before "onCreate" runs, so that callback can already make children
    // under this table.
    lua_newtable(L);
    lua_rawset(L, 1);
    lua_pushliteral(L, "__ref");
    lua_pushinteger(L, m_luaRef);
    lua_rawset(L, 1);

    // "onCreate" may delete the widget and this object with it. After the call just this local and
    // the Lua stack are used, and null is returned if the widget has gone.
    QPointer<QWidget> widget = m_widget;
    callOwnFunction(L, "onCreate");
    lua_settop(L, 1);
    return widget.data();
}

QWidget* KelvoAnalystLua_WidgetObject::createWidget(QWidget* parent)
{
    return new QWidget(parent);
}

bool KelvoAnalystLua_WidgetObject::pushMethod(const QString& name)
{
    // The 16 slots cover the lookup here and the few arguments deliver pushes afterwards. Without
    // that room the event is treated as having no callback.
    if (!m_lua || m_luaRef == LUA_NOREF || !lua_checkstack(m_lua, 16))
        return false;
    lua_pushcfunction(m_lua, getField);
    lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_luaRef);
    LuaStack::pushGbk(m_lua, name);
    if (lua_pcall(m_lua, 2, 1, 0) != LUA_OK) {
        LuaCall::reportError(m_lua);
        return false;
    }
    if (!lua_isfunction(m_lua, -1)) {
        lua_pop(m_lua, 1);
        return false;
    }
    // Leaves function and self on the stack, with the arguments to follow above them.
    lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_luaRef);
    return true;
}

bool KelvoAnalystLua_WidgetObject::callMethod(int nargs, int nresults)
{
    lua_State* L = m_lua;
    // The extra argument is self: a resize with two sizes calls the function with three values.
    if (lua_pcall(L, nargs + 1, nresults, 0) != LUA_OK) {
        LuaCall::reportError(L);
        return false;
    }
    return true;
}

// Works on the given state, which during create may be a coroutine. Errors are reported and not
// passed on, so a failing "onCreate" still leaves a usable widget. No member is touched after the
// final call, because the callback may have deleted this object.
void KelvoAnalystLua_WidgetObject::callOwnFunction(lua_State* L, const char* name)
{
    lua_pushcfunction(L, getField);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_luaRef);
    lua_pushstring(L, name);
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
        LuaCall::reportError(L);
        return;
    }
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_luaRef);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK)
        LuaCall::reportError(L);
}

void KelvoAnalystLua_WidgetObject::leaveParentChildren(lua_State* L, int ref)
{
    // The function goes below its arguments, as lua_pcall expects; any error in the table access
    // ends here, so the caller can go on to free the number.
    lua_pushcfunction(L, clearFromParent);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushinteger(L, ref);
    if (lua_pcall(L, 2, 0, 0) != LUA_OK)
        LuaCall::reportError(L);
}

void KelvoAnalystLua_WidgetObject::releaseReference(lua_State* L, int ref)
{
    lua_pushcfunction(L, freeReference);
    lua_pushinteger(L, ref);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK)
        LuaCall::reportError(L);
}

void KelvoAnalystLua_WidgetObject::releaseHeldReferences(lua_State* L)
{
    const lua_State* interpreter = mainThread(L);
    // The index advances only past entries of another interpreter, since a removal moves the next
    // entry into place. With a foreign entry at 0 and an own one at 1, i becomes 1, the own entry
    // is removed there and the loop ends.
    for (int i = 0; i < sHeldReferences.size() && lua_checkstack(L, 16);) {
        const HeldReferences held = sHeldReferences.at(i);
        if (held.lua != interpreter) {
            ++i;
            continue;
        }
        // Taken off the list before script code can run: a __newindex that creates a widget would
        // re-enter this function and otherwise free the same number twice.
        sHeldReferences.removeAt(i);
        leaveParentChildren(L, held.ref);
        releaseReference(L, held.ref);
    }
}

void KelvoAnalystLua_WidgetObject::needUpdate(int ms)
{
    if (!m_widget)
        return;
    if (ms <= 0) {
        m_widget->update();
        return;
    }
    // needUpdate(100) followed 50 ms later by needUpdate(20) repaints once, at about 100 ms. An
    // immediate request does not cancel a wait already running.
    if (!m_repaintTimer.isActive())
        m_repaintTimer.start(ms);
}

bool KelvoAnalystLua_WidgetObject::isAlive() const
{
    // Qt marks a widget first thing in its destructor, before the events it
    // sends while it goes, and deletes its children after that; the marker
    // is reached through Qt's exported accessor.
    if (!m_widget)
        return false;
    // While the owner closes the widget, a parent under destruction is expected, so just the
    // widget's own marker counts.
    if (m_closingForOwner)
        return !qt_qwidget_data(m_widget)->in_destructor;
    for (QWidget* widget = m_widget; widget; widget = widget->parentWidget()) {
        if (qt_qwidget_data(widget)->in_destructor)
            return false;
    }
    return true;
}

void KelvoAnalystLua_WidgetObject::closeForOwner()
{
    if (!m_widget)
        return;
    // A callback run by close may delete this object, so the flag is reset only if it still
    // exists; writing it otherwise would touch freed memory.
    QPointer<KelvoAnalystLua_WidgetObject> alive = this;
    m_closingForOwner = true;
    m_widget->close();
    if (alive)
        m_closingForOwner = false;
}

KelvoAnalystLua_WidgetObject* KelvoAnalystLua_WidgetObject::find(int ref)
{
    KelvoAnalystLua_WidgetObject* object = sObjects.value(ref, nullptr);
    return object && object->isAlive() ? object : nullptr;
}

void KelvoAnalystLua_WidgetObject::initEventMap()
{
    // Maps each Qt event type to its array position. Until this has run, eventFilter finds no row
    // and lets the events through.
    for (int row = 0; row < int(sizeof kEventRows / sizeof kEventRows[0]); ++row)
        sEventIndex.insert(kEventRows[row].type, row);
}

const QString& KelvoAnalystLua_WidgetObject::timerProperty()
{
    static const QString name = QUuid::createUuid().toString();
    return name;
}

void KelvoAnalystLua_WidgetObject::destroyAll()
{
    // A snapshot of the numbers, because "onEnd" callbacks may create or delete widgets while the
    // loop runs.
    const QList<int> refs = sObjects.keys();
    for (int ref : refs) {
        // A parent's deletion may have taken this one with it.
        if (KelvoAnalystLua_WidgetObject* object = sObjects.value(ref, nullptr))
            delete object->m_widget;
    }
    // What remains was made during those callbacks. Without an interpreter the destructors skip
    // "onEnd", so nothing further can be created and the next loop comes to an end.
    for (KelvoAnalystLua_WidgetObject* object : qAsConst(sObjects))
        object->m_lua = nullptr;
    // Deleting the widget deletes its object, whose destructor removes it from sObjects, even
    // without an interpreter. Children go along, so the first entry is fetched anew each time.
    while (!sObjects.isEmpty())
        delete sObjects.first()->m_widget;
    // The interpreter closes next and takes what is still held with it.
    sHeldReferences.clear();
}

void KelvoAnalystLua_WidgetObject::holdTopLevels()
{
    ++sHoldDepth;
}

void KelvoAnalystLua_WidgetObject::releaseTopLevels()
{
    // With two nested holds the first release lowers the depth to 1 and returns; the second
    // reaches 0 and shows the widgets.
    if (sHoldDepth > 0 && --sHoldDepth > 0)
        return;
    // The list is emptied before anything is shown, since "onShow" callbacks may hold and add new
    // widgets meanwhile.
    const QList<QPointer<QWidget>> held = std::exchange(sHeldTopLevels, {});
    for (const QPointer<QWidget>& widget : held) {
        // Skips a widget that was deleted, one that has been given a parent, and one a script has
        // already shown or hidden itself.
        if (widget && widget->isWindow() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            widget->setVisible(true);
            widget->raise();
        }
    }
}

bool KelvoAnalystLua_WidgetObject::eventFilter(QObject* watched, QEvent* event)
{
    // The sObjects test fails once the destructor has begun, so events sent while "onEnd" runs do
    // not call back into the table.
    if (watched != m_widget || !m_lua || sObjects.value(m_luaRef) != this || !isAlive())
        return false;
    const auto row = sEventIndex.constFind(event->type());
    if (row == sEventIndex.constEnd())
        return false;
    if (!pushMethod(QString::fromLatin1(kEventRows[row.value()].callback)))
        return false;
    // Taken before the callback, which may delete this object too; after deliver just locals are
    // read.
    QPointer<QWidget> alive = m_widget;
    const bool consumed = deliver(row.value(), event);
    // A callback whose nested event loop deleted the widget: Qt must not
    // go on with it.
    return consumed || !alive;
}

bool KelvoAnalystLua_WidgetObject::deliver(int row, QEvent* event)
{
    lua_State* L = m_lua;
    switch (row) {
    case PaintRow:
        return deliverPaint();
    case ToolTipRow:
        return deliverToolTip(event);
    case ResizeRow: {
        const auto* resize = static_cast<QResizeEvent*>(event);
        LuaStack::pushSize(L, resize->size());
        LuaStack::pushSize(L, resize->oldSize());
        callMethod(2, 0);
        return false;
    }
    // The results of these callbacks are dropped, so a script cannot keep a mouse event from the
    // widget.
    case MouseMoveRow:
    case MousePressRow:
    case MouseReleaseRow:
        pushMouseArguments(L, static_cast<QMouseEvent*>(event));
        callMethod(3, 0);
        return false;
    case KeyPressRow:
    case KeyReleaseRow: {
        const auto* key = static_cast<QKeyEvent*>(event);
        lua_pushinteger(L, key->key());
        lua_pushboolean(L, key->isAutoRepeat());
        callMethod(2, 0);
        return false;
    }
    case ContextMenuRow:
        LuaStack::pushPoint(L, static_cast<QContextMenuEvent*>(event)->pos());
        callMethod(1, 0);
        return false;
    case WheelRow: {
        const QPoint angle = static_cast<QWheelEvent*>(event)->angleDelta();
        // The vertical part wins when both are present: (30, 120) passes 120 and Qt::Vertical,
        // while (-120, 0) passes -120 and Qt::Horizontal.
        lua_pushinteger(L, angle.y() != 0 ? angle.y() : angle.x());
        lua_pushinteger(L, angle.y() != 0 ? Qt::Vertical : Qt::Horizontal);
        callMethod(2, 0);
        return false;
    }
    // The remaining rows, among them close, show, focus, timer and double click, call with self
    // alone.
    default:
        callMethod(0, 0);
        return false;
    }
}

bool KelvoAnalystLua_WidgetObject::deliverPaint()
{
    lua_State* L = m_lua;
    QPainter painter(m_widget);
    LuaPainterFunctions::pushPainter(L, &painter, m_widget);
    // A counter instead of a flag, so that a paint nested inside another does not clear the state
    // for the outer one.
    ++sPaintDepth;
    const bool called = callMethod(1, 1);
    --sPaintDepth;
    // Runs after a failed callback as well, while the painter on this stack frame still exists.
    LuaPainterFunctions::endPainter(&painter);
    if (!called)
        return false;
    // A true result makes the event filter stop the event, so the widget's own painting is
    // skipped; nil or false lets it follow.
    const bool consumed = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return consumed;
}

bool KelvoAnalystLua_WidgetObject::deliverToolTip(QEvent* event)
{
    lua_State* L = m_lua;
    LuaStack::pushPoint(L, static_cast<QHelpEvent*>(event)->pos());
    if (!callMethod(1, 1))
        return false;
    const QPoint globalPos = static_cast<QHelpEvent*>(event)->globalPos();
    // A number counts as text, as Lua converts it.
    if (lua_isstring(L, -1)) {
        QToolTip::showText(globalPos, LuaStack::toText(L, -1));
    } else {
        // An empty text makes Qt hide a tip that is still showing, for instance when the mouse has
        // moved to a spot without one.
        QToolTip::showText(QPoint(0, 0), QString());
    }
    lua_pop(L, 1);
    return false;
}
