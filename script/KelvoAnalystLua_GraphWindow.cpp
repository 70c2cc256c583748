#include "KelvoAnalystLua_GraphWindow.h"

#include "KelvoAnalystLua_MoreMerpConfig.h"
#include "KelvoAnalyst_FocusMerpHelper.h"
#include "LuaStack.h"
#include "tMerp.h"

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
