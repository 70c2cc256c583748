#include "KelvoAnalystLua_GraphWindow.h"

#include "KelvoAnalystLua_MoreMerpConfig.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_FocusMerpHelper.h"
#include "LuaStack.h"
#include "tMarket.h"
#include "tMerp.h"

namespace {

// Replaces the array on top of the stack with the first `count` commodities
// of the market in view (the focused commodity's, else the first market),
// in the order its quote table lists them.
void pushFirstOfMarketInView(lua_State* L, int count)
{
    lua_pop(L, 1);
    lua_newtable(L);
    const int list = lua_gettop(L);
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    const tMerp* merp = KelvoAnalyst_FocusMerpHelper::currentOrFirstMerp();
    const tMarket* market = pool && merp ? pool->marketOf(merp) : nullptr;
    if (!market)
        return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, market->handle);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "merps");
        lua_rawget(L, -2);
        for (int i = 1; lua_istable(L, -1) && i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            lua_rawseti(L, list, i);
        }
    }
    lua_settop(L, list);
}

} // namespace

KelvoAnalystLua_GraphWindow::KelvoAnalystLua_GraphWindow(QWidget* parent)
    : KelvoAnalystUi_LuaWidget("MainWindow.new", parent)
{
}

void KelvoAnalystLua_GraphWindow::setMoreMerpInfo(int n)
{
    m_chartMode = 1;
    KelvoAnalystLua_MoreMerpConfig* store = KelvoAnalystLua_MoreMerpConfig::instance();
    if (!store || !pushMethod("setMoreMerpInfo"))
        return;
    // The layout follows the count as it stands before the list is pushed.
    const int count = store->count();
    const int layout = count == 9 || count == 16 ? count : 4;
    lua_State* L = lua();
    lua_pushinteger(L, n);
    lua_pushinteger(L, layout);
    store->pushMerps();
    // Nothing recorded yet, or nothing the model still knows: the page starts
    // with the market in view rather than empty charts.
    if (lua_rawlen(L, -1) == 0)
        pushFirstOfMarketInView(L, layout);
    callMethod(3, 0);
}

void KelvoAnalystLua_GraphWindow::changeKlineOrFenshi()
{
    if (pushMethod("changeKlineOrFenshi"))
        callMethod(0, 0);
}

void KelvoAnalystLua_GraphWindow::setMorePeriodInfo(const QVariantList& list)
{
    m_chartMode = 2;
    if (!pushMethod("setMorePeriodInfo"))
        return;
    if (list.size() < 2) {
        callMethod(0, 0);
        return;
    }
    lua_State* L = lua();
    lua_pushinteger(L, list.at(0).toInt());
    LuaStack::pushGbk(L, list.at(1).toString());
    if (list.size() < 3) {
        callMethod(2, 0);
        return;
    }
    lua_pushinteger(L, list.at(2).toInt());
    callMethod(3, 0);
}

void KelvoAnalystLua_GraphWindow::setOneGraphInfo(int period, const QVariantList& list)
{
    m_chartMode = 0;
    if (!pushMethod("setOneGraphInfo"))
        return;
    lua_State* L = lua();
    lua_pushinteger(L, period);
    if (list.size() >= 2) {
        lua_pushinteger(L, list.at(0).toInt());
        LuaStack::pushGbk(L, list.at(1).toString());
        callMethod(3, 0);
        return;
    }
    const tMerp* merp = KelvoAnalyst_FocusMerpHelper::currentOrFirstMerp();
    if (!merp) {
        callMethod(1, 0);
        return;
    }
    lua_pushinteger(L, merp->marketId);
    LuaStack::pushGbk(L, merp->code);
    callMethod(3, 0);
}
