/*
 * Keeps the figures of one chart and turns mouse input into their creation, dragging and
 * selection. A press clones the armed prototype or picks a selected figure, moves shift that
 * current figure, and the release stores its new place as chart data; m_mode and m_current carry
 * the gesture between these calls. Painting goes the other way, from chart data to screen points,
 * and leaves the current figure to drawCurrent. Time conversions call functions of the Lua table
 * at stack index 1, so setLua must have been given a state with the chart there.
 */
#include "KelvoAnalystLua_AnalysisAlgorithmsPool.h"

#include "KelvoAnalystLua_AnalysisAlgorithm.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsCycleLines.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsEllipse.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsGannLine.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsHilexs.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsLine2.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsRectangle.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsSettingDialog.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines.h"
#include "KelvoAnalystLua_Node.h"
#include "LuaCall.h"
#include "LuaStack.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>

#include <cmath>

namespace {

using Maker = KelvoAnalystLua_AnalysisAlgorithmsBase* (*)();

// The origin is only a placeholder, since press clones the prototype at the pressed point.
template <typename Figure>
KelvoAnalystLua_AnalysisAlgorithmsBase* makeAtOrigin()
{
    return new Figure(QPoint(0, 0));
}

// One prototype per figure type, made in this order: node, then types 0-11.
const Maker kPrototypes[] = {
    makeAtOrigin<KelvoAnalystLua_Node>,
    makeAtOrigin<KelvoAnalystLua_AnalysisAlgorithmsLine>,
    makeAtOrigin<KelvoAnalystLua_AnalysisAlgorithmsLine2>,
    makeAtOrigin<KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs>,
    makeAtOrigin<KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines>,
    makeAtOrigin<KelvoAnalystLua_AnalysisAlgorithmsGannLine>,
    makeAtOrigin<KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines>,
    makeAtOrigin<KelvoAnalystLua_AnalysisAlgorithmsHilexs>,
    makeAtOrigin<KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines>,
    makeAtOrigin<KelvoAnalystLua_AnalysisAlgorithmsCycleLines>,
    makeAtOrigin<KelvoAnalystLua_AnalysisAlgorithmsRectangle>,
    makeAtOrigin<KelvoAnalystLua_AnalysisAlgorithmsEllipse>,
    makeAtOrigin<KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines>,
};

// A hit must be nearer than this: 4.9 pixels picks a figure, 5.0 does not.
const double kPickRange = 5.0;
const int kPixelLimit = 1 << 24;

// Protected: (chart, function name, value) -> the function's two results,
// or none when the chart has no such function.
int callConversion(lua_State* L)
{
    // The lookup can run a metamethod and raise an error, so it belongs inside the protected call
    // too.
    lua_getfield(L, 1, lua_tostring(L, 2));
    // With no results returned, lua_pcall fills the two it was asked for with nils, which convert
    // takes as a failure.
    if (!lua_isfunction(L, -1))
        return 0;
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 2);
    return 2;
}

// Protected: (chart) -> its "w", after w:invalidateBuffer() when both exist.
int callInvalidate(lua_State* L)
{
    lua_getfield(L, 1, "w");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "invalidateBuffer");
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, -2);
            lua_call(L, 1, 0);
        } else {
            lua_pop(L, 1);
        }
    }
    // The value of "w" is on top on each path: the call removes the function and its argument, the
    // other branch pops the non-function.
    return 1;
}

// Leaves no table at index 1, so the later conversions of this script call
// fail as well.
void spoilChart(lua_State* L)
{
    // lua_replace pops the nil it stores, so the stack keeps its height.
    lua_pushnil(L);
    lua_replace(L, 1);
}

} // namespace

KelvoAnalystLua_AnalysisAlgorithmsPool::KelvoAnalystLua_AnalysisAlgorithmsPool(KelvoAnalystLua_AnalysisAlgorithm* palette)
    : m_palette(palette)
{
    for (Maker make : kPrototypes) {
        KelvoAnalystLua_AnalysisAlgorithmsBase* figure = make();
        figure->setPool(this);
        // The key is the type the figure reports, not its place in the table, so each figure class
        // must report a type of its own.
        m_prototypes.insert(figure->type(), figure);
    }
    buildContextMenu();
}

KelvoAnalystLua_AnalysisAlgorithmsPool::~KelvoAnalystLua_AnalysisAlgorithmsPool()
{
    qDeleteAll(m_objects);
    qDeleteAll(m_prototypes);
    // If the palette went first it took the action with it; the QPointer is then null and the
    // delete does nothing.
    delete m_deleteAllAction.data();
    delete m_contextMenu;
    delete m_dialog;
}

void KelvoAnalystLua_AnalysisAlgorithmsPool::buildContextMenu()
{
    m_contextMenu = new QMenu;
    m_contextMenu->installEventFilter(this);
    connect(m_contextMenu->addAction(QStringLiteral("属性")), &QAction::triggered, this,
            &KelvoAnalystLua_AnalysisAlgorithmsPool::showPropertySlot);
    m_contextMenu->addSeparator();
    connect(m_contextMenu->addAction(tr("删除(&D)")), &QAction::triggered, this,
            &KelvoAnalystLua_AnalysisAlgorithmsPool::deleteAElementSlot);
    // Kept as the insertion point: the delete-all action can be made again later and goes in front
    // of this separator each time.
    m_deleteAllBefore = m_contextMenu->addSeparator();
    connect(m_contextMenu->addAction(tr("反选全部")), &QAction::triggered, this,
            &KelvoAnalystLua_AnalysisAlgorithmsPool::unselectAllElementsSlot);
    connect(m_contextMenu->addAction(tr("取消选择(&U)")), &QAction::triggered, this,
            &KelvoAnalystLua_AnalysisAlgorithmsPool::unselectAElementSlot);
    addDeleteAllAction();
}

void KelvoAnalystLua_AnalysisAlgorithmsPool::addDeleteAllAction()
{
    // The palette owns it, so its Delete key works while the menu has the
    // focus; once the palette is gone the pool makes one of its own.
    auto* action = new QAction(tr("删除全部所选"), m_palette.data());
    action->setShortcut(Qt::Key_Delete);
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, &KelvoAnalystLua_AnalysisAlgorithmsPool::deleteAllElementsSlot);
    m_contextMenu->insertAction(m_deleteAllBefore, action);
    m_deleteAllAction = action;
}

bool KelvoAnalystLua_AnalysisAlgorithmsPool::eventFilter(QObject* watched, QEvent* event)
{
    // Qt matches no shortcut of an action that lives in a popup menu only:
    // the open menu takes its Delete key here, closes and deletes.
    if (watched == m_contextMenu && event->type() == QEvent::KeyPress && m_deleteAllAction) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad bit is masked off so that Delete on the numeric keypad matches too; other
        // modifiers stay, so Ctrl+Delete does not.
        const int typed = key->key() | int(key->modifiers() & ~Qt::KeypadModifier);
        if (m_deleteAllAction->isEnabled() && QKeySequence(typed) == m_deleteAllAction->shortcut()) {
            m_contextMenu->hide();
            // The slot runs right here, before exec returns to showContextMenu, so m_current is
            // still set and deleteAllSelected has to clear it.
            m_deleteAllAction->trigger();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void KelvoAnalystLua_AnalysisAlgorithmsPool::setType(int type)
{
    if (type > 12)
        return;
    m_selectedType = type;
    m_mode = Armed;
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsPool::pick(const QPoint& p, bool selectedOnly)
{
    double best = kPickRange;
    KelvoAnalystLua_AnalysisAlgorithmsInterface* found = nullptr;
    for (KelvoAnalystLua_AnalysisAlgorithmsInterface* figure : qAsConst(m_objects)) {
        if (selectedOnly && !figure->isSelected())
            continue;
        // Starting at the limit makes a figure that leaves d untouched count as a miss. The hit
        // test also marks the node a following drag moves.
        double d = kPickRange;
        figure->hitTest(p, &d);
        // The strict comparison keeps the earlier figure on a tie: distances of 3, 2 and 2 pick
        // the second figure.
        if (d < kPickRange && d < best) {
            best = d;
            found = figure;
        }
    }
    return found;
}

bool KelvoAnalystLua_AnalysisAlgorithmsPool::press(const QPoint& p)
{
    m_lastPoint = p;
    if (m_mode == Armed) {
        m_current = nullptr;
        m_created = true;
        KelvoAnalystLua_AnalysisAlgorithmsInterface* prototype = m_prototypes.value(m_selectedType);
        KelvoAnalystLua_AnalysisAlgorithmsInterface* figure = prototype ? prototype->clone(p) : nullptr;
        // With no prototype for the type nothing is made, yet the press is still reported as
        // handled.
        if (figure) {
            if (m_palette)
                m_palette->applyStyle(figure->attributes());
            m_objects.append(figure);
            m_current = figure;
        }
        // Leaving Armed makes each setType good for one press only.
        m_mode = Pressed;
        return true;
    }
    m_created = false;
    // Only a selected figure can be dragged. Over an unselected one the press returns false, and a
    // release without a move may then select it.
    m_current = pick(p, true);
    m_mode = Pressed;
    return m_current != nullptr;
}

void KelvoAnalystLua_AnalysisAlgorithmsPool::deselectOthers()
{
    for (KelvoAnalystLua_AnalysisAlgorithmsInterface* figure : qAsConst(m_objects)) {
        // The test is needed because toggling an unselected figure would select it.
        if (figure != m_current && figure->isSelected())
            figure->toggleSelected();
    }
}

bool KelvoAnalystLua_AnalysisAlgorithmsPool::move(const QPoint& p)
{
    if ((m_mode != Dragging && m_mode != Pressed) || !m_current)
        return false;
    // Each move passes on only the step since the last one: a press at (10, 10) and moves to (13,
    // 10) and (15, 12) give (3, 0) and then (2, 2).
    const QPoint delta = p - m_lastPoint;
    m_lastPoint = p;
    m_current->moveBy(delta);
    // From here on the gesture is a drag, so release leaves the selection as it is.
    m_mode = Dragging;
    return true;
}

bool KelvoAnalystLua_AnalysisAlgorithmsPool::release(const QPoint& p)
{
    if (m_mode == Pressed) {
        if (m_created) {
            // The figure this press made stays as made, selected, even over
            // an older figure.
            m_created = false;
        } else {
            // A press and release without a move is a click: it looks among all figures, not just
            // the selected ones, and flips the selection of the one found.
            m_current = pick(p, false);
            if (m_current && !m_current->isNode())
                m_current->toggleSelected();
        }
    }
    if (!m_current)
        return false;
    KelvoAnalystLua_AnalysisAlgorithmsInterface* figure = m_current;
    m_current = nullptr;
    m_created = false;
    m_mode = Idle;
    // drawAll rebuilds the screen points from chart data, so the new position has to be stored
    // there before the next full paint.
    figure->screenToData();
    return true;
}

bool KelvoAnalystLua_AnalysisAlgorithmsPool::showContextMenu(const QPoint& p)
{
    // exec runs its own event loop, so a second request can arrive while the first is still in
    // this method.
    if (m_menuRunning)
        return false;
    m_mode = MenuOpen;
    m_current = pick(p, true);
    if (!m_current) {
        m_mode = Idle;
        return false;
    }
    if (!m_deleteAllAction)
        addDeleteAllAction();
    m_menuRunning = true;
    m_contextMenu->exec(QCursor::pos());
    m_menuRunning = false;
    // The menu's slots work on m_current, so it is cleared only after exec has returned.
    m_current = nullptr;
    m_mode = Idle;
    return true;
}

void KelvoAnalystLua_AnalysisAlgorithmsPool::drawAll(QPainter* painter)
{
    for (KelvoAnalystLua_AnalysisAlgorithmsInterface* figure : qAsConst(m_objects)) {
        // Rebuilding the current figure from its chart data would throw away a drag not yet
        // released; drawCurrent paints its screen points as they are.
        if (figure == m_current)
            continue;
        figure->dataToScreen();
        figure->draw(painter);
    }
}

void KelvoAnalystLua_AnalysisAlgorithmsPool::drawCurrent(QPainter* painter)
{
    if (m_current)
        m_current->draw(painter);
}

bool KelvoAnalystLua_AnalysisAlgorithmsPool::toolTipAt(const QPoint& p, QString* text)
{
    // Selected figures come first whatever the distance: one 4 pixels away wins over an unselected
    // one 1 pixel away.
    KelvoAnalystLua_AnalysisAlgorithmsInterface* figure = pick(p, true);
    if (!figure)
        figure = pick(p, false);
    if (!figure)
        return false;
    *text = figure->displayName();
    return true;
}

bool KelvoAnalystLua_AnalysisAlgorithmsPool::deleteAllSelected()
{
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        KelvoAnalystLua_AnalysisAlgorithmsInterface* figure = *it;
        if (!figure->isSelected()) {
            ++it;
            continue;
        }
        if (figure == m_current)
            m_current = nullptr;
        // erase returns the position after the removed figure, so this branch must not advance the
        // iterator as well.
        it = m_objects.erase(it);
        destroy(figure);
    }
    return true;
}

void KelvoAnalystLua_AnalysisAlgorithmsPool::destroy(KelvoAnalystLua_AnalysisAlgorithmsInterface* figure)
{
    // The dialog may still point at the figure's record, so it has to let go before the figure is
    // deleted.
    if (m_dialog)
        m_dialog->forget(figure->attributes());
    delete figure;
}

void KelvoAnalystLua_AnalysisAlgorithmsPool::setArea(const QRect& area)
{
    const auto held = [](int edge) { return qBound(-kPixelLimit, edge, kPixelLimit); };
    // The corners are inclusive, just as right() and bottom() report them, so an area within the
    // limits comes out unchanged; a right edge of 20000000 becomes 16777216.
    m_area = QRect(QPoint(held(area.left()), held(area.top())), QPoint(held(area.right()), held(area.bottom())));
}

bool KelvoAnalystLua_AnalysisAlgorithmsPool::dispose()
{
    if (m_calls == 0)
        return true;
    // Only the mark is set while calls run. With two nested calls the inner leaveCall takes the
    // count from 2 to 1 and returns false, the outer one reaches 0 and returns true.
    m_disposed = true;
    return false;
}

// Writes the time only on success, so the caller's value survives a failed conversion.
bool KelvoAnalystLua_AnalysisAlgorithmsPool::timeFromX(int x, int* time)
{
    double value = 0.0;
    if (!convert("getTimeFromX", x, &value))
        return false;
    *time = LuaStack::truncated(value);
    return true;
}

bool KelvoAnalystLua_AnalysisAlgorithmsPool::xFromTime(int time, int* x)
{
    double value = 0.0;
    return convert("getXFromTime", time, &value) && KelvoAnalystLua_AnalysisAlgorithmsBase::toPixel(value, x);
}

// The chart table lies at index 1 of the calling script function's stack.
// A conversion returns (chart, number); the first result takes index 1, so
// the next conversion of the same call finds the chart there again. Any
// failure leaves no table there: the rest of that call's conversions fail
// too, and the figures keep their values.
bool KelvoAnalystLua_AnalysisAlgorithmsPool::convert(const char* function, int value, double* out)
{
    lua_State* L = m_lua;
    // m_callingOut refuses a nested conversion when the chart function leads back into the pool.
    // The function and its three arguments take four stack slots.
    if (!L || m_callingOut || !lua_istable(L, 1) || !lua_checkstack(L, 5))
        return false;
    lua_pushcfunction(L, callConversion);
    lua_pushvalue(L, 1);
    lua_pushstring(L, function);
    lua_pushinteger(L, value);
    m_callingOut = true;
    // An error raised outside protected mode would leave this method without resetting
    // m_callingOut, and later conversions would be refused.
    const int status = lua_pcall(L, 3, 2, 0);
    m_callingOut = false;
    if (status != LUA_OK) {
        LuaCall::reportError(L);
        spoilChart(L);
        return false;
    }
    // Nil here means the chart has no such function, or the function returned fewer than two
    // values.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2);
        spoilChart(L);
        return false;
    }
    const double number = lua_tonumber(L, -1);
    lua_pop(L, 1);
    // The number is popped, so the returned chart is on top; moving it to index 1 brings the stack
    // back to its height on entry.
    lua_replace(L, 1);
    if (!std::isfinite(number))
        return false;
    *out = number;
    return true;
}

void KelvoAnalystLua_AnalysisAlgorithmsPool::invalidateChart()
{
    lua_State* L = m_lua;
    if (!L || m_callingOut || !lua_istable(L, 1) || !lua_checkstack(L, 4))
        return;
    lua_pushcfunction(L, callInvalidate);
    lua_pushvalue(L, 1);
    m_callingOut = true;
    const int status = lua_pcall(L, 1, 1, 0);
    m_callingOut = false;
    if (status != LUA_OK) {
        LuaCall::reportError(L);
        spoilChart(L);
        return;
    }
    // Index 1 now holds the value of "w" in place of the chart, and a conversion later in the same
    // script call would look its function up there.
    lua_replace(L, 1);
}

void KelvoAnalystLua_AnalysisAlgorithmsPool::showPropertySlot()
{
    if (!m_current)
        return;
    // Made at the first use: most pools never show it.
    if (!m_dialog)
        m_dialog = new KelvoAnalystLua_AnalysisAlgorithmsSettingDialog;
    m_dialog->loadStyle(m_current->attributes());
    // The dialog writes into the loaded record itself when accepted, so nothing is copied back
    // here. The chart is invalidated after a cancel as well.
    m_dialog->exec();
    invalidateChart();
}

void KelvoAnalystLua_AnalysisAlgorithmsPool::deleteAElementSlot()
{
    if (!m_current)
        return;
    KelvoAnalystLua_AnalysisAlgorithmsInterface* figure = m_current;
    // The current pointer and the list let go of the figure before the chart script is called, so
    // neither drawing nor picking can reach it from then on.
    m_current = nullptr;
    m_objects.removeOne(figure);
    invalidateChart();
    destroy(figure);
}

void KelvoAnalystLua_AnalysisAlgorithmsPool::deleteAllElementsSlot()
{
    deleteAllSelected();
    invalidateChart();
}

void KelvoAnalystLua_AnalysisAlgorithmsPool::unselectAElementSlot()
{
    // showContextMenu picks among selected figures only, so the toggle here unselects.
    if (m_current && !m_current->isNode())
        m_current->toggleSelected();
    invalidateChart();
}

// Inverts the selection rather than clearing it: with one figure selected and another not, the two
// swap states.
void KelvoAnalystLua_AnalysisAlgorithmsPool::unselectAllElementsSlot()
{
    for (KelvoAnalystLua_AnalysisAlgorithmsInterface* figure : qAsConst(m_objects)) {
        if (!figure->isNode())
            figure->toggleSelected();
    }
    invalidateChart();
}
