#include "LuaAagdFunctions.h"

#include "KelvoAnalystLua_AnalysisAlgorithm.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsBase.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsPool.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoLogging.h"
#include "LuaPainterFunctions.h"
#include "LuaStack.h"
#include "LuaWidgetFunctions.h"

#include <QDebug>
#include <QRect>

namespace LuaAagdFunctions {

namespace {

using Pool = KelvoAnalystLua_AnalysisAlgorithmsPool;

struct PoolUserdata
{
    Pool* pool;
};

// A coordinate argument; anything but a finite number gives 0.
int coordinate(lua_State* L, int index)
{
    int value = 0;
    KelvoAnalystLua_AnalysisAlgorithmsBase::toPixel(lua_tonumber(L, index), &value);
    return value;
}

QPoint point(lua_State* L, int index)
{
    return QPoint(coordinate(L, index), coordinate(L, index + 1));
}

// Every call that reaches a pool runs between enter and leave. A pool that
// is calling the chart script answers nothing; one collected during the
// call goes when the call leaves.
bool enter(Pool* pool)
{
    if (!pool || pool->isCallingOut())
        return false;
    pool->enterCall();
    return true;
}

void leave(Pool* pool)
{
    if (pool->leaveCall())
        delete pool;
}

// The chart table (argument `chartArg`) alone at index 1, where the pool's
// calls into the chart script find it.
void keepChartOnly(lua_State* L, int chartArg)
{
    lua_settop(L, chartArg);
    lua_replace(L, 1);
    lua_settop(L, 1);
}

// A call that may reach the chart script: the pool works on this call's
// state and goes back to the one before when it returns, so no state of a
// finished call stays in the pool.
template <typename Work>
bool chartCall(lua_State* L, Pool* pool, Work work)
{
    if (!enter(pool))
        return false;
    lua_State* before = pool->lua();
    pool->setLua(L);
    const bool result = work();
    pool->setLua(before);
    leave(pool);
    return result;
}

int getInstant(lua_State* L)
{
    auto* palette = qobject_cast<KelvoAnalystLua_AnalysisAlgorithm*>(LuaWidgetFunctions::toWidget(L, 1));
    auto* userdata = static_cast<PoolUserdata*>(lua_newuserdata(L, sizeof(PoolUserdata)));
    userdata->pool = nullptr;
    luaL_setmetatable(L, kMetatable);
    userdata->pool = new Pool(palette);
    return 1;
}

int registerAAnalysisAlgorithm(lua_State* L)
{
    Pool* pool = checkPool(L, 1);
    const int type = LuaStack::truncated(lua_tonumber(L, 2));
    if (enter(pool)) {
        pool->setType(type);
        leave(pool);
    }
    return 0;
}

int mouseMove(lua_State* L)
{
    Pool* pool = checkPool(L, 1);
    const QPoint p = point(L, 2);
    keepChartOnly(L, 4);
    lua_pushboolean(L, chartCall(L, pool, [&] { return pool->move(p); }));
    return 1;
}

int mousePress(lua_State* L)
{
    Pool* pool = checkPool(L, 1);
    const QPoint p = point(L, 2);
    const bool shift = LuaStack::truncated(lua_tonumber(L, 4)) & Qt::ShiftModifier;
    bool result = false;
    if (enter(pool)) {
        result = pool->press(p);
        if (!shift)
            pool->deselectOthers();
        leave(pool);
    }
    lua_pushboolean(L, result);
    return 1;
}

int mouseRelease(lua_State* L)
{
    Pool* pool = checkPool(L, 1);
    const QPoint p = point(L, 2);
    keepChartOnly(L, 4);
    lua_pushboolean(L, chartCall(L, pool, [&] { return pool->release(p); }));
    return 1;
}

int contextMenu(lua_State* L)
{
    Pool* pool = checkPool(L, 1);
    const QPoint p = point(L, 2);
    keepChartOnly(L, 4);
    // No modal menu inside a paint, as for the widgets' own menus.
    const bool painting = KelvoAnalystLua_WidgetObject::isPainting();
    lua_pushboolean(L, !painting && chartCall(L, pool, [&] { return pool->showContextMenu(p); }));
    return 1;
}

int deleteAllElementSelected(lua_State* L)
{
    Pool* pool = checkPool(L, 1);
    if (enter(pool)) {
        pool->deleteAllSelected();
        leave(pool);
    }
    qCDebug(lcChartTools) << "deleteAllElementSelected";
    lua_pushboolean(L, 1);
    return 1;
}

int draw(lua_State* L)
{
    Pool* pool = checkPool(L, 1);
    // The painter object may be collected once it leaves the stack; its
    // QPainter lives while the paint runs.
    const LuaPainterRef* ref = LuaPainterFunctions::toPainter(L, 2);
    QPainter* painter = ref ? ref->painter : nullptr;
    keepChartOnly(L, 3);
    if (painter)
        chartCall(L, pool, [&] {
            pool->drawAll(painter);
            return true;
        });
    return 0;
}

int drawForeground(lua_State* L)
{
    Pool* pool = checkPool(L, 1);
    const LuaPainterRef* ref = LuaPainterFunctions::toPainter(L, 2);
    if (ref && enter(pool)) {
        pool->drawCurrent(ref->painter);
        leave(pool);
    }
    return 0;
}

int toolTip(lua_State* L)
{
    Pool* pool = checkPool(L, 1);
    const QPoint p = point(L, 2);
    QString text;
    if (enter(pool)) {
        pool->toolTipAt(p, &text);
        leave(pool);
    }
    LuaStack::pushGbk(L, text);
    return 1;
}

int setRect(lua_State* L)
{
    Pool* pool = checkPool(L, 1);
    QRect area;
    LuaStack::rectFromLua(L, 2, &area);
    if (enter(pool)) {
        pool->setArea(area);
        leave(pool);
    }
    return 0;
}

template <void (Pool::*setter)(double)>
int setNumber(lua_State* L)
{
    Pool* pool = checkPool(L, 1);
    const double value = lua_tonumber(L, 2);
    if (enter(pool)) {
        (pool->*setter)(value);
        leave(pool);
    }
    return 0;
}

int collect(lua_State* L)
{
    auto* userdata = static_cast<PoolUserdata*>(luaL_checkudata(L, 1, kMetatable));
    Pool* pool = userdata->pool;
    userdata->pool = nullptr;
    if (pool && pool->dispose())
        delete pool;
    return 0;
}

const luaL_Reg kFunctions[] = {
    {"__getInstant", getInstant},
    {"__registerAAnalysisAlgorithm", registerAAnalysisAlgorithm},
    {"__mouseMove", mouseMove},
    {"__mousePress", mousePress},
    {"__mouseRelease", mouseRelease},
    {"__contextMenu", contextMenu},
    {"__deleteAllElementSelected", deleteAllElementSelected},
    {"__draw", draw},
    {"__drawForeground", drawForeground},
    {"__toolTip", toolTip},
    {"__setRect", setRect},
    {"__setSpace", setNumber<&Pool::setSpace>},
    {"__setPriceAtPerPix", setNumber<&Pool::setPricePerPix>},
    {"__setPriceAtY0", setNumber<&Pool::setPriceAtY0>},
    {"__gc", collect},
    {nullptr, nullptr},
};

} // namespace

const luaL_Reg* functions()
{
    return kFunctions;
}

Pool* checkPool(lua_State* L, int arg)
{
    return static_cast<PoolUserdata*>(luaL_checkudata(L, arg, kMetatable))->pool;
}

} // namespace LuaAagdFunctions
