/*
 * Serves script calls on one commodity: reading its fields and quote, requesting data, opening bar
 * iterators, changing the self-select list and sending trade commands. The commodity is resolved
 * from the table at argument 1 on each call, so a table that outlives its record finds nothing. In
 * that case most functions return no value at all, while name gives nil and average gives 0.
 * Iterators are the exception to resolving afresh: they keep pointers into the model, together
 * with the generation and handles by which LuaMarketTables later checks them.
 */
#include "LuaMerpFunctions.h"

#include "BarPeriods.h"
#include "ITradeInf.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_DispatcherUi.h"
#include "KelvoAnalyst_HKSHelper.h"
#include "KelvoAnalyst_HistoryLoader.h"
#include "KelvoAnalyst_HksMerge.h"
#include "KelvoAnalyst_ServerTimeSyncPrice.h"
#include "LuaIteratorFunctions.h"
#include "LuaMarketTables.h"
#include "LuaStack.h"
#include "MarketConversions.h"
#include "tMerpIterator.h"

namespace LuaMerpFunctions {

namespace {

// The trading day of a weekday without sessions: 07:00 to 21:00.
constexpr int kDefaultOpenMinute = 420;
// Session times are minutes after midnight: 7 * 60 = 420 and 21 * 60 = 1260.
constexpr int kDefaultCloseMinute = 1260;

// A non-null merp implies a non-null pool, since toMerp finds nothing without one, and a non-null
// market implies a merp. The market is looked up separately, so code that needs it must test it
// even when merp is set.
struct MerpRef
{
    const KelvoAnalyst_DataPool* pool;
    tMerp* merp;
    tMarket* market;
};

// The live commodity of the table at argument 1, with its market.
MerpRef merpOf(lua_State* L)
{
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    tMerp* merp = toMerp(L, 1);
    return {pool, merp, merp ? pool->marketOfHandle(merp->handle) : nullptr};
}

int name(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    // A missing commodity and an empty name both give nil, so a script cannot tell them apart by
    // this call.
    if (ref.merp && !ref.merp->name.isEmpty())
        LuaStack::pushGbk(L, ref.merp->name);
    else
        lua_pushnil(L);
    return 1;
}

int code(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    if (!ref.merp)
        return 0;
    LuaStack::pushGbk(L, ref.merp->code);
    return 1;
}

int market(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    if (!ref.merp)
        return 0;
    lua_pushinteger(L, ref.merp->marketId);
    return 1;
}

int type(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    // Testing the market alone is enough, because it is looked up only for a commodity that was
    // found.
    if (!ref.market)
        return 0;
    lua_pushinteger(L, ref.market->type);
    return 1;
}

int merpIndex(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    if (!ref.merp)
        return 0;
    lua_pushnumber(L, ref.merp->merpIndex);
    return 1;
}

int precision(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    if (!ref.merp)
        return 0;
    lua_pushnumber(L, ref.merp->precision);
    return 1;
}

int closePrice(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    // A commodity can exist without a quote, so the quote is tested before it is read.
    if (!ref.merp || !ref.merp->quote)
        return 0;
    lua_pushnumber(L, double(ref.merp->quote->floatWord(tMerpQuote::ClosePriceWord)));
    return 1;
}

int lastPrice(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    if (!ref.merp)
        return 0;
    lua_pushnumber(L, ref.merp->lastPrice());
    return 1;
}

int updateTime(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    if (!ref.merp || !ref.merp->quote)
        return 0;
    // Milliseconds, unlike the times that iterator and openCloseTime take, which are seconds.
    lua_pushnumber(L, double(ref.merp->quote->receiveTime.toMSecsSinceEpoch()));
    return 1;
}

int apv(lua_State* L)
{
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    // Passes the handle on without merpOf, as the pusher does its own lookup. The 2 matches the
    // amount and volume it pushes.
    return pool && LuaMarketTables::pushApv(L, *pool, LuaStack::handleOf(L, 1)) ? 2 : 0;
}

int average(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    double value = 0.0;
    if (ref.merp && ref.market && ref.merp->quote) {
        const tMerpQuote& quote = *ref.merp->quote;
        const qint32 volume = qint32(quote.words[tMerpQuote::VolumeWord]);
        // Average price is amount divided by volume, then scaled for the market: 5000 over 20 is
        // 250 before scaling. With zero volume the division is skipped and the result stays 0.
        if (volume != 0)
            value = scalePrice(double(quote.floatWord(tMerpQuote::AmountWord)) / volume, *ref.market, *ref.merp);
    }
    lua_pushnumber(L, value);
    return 1;
}

int hasAverageTimeSharing(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    if (!ref.market)
        return 0;
    lua_pushboolean(L, ref.market->type == 1);
    return 1;
}

int detail(lua_State* L)
{
    // A null commodity may be passed on, since pushDetail refuses it and pushes nothing.
    return LuaMarketTables::pushDetail(L, merpOf(L).merp) ? 1 : 0;
}

int info(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    return LuaMarketTables::pushMerpInfo(L, ref.market, ref.merp) ? 1 : 0;
}

int canTrade(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    if (!ref.market)
        return 0;
    // Needs a loaded plug-in, a tradable market and a user without the visitor flag.
    // F_TRADING_ENABLED is not part of this answer, though startTrade requires it too.
    lua_pushboolean(L,
                    KelvoAnalyst_DispatcherUi::currentTrade() && ref.market->tradable
                        && !KelvoAnalyst_ConfigHelper::flagSet(F_VISITOR));
    return 1;
}

int merpExpired(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    if (!ref.market)
        return 0;
    lua_pushboolean(L, LuaMarketTables::isExpired(*ref.pool, *ref.market));
    return 1;
}

int isSelfSelect(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    if (!ref.merp)
        return 0;
    lua_pushboolean(L, ref.pool->isSelfSelect(ref.merp->marketId, ref.merp->code));
    return 1;
}

int setSelfSelect(lua_State* L)
{
    // Lua truth applies: nil, false or a missing argument means false, while the number 0 counts
    // as true.
    const bool add = lua_toboolean(L, 2);
    const MerpRef ref = merpOf(L);
    if (!ref.merp)
        return 0;
    KelvoAnalyst_DataPool::instance()->setSelfSelect(ref.merp->marketId, ref.merp->code, add);
    // The list changes whether or not the trend window exists; an existing window is refreshed
    // after the change, so that it shows the new state.
    if (KelvoAnalystUi_TrendWindow* page = KelvoAnalystUi_TrendWindow::instance())
        page->refreshSelfSelect();
    return 0;
}

int dataState(lua_State* L)
{
    const int period = LuaStack::checkInt(L, 2);
    const MerpRef ref = merpOf(L);
    // An HK-stock item has one state for the whole commodity, so it answers before the period is
    // checked and for any period number.
    if (ref.merp && ref.merp->hksItem) {
        lua_pushinteger(L, ref.merp->hksItem->scriptState());
        return 1;
    }
    // The state list may be shorter than the number of periods, so both limits are tested before
    // the element is read.
    if (!ref.merp || period < 0 || period >= kBarPeriodCount || period >= ref.merp->dataStates.size())
        return 0;
    lua_pushinteger(L, ref.merp->dataStates.at(period));
    return 1;
}

int tryGetData(lua_State* L)
{
    const int period = LuaStack::checkInt(L, 2);
    const MerpRef ref = merpOf(L);
    if (!ref.merp)
        return 0;
    const KelvoAnalyst_DataManager* manager = KelvoAnalyst_DataManager::instance();
    // HK-stock items have their own loader. Other commodities use the history loader over the
    // chart link, which is null when there is no data manager.
    const bool sent = ref.merp->hksItem
        ? KelvoAnalyst_HKSHelper::tryGetData(*KelvoAnalyst_DataPool::instance(), ref.merp, period)
        : KelvoAnalyst_HistoryLoader::tryGetData(ref.merp, period, manager ? manager->chartLink() : nullptr);
    lua_pushinteger(L, sent ? 1 : 0);
    return 1;
}

// Tick requests exist for HK-stock items only; without one, no result.
int tryGetTicks(lua_State* L)
{
    const MerpRef ref = merpOf(L);
    if (!ref.merp || !ref.merp->hksItem)
        return 0;
    lua_pushinteger(L, KelvoAnalyst_HKSHelper::tryGetFBFJ(*KelvoAnalyst_DataPool::instance(), ref.merp));
    return 1;
}

int historyList(lua_State* L)
{
    const int count = LuaStack::checkInt(L, 2);
    const bool priceSteps = lua_toboolean(L, 3);
    const MerpRef ref = merpOf(L);
    if (!ref.merp)
        return 0;
    // A true third argument selects the price steps, otherwise the ticks are used. The return
    // value is the number of values pushed, which is 0 for an empty series.
    return LuaMarketTables::historyToLua(L, priceSteps ? ref.merp->priceSteps : ref.merp->ticks, count);
}

// The position of the bar whose start is `secs` in the history, by binary
// search over the bar starts; when none matches, the last bar probed, or -1
// when `exact` asks for a match.
int searchBar(const tMerp& merp, const QVector<QSharedPointer<tBar>>& bars, int period, qint64 secs, bool exact)
{
    const QDateTime t = QDateTime::fromSecsSinceEpoch(secs);
    int low = 0;
    int high = bars.size() - 1;
    int middle = 0;
    // The bars must be in ascending time order. Without a match, the last bar probed can lie on
    // either side of the time: with bars 0 to 4, a time between 1 and 2 probes 2, 0, 1 and gives
    // 1, while one between 2 and 3 probes 2, 3 and gives 3. A time before all bars ends at 0, one
    // after all at 4.
    while (low <= high) {
        middle = (low + high) / 2;
        // Bar starts are starts already: no trading-day shift.
        const int span = barSpanSecs(&merp, t, bars.at(middle)->time, period, false);
        if (span == 0)
            return middle;
        // A negative span means the wanted time is earlier than the probed bar, so the search goes
        // on in the lower half.
        if (span < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return exact ? -1 : middle;
}

int iterator(lua_State* L)
{
    const int period = LuaStack::checkInt(L, 2);
    // lua_type does not convert, so a numeric string is no time here and the iterator starts on
    // the last bar.
    const bool timed = lua_type(L, 3) == LUA_TNUMBER;
    const qint64 secs = timed ? LuaStack::clampedSecs(lua_tonumber(L, 3)) : 0;
    // Only a non-zero number asks for an exact match; the boolean true does not.
    const bool exact = lua_type(L, 4) == LUA_TNUMBER && lua_tonumber(L, 4) != 0;
    const MerpRef ref = merpOf(L);
    if (!ref.merp || !ref.market)
        return 0;
    const auto history = ref.merp->histories.constFind(period);
    // An empty history is refused here, so below there is at least one bar and `size() - 1` is a
    // valid position.
    if (history == ref.merp->histories.constEnd() || history->isEmpty())
        return 0;
    const int position = timed ? searchBar(*ref.merp, *history, period, secs, exact) : history->size() - 1;
    // Only an exact search without a match gives -1; the script then gets no iterator.
    if (position < 0)
        return 0;
    // Lua owns this memory and its collector frees it, while the series and commodity it points to
    // stay with the model. The generation and both handles are stored so that isIteratorLive can
    // tell whether those pointers still hold before they are used.
    auto* it = static_cast<tMerpIterator*>(lua_newuserdata(L, sizeof(tMerpIterator)));
    *it = tMerpIterator{ref.pool->generation(), &history.value(), position, ref.market->handle,
                        ref.merp->handle,       period,           ref.merp};
    luaL_setmetatable(L, LuaIteratorFunctions::kMetatable);
    return 1;
}

// The weekday (1 Monday to 7 Sunday) of the trading day that holds `secs`.
int tradingWeekday(const tMerp& merp, qint64 secs)
{
    // With the trading-day shift on, the weekday is that of the trading day's start, which need
    // not be the calendar weekday of `secs`.
    return barStartTime(&merp, QDateTime::fromSecsSinceEpoch(secs), BarPeriod::Day, true).date().dayOfWeek();
}

qint64 nowSecs(const KelvoAnalyst_DataPool& pool)
{
    return pool.priceClock()->currentTime().toSecsSinceEpoch();
}

int openCloseTime(lua_State* L)
{
    // An explicit nil asks for the current time, but leaving the argument out raises an error. A
    // given value must then be a number.
    luaL_checkany(L, 2);
    const bool now = lua_isnil(L, 2);
    const double given = now ? 0.0 : luaL_checknumber(L, 2);
    const MerpRef ref = merpOf(L);
    if (!ref.merp)
        return 0;
    // With an HK-stock item, now is the commodity's own current time.
    const qint64 secs = !now ? LuaStack::clampedSecs(given)
        : ref.merp->hksItem  ? KelvoAnalyst_HksMerge::merpCurrentTime(*ref.pool, ref.merp, false).toSecsSinceEpoch()
                             : nowSecs(*ref.pool);
    // Sessions are kept by weekday, 1 to 7. A weekday that is missing or has an empty list falls
    // back to the default opening and closing minutes.
    const auto sessions = ref.merp->sessions.constFind(tradingWeekday(*ref.merp, secs));
    if (sessions == ref.merp->sessions.constEnd() || sessions->isEmpty()) {
        LuaStack::pushIntTable2(L, kDefaultOpenMinute, kDefaultCloseMinute);
        return 1;
    }
    const QList<int>& minutes = *sessions;
    // The minutes are copied in stored order into one flat table, so a day with several sessions
    // gives more than two entries.
    lua_createtable(L, minutes.size(), 0);
    for (int i = 0; i < minutes.size(); ++i) {
        lua_pushinteger(L, minutes.at(i));
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// The commodity's trade-information list to the plug-in, when trading is
// enabled and a plug-in is loaded.
void startTrade(lua_State* L, int command)
{
    const MerpRef ref = merpOf(L);
    ITradeInf* plugin = KelvoAnalyst_DispatcherUi::currentTrade();
    // If any condition fails, no command is sent and the script is not told, since openTrade and
    // quickTrade return no values.
    if (!ref.merp || !plugin || !KelvoAnalyst_ConfigHelper::flagSet(F_TRADING_ENABLED))
        return;
    plugin->sendCommand(command, ref.pool->tradeInfo(ref.merp));
}

int openTrade(lua_State* L)
{
    startTrade(L, CmdOpenTrade);
    return 0;
}

int quickTrade(lua_State* L)
{
    // Takes the same path and checks as openTrade; only the command number differs.
    startTrade(L, CmdQuickTrade);
    return 0;
}

// The keys are the names under which Lua finds these functions, spelling and capitals included, so
// changing one breaks the scripts that call it.
const luaL_Reg kFunctions[] = {
    {"__name", name},
    {"__code", code},
    {"__market", market},
    {"__type", type},
    {"__merpindex", merpIndex},
    {"__precision", precision},
    {"__closeprice", closePrice},
    {"__lastprice", lastPrice},
    {"__updatetime", updateTime},
    {"__apv", apv},
    {"__avg", average},
    {"__hasavgfs", hasAverageTimeSharing},
    {"__detail", detail},
    {"__info", info},
    {"__cantrade", canTrade},
    {"__expired", merpExpired},
    {"__isselfselect", isSelfSelect},
    {"__setselfselect", setSelfSelect},
    {"__datastate", dataState},
    {"__trygetdata", tryGetData},
    {"__trygetfbfj", tryGetTicks},
    {"__histroylist", historyList},
    {"__iterator", iterator},
    {"__openclosetime", openCloseTime},
    {"__starttrade", openTrade},
    {"__Quicklystarttrade", quickTrade},
    {nullptr, nullptr},
};

} // namespace

const luaL_Reg* functions()
{
    return kFunctions;
}

tMerp* toMerp(lua_State* L, int index)
{
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    const int handle = LuaStack::handleOf(L, index);
    // Handle 0 stands for no handle and is refused before the pool is asked.
    return pool && handle != 0 ? pool->merpFromHandle(handle) : nullptr;
}

tMerp* checkMerp(lua_State* L, int arg)
{
    tMerp* merp = toMerp(L, arg);
    // The strict form of toMerp: kindError raises the Lua error, so callers go on only with a live
    // commodity.
    if (!merp)
        LuaStack::kindError(L, arg, kMetatable);
    return merp;
}

} // namespace LuaMerpFunctions
