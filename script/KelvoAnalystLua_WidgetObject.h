#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <lua.hpp>

class QWidget;

// Pairs a native widget with the script's table for it: keeps the table in
// the Lua registry while the widget lives (its "__ref" names the object),
// forwards the widget's events to the table's callbacks ("onPaint",
// "onMousePress", ...) and lets the widget functions find the widget from
// the table. The widget owns the object; as it goes, the object lets go of
// everything it keeps in the interpreter. A callback's Lua error goes to the
// standard error stream and the event goes on as if there were no callback.
// GUI thread only.
class KelvoAnalystLua_WidgetObject : public QObject
{
    Q_OBJECT

public:
    explicit KelvoAnalystLua_WidgetObject(QObject* parent = nullptr);
    ~KelvoAnalystLua_WidgetObject() override;

    // Run by every kind's "new" before anything is made, on its arguments
    // (table or anything, parent table or anything, hidden flag). Raises a
    // Lua error when the parent object's table has no "__children" table.
    // Leaves: [1] the object's table (a fresh one unless a table was given),
    // [2] the parent argument, [3] the hidden flag, [4] the parent's
    // "__children" or nil.
    static void prepareCreate(lua_State* L);
    // The rest of "new", on the stack prepareCreate left: makes the widget
    // under the parent object's widget (top-level without one), shows it
    // unless hidden, calls "onCreate" and pushes the object's table.
    QWidget* create(lua_State* L);

    QWidget* widget() const { return m_widget; }
    int luaRef() const { return m_luaRef; }
    // The interpreter's main thread, where callbacks run; null before create
    // and once the interpreter has gone.
    lua_State* interpreter() const { return m_lua; }

    // Pushes the table's field `name` (normal indexing) and the table as
    // self, when that field is a function; pushes nothing otherwise.
    bool pushMethod(const QString& name);
    // Calls what pushMethod pushed with the `nargs` values above it, in
    // protected mode. An error is reported and popped (false); on success
    // the `nresults` results are left.
    bool callMethod(int nargs, int nresults);

    // Repaints now for ms <= 0; otherwise once, ms after the first request
    // of a burst (later requests neither restart nor shorten the wait).
    void needUpdate(int ms);

    // False once the destruction of the widget or of one of its parents has
    // begun. Its last events (hide, focus out, leave) then reach no callback
    // and no function finds it, so no script acts on a widget half gone (a
    // child made under it crashes).
    bool isAlive() const;
    // Closes the widget as the page that holds it ends: the widget itself
    // still stands, so its own callbacks ("onClose", "onHide") run although
    // a parent's destruction has begun.
    void closeForOwner();

    // The living object of a reference number, or null. A number read from
    // a script table names that table's object only when the registry still
    // holds the table under it (LuaStack::registeredNumber): numbers are
    // reused once their objects have gone.
    static KelvoAnalystLua_WidgetObject* find(int ref);
    // The event types that reach callbacks, each with its callback's row.
    static void initEventMap();
    // Name of the dynamic property that holds the id of a widget's script
    // timer; fixed for the run and different from run to run.
    static const QString& timerProperty();
    // True while an "onPaint" callback runs.
    static bool isPainting() { return sPaintDepth > 0; }
    // Deletes every script widget still alive, each with its "onEnd", when
    // the interpreter is about to close; what those callbacks make goes
    // without callbacks.
    static void destroyAll();
    // While held, a widget made without a parent is kept off the screen
    // instead of being shown as a window of its own: a page takes its
    // content first. The last release shows those still top-level, unless
    // hidden explicitly meanwhile.
    static void holdTopLevels();
    static void releaseTopLevels();

protected:
    virtual QWidget* createWidget(QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Calls the callback of an event-table row; false when the event goes
    // on to the widget.
    bool deliver(int row, QEvent* event);
    bool deliverPaint();
    bool deliverToolTip(QEvent* event);
    // Calls the table's function `name` with self in protected mode, looked
    // up with normal indexing; nothing when it is none.
    void callOwnFunction(lua_State* L, const char* name);
    // When the table under `ref` has a "__parent" table whose "__children"
    // is a table, sets that "__children"[ref] to nil. Nothing else takes
    // the table out of a "__children": scripts that want a child to leave
    // its parent's store the parent's table in the child's "__parent".
    static void leaveParentChildren(lua_State* L, int ref);
    // Frees the reference number; an object's last use of the interpreter.
    static void releaseReference(lua_State* L, int ref);
    // Ends, on `L`, the objects of its interpreter that went while the
    // stack had no room (their parent's "__children" as above, then their
    // numbers), as far as `L` has room now.
    static void releaseHeldReferences(lua_State* L);

    struct HeldReferences
    {
        lua_State* lua;
        int ref;
    };

    QWidget* m_widget = nullptr;
    QTimer m_repaintTimer;
    int m_luaRef = LUA_NOREF;
    lua_State* m_lua = nullptr;
    bool m_closingForOwner = false;

    static QMap<int, KelvoAnalystLua_WidgetObject*> sObjects;
    static QMap<int, int> sEventIndex;
    static int sPaintDepth;
    static int sHoldDepth;
    static QList<QPointer<QWidget>> sHeldTopLevels;
    static QList<HeldReferences> sHeldReferences;
};
