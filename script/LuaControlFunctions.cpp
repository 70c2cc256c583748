/*
 * Gives scripts a table of C functions that steer the application. Chart and page requests go
 * through execFunc to the published dispatcher, while the other functions ask the dispatcher, the
 * focus helper or the configuration stores directly. Where the object they need is absent, they do
 * nothing or return false, no value or an empty table, so a script can call them before the main
 * window is published. Commodities reach the script as their registered Lua tables, through
 * pushMerp.
 */
#include "LuaControlFunctions.h"

#include "BarPeriods.h"
#include "KelvoAnalystLua_IndicantConfigHelper.h"
#include "KelvoAnalystLua_MoreMerpConfig.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_DispatcherUi.h"
#include "KelvoAnalyst_FocusMerpHelper.h"
#include "LuaMerpFunctions.h"
#include "LuaStack.h"

#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QVariantList>

#include <climits>

namespace LuaControlFunctions {

namespace {

// Pushes the commodity's registered table; false, with nothing pushed, when
// the record has none.
bool pushMerp(lua_State* L, const tMerp* merp)
{
    // Handle 0 counts as unregistered here, so the registry is not read for it.
    if (!merp || merp->handle == 0)
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, merp->handle);
    if (lua_istable(L, -1))
        return true;
    // The value that is no table must go, since callers return 0 results and expect an unchanged
    // stack.
    lua_pop(L, 1);
    return false;
}

void execFunc(int func, const QVariant& para)
{
    // Without a published window the request is dropped, not queued.
    if (KelvoAnalyst_DispatcherUi* ui = KelvoAnalyst_DispatcherUi::current())
        ui->execFunc(func, para);
}

// Opens the commodity's chart: time-sharing, or K-lines of the period.
int oneMerp(lua_State* L)
{
    const int market = LuaStack::checkInt(L, 1);
    // Raises the Lua error for a bad code before the QVariantList exists: an error that leaves by
    // longjmp would skip its destructor. The text itself is read by toText below.
    luaL_checkstring(L, 2);
    const int period = LuaStack::checkInt(L, 3);
    const QVariantList para{market, LuaStack::toText(L, 2), period};
    // The period stays in the list for both functions, as the third element.
    execFunc(period == BarPeriod::TimeSharing ? FUNC_FENSHI : FUNC_KLINE, para);
    return 0;
}

int setCurrentPage(lua_State* L)
{
    const int page = LuaStack::checkInt(L, 1);
    // Scripts count pages from 1, so 1 becomes 0. The clamp keeps the subtraction in range:
    // INT_MIN is first raised by 1 and ends as INT_MIN again instead of overflowing.
    execFunc(FUNC_TREND, qMax(page, INT_MIN + 1) - 1);
    return 0;
}

int showMerpClass(lua_State* L)
{
    if (const tMerp* merp = LuaMerpFunctions::toMerp(L, 1))
        execFunc(FUNC_MERP_CLASS, merp->code);
    return 0;
}

int tradeVisible(lua_State* L)
{
    KelvoAnalyst_DispatcherUi* ui = KelvoAnalyst_DispatcherUi::current();
    lua_pushboolean(L, ui && ui->tradePanelVisible());
    return 1;
}

int setTradeVisible(lua_State* L)
{
    // Lua truth applies: false, nil or a missing argument hides the panel, but the number 0 shows
    // it.
    const bool visible = lua_toboolean(L, 1);
    if (KelvoAnalyst_DispatcherUi* ui = KelvoAnalyst_DispatcherUi::current())
        ui->setTradePanelVisible(visible);
    return 0;
}

int isTradeEnabled(lua_State* L)
{
    lua_pushboolean(L, KelvoAnalyst_DispatcherUi::currentTrade() != nullptr);
    return 1;
}

int isVisitor(lua_State* L)
{
    lua_pushboolean(L, KelvoAnalyst_ConfigHelper::flagSet(F_VISITOR));
    return 1;
}

int inFunction(lua_State* L)
{
    KelvoAnalyst_DispatcherUi* ui = KelvoAnalyst_DispatcherUi::current();
    lua_pushboolean(L, ui && ui->isExecuting());
    return 1;
}

int selectMerp(lua_State* L)
{
    tMerp* merp = LuaMerpFunctions::toMerp(L, 1);
    KelvoAnalyst_FocusMerpHelper* focus = KelvoAnalyst_FocusMerpHelper::instance();
    if (merp && focus)
        focus->selectMerp(merp);
    return 0;
}

int currentMerp(lua_State* L)
{
    const KelvoAnalyst_FocusMerpHelper* focus = KelvoAnalyst_FocusMerpHelper::instance();
    // Zero results read as nil in the script when there is no helper, no current commodity or no
    // registered table.
    return focus && pushMerp(L, focus->currentMerp()) ? 1 : 0;
}

int chooseMerp(lua_State* L)
{
    KelvoAnalyst_DispatcherUi* ui = KelvoAnalyst_DispatcherUi::current();
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    // The chooser runs modally and events go on meanwhile, so the record is looked up again by its
    // handle afterwards.
    tMerp* chosen = ui ? ui->chooseMerp() : nullptr;
    // Only a record of the current model is handed on.
    return pool && chosen && pool->merpFromHandle(chosen->handle) == chosen && pushMerp(L, chosen) ? 1 : 0;
}

int milliseconds(lua_State* L)
{
    // Keeps the low 32 bits as a signed number, which wraps about every 49.7 days: 2147483647 is
    // followed by -2147483648. Scripts can't take the value as a date or expect it to keep
    // growing.
    lua_pushinteger(L, qint32(quint32(quint64(QDateTime::currentMSecsSinceEpoch()))));
    return 1;
}

int setOverrideCursor(lua_State*)
{
    // Override cursors form a stack in Qt, so each one set needs its own restore. The cast skips
    // the call when there is no GUI application.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(Qt::ClosedHandCursor));
    return 0;
}

int restoreOverrideCursor(lua_State*)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
    return 0;
}

// Runs the kind's setting dialog on the key's parameter blob. Not inside a
// paint: the dialog's nested event loop could delete the widget painted.
int indicantSetting(lua_State* L)
{
    const int key = LuaStack::checkInt(L, 1);
    const QString kind = LuaStack::checkText(L, 2);
    KelvoAnalystLua_IndicantConfigHelper* store = KelvoAnalystLua_IndicantConfigHelper::instance();
    // The order matters: startSetting comes last, so no dialog opens without a store or during a
    // paint, and the script then gets false.
    const bool accepted = store && !KelvoAnalystLua_WidgetObject::isPainting() && store->startSetting(key, kind);
    lua_pushboolean(L, accepted);
    return 1;
}

// The stored multi-commodity layout's commodities, as one array.
int moreMerpConfigs(lua_State* L)
{
    KelvoAnalystLua_MoreMerpConfig* store = KelvoAnalystLua_MoreMerpConfig::instance();
    if (!store) {
        // An empty table lets the script loop over the result without a nil check.
        lua_newtable(L);
        return 1;
    }
    // Returning 1 hands over the value on top of the stack, so pushMerps has to leave its array
    // there.
    store->pushMerps();
    return 1;
}

int saveMoreMerpConfigs(lua_State*)
{
    if (KelvoAnalystLua_MoreMerpConfig* store = KelvoAnalystLua_MoreMerpConfig::instance())
        store->saveFromWindow();
    return 0;
}

// Scripts find the functions under these exact strings, including spellings such as
// "__setoverridecusor"; changing one breaks the scripts that use it.
const luaL_Reg kFunctions[] = {
    {"__onemerp", oneMerp},
    {"__setcurrentpage", setCurrentPage},
    {"__showmerpclass", showMerpClass},
    {"__tradevisible", tradeVisible},
    {"__settradevisible", setTradeVisible},
    {"__istradeenable", isTradeEnabled},
    {"__isvisitor", isVisitor},
    {"__indofunc", inFunction},
    {"__selectmerp", selectMerp},
    {"__currentmerp", currentMerp},
    {"__choosemerp", chooseMerp},
    {"__msecs", milliseconds},
    {"__getmoremerpconfigs", moreMerpConfigs},
    {"__savemoremerpconfigs", saveMoreMerpConfigs},
    {"__indicantsetting", indicantSetting},
    {"__setoverridecusor", setOverrideCursor},
    {"__restoreoverridecusor", restoreOverrideCursor},
    {nullptr, nullptr},
};

} // namespace

const luaL_Reg* functions()
{
    return kFunctions;
}

} // namespace LuaControlFunctions
