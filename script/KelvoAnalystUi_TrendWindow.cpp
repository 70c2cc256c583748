/*
 * Forwards page requests to the script's table and converts page numbers between the two sides. A
 * call does nothing when its method can't be pushed; arguments go on the stack after the method.
 */
#include "KelvoAnalystUi_TrendWindow.h"

#include <climits>
#include <cmath>

KelvoAnalystUi_TrendWindow::KelvoAnalystUi_TrendWindow(QWidget* parent)
    : KelvoAnalystUi_LuaWidget("TrendWindow.new", parent)
{
}

void KelvoAnalystUi_TrendWindow::refreshSelfSelect()
{
    if (pushMethod("refreshSelfSelect"))
        callMethod(0, 0);
}

void KelvoAnalystUi_TrendWindow::setMarketsInfo()
{
    if (pushMethod("setMarketsInfo"))
        callMethod(0, 0);
}

int KelvoAnalystUi_TrendWindow::currentPage()
{
    if (!pushMethod("currentPage") || !callMethod(0, 1))
        return -1;
    lua_State* L = lua();
    // Only a whole number in int range counts; anything else is a failed call.
    const bool isNumber = lua_type(L, -1) == LUA_TNUMBER;
    const lua_Number number = isNumber ? lua_tonumber(L, -1) : 0.0;
    lua_pop(L, 1);
    const bool whole
        = isNumber && number == std::floor(number) && number > lua_Number(INT_MIN) && number <= lua_Number(INT_MAX);
    // A script result of 3 gives 2, while 2.5 or the string "3" gives -1. INT_MIN was ruled out
    // above because subtracting 1 would overflow.
    return whole ? int(number) - 1 : -1;
}

void KelvoAnalystUi_TrendWindow::setCurrentPage(int page)
{
    if (!pushMethod("setCurrentPage"))
        return;
    // Widened before adding, so INT_MAX does not overflow int.
    lua_pushinteger(lua(), page >= 0 ? lua_Integer(page) + 1 : page);
    callMethod(1, 0);
}
