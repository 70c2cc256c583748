#include "LuaIteratorFunctions.h"

#include "BarPeriods.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_QuoteApplier.h"
#include "LuaMarketTables.h"
#include "LuaStack.h"
#include "tMerp.h"
#include "tMerpIterator.h"

#include <QDateTime>

namespace LuaIteratorFunctions {

namespace {

// The iterator of argument 1 (raising for anything else) when it still
// walks a history of the current model; null otherwise.
tMerpIterator* liveIterator(lua_State* L)
{
    tMerpIterator* it = checkIterator(L, 1);
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    return pool && LuaMarketTables::isIteratorLive(*pool, it) ? it : nullptr;
}

// The live iterator of argument 1 when it stands on a bar of its history
// as the history is now.
tMerpIterator* iteratorOnBar(lua_State* L)
{
    tMerpIterator* it = liveIterator(L);
    return it && LuaMarketTables::isIteratorOnBar(*it) ? it : nullptr;
}

const tBar& barAt(const tMerpIterator& it, int position)
{
    return *it.series->at(position);
}

int next(lua_State* L)
{
    tMerpIterator* it = liveIterator(L);
    if (!it)
        return 0;
    // From before the first bar onto it; past the last bar it stays at the count.
    it->position = qMin(qMax(it->position, -1) + 1, it->series->size());
    if (!LuaMarketTables::isIteratorOnBar(*it))
        return 0;
    lua_pushvalue(L, 1);
    return 1;
}

int previous(lua_State* L)
{
    tMerpIterator* it = liveIterator(L);
    if (!it)
        return 0;
    // From past the last bar onto it; before the first bar it stays at -1.
    it->position = qMax(qMin(it->position, it->series->size()) - 1, -1);
    if (!LuaMarketTables::isIteratorOnBar(*it))
        return 0;
    lua_pushvalue(L, 1);
    return 1;
}

int count(lua_State* L)
{
    const tMerpIterator* it = liveIterator(L);
    if (!it)
        return 0;
    lua_pushinteger(L, it->series->size());
    return 1;
}

int position(lua_State* L)
{
    const tMerpIterator* it = liveIterator(L);
    if (!it)
        return 0;
    lua_pushinteger(L, it->position + 1);
    return 1;
}

int setPosition(lua_State* L)
{
    checkIterator(L, 1);
    const int wanted = LuaStack::checkInt(L, 2);
    tMerpIterator* it = liveIterator(L);
    if (it && wanted >= 1 && wanted <= it->series->size())
        it->position = wanted - 1;
    return 0;
}

int date(lua_State* L)
{
    const tMerpIterator* it = iteratorOnBar(L);
    if (!it)
        return 0;
    lua_pushnumber(L, double(barAt(*it, it->position).time.toSecsSinceEpoch()));
    return 1;
}

int closeData(lua_State* L)
{
    const tMerpIterator* it = iteratorOnBar(L);
    if (!it)
        return 0;
    lua_pushnumber(L, barAt(*it, it->position).close);
    return 1;
}

int direction(lua_State* L)
{
    const tMerpIterator* it = iteratorOnBar(L);
    if (!it || it->position == 0)
        return 0;
    lua_pushnumber(L, barAt(*it, it->position).close - barAt(*it, it->position - 1).close);
    return 1;
}

bool inOtherTradingDay(const tMerpIterator& it, const tBar& bar, const tBar& before)
{
    return barSpanSecs(it.merp, bar.time, before.time, BarPeriod::Day, true) != 0;
}

// The bar's own volume. Day, week and month bars store it, but for the
// day of the last quote in the week or month bar that leaves it to the
// quote: the quote carries that day's volume so far. The other periods
// store the volume accumulated over the trading day.
double barVolume(const tMerpIterator& it)
{
    const tBar& bar = barAt(it, it.position);
    if (it.period == BarPeriod::Day || it.period == BarPeriod::Week || it.period == BarPeriod::Month)
        return bar.volume + KelvoAnalyst_QuoteApplier::quotedDayVolume(*it.merp, it.period, bar);
    if (it.position == 0) {
        // After an empty reply the oldest bar held is the first of all.
        const bool exhausted
            = it.period < it.merp->dataStates.size() && it.merp->dataStates.at(it.period) == tMerp::HistoryExhausted;
        return exhausted ? bar.volume : 0.0;
    }
    const tBar& before = barAt(it, it.position - 1);
    if (inOtherTradingDay(it, bar, before))
        return bar.volume;
    return qMax(bar.volume - before.volume, 0.0);
}

int data(lua_State* L)
{
    const tMerpIterator* it = iteratorOnBar(L);
    if (!it)
        return 0;
    const tBar& bar = barAt(*it, it->position);
    const double values[] = {bar.amount(), bar.close, bar.high, bar.low, barVolume(*it)};
    const lua_Number start = lua_Number(bar.time.toSecsSinceEpoch());
    lua_createtable(L, 6, 0);
    int index = 0;
    for (double value : values) {
        lua_pushnumber(L, value);
        lua_rawseti(L, -2, ++index);
    }
    lua_pushnumber(L, start);
    lua_rawseti(L, -2, ++index);
    return 1;
}

int atEnd(lua_State* L)
{
    const tMerpIterator* it = liveIterator(L);
    if (!it)
        return 0;
    lua_pushinteger(L, it->position >= it->series->size() - 1 ? 1 : 0);
    return 1;
}

int valid(lua_State* L)
{
    const tMerpIterator* it = liveIterator(L);
    lua_pushboolean(L, it && LuaMarketTables::isIteratorOnBar(*it));
    return 1;
}

int merpInfo(lua_State* L)
{
    const tMerpIterator* it = checkIterator(L, 1);
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    return pool && LuaMarketTables::pushIteratorMerpInfo(L, *pool, *it) ? 1 : 0;
}

int merpDetail(lua_State* L)
{
    const tMerpIterator* it = liveIterator(L);
    return it && LuaMarketTables::pushDetail(L, it->merp) ? 1 : 0;
}

const luaL_Reg kFunctions[] = {
    {"__next", next},
    {"__previous", previous},
    {"__count", count},
    {"__pos", position},
    {"__setpos", setPosition},
    {"__date", date},
    {"__closedata", closeData},
    {"__dir", direction},
    {"__data", data},
    {"__atend", atEnd},
    {"__valid", valid},
    {"__merpinfo", merpInfo},
    {"__merpdetail", merpDetail},
    {nullptr, nullptr},
};

} // namespace

const luaL_Reg* functions()
{
    return kFunctions;
}

tMerpIterator* checkIterator(lua_State* L, int arg)
{
    auto* iterator = static_cast<tMerpIterator*>(luaL_testudata(L, arg, kMetatable));
    if (!iterator)
        luaL_argerror(L, arg, "getUuid error!!");
    return iterator;
}

} // namespace LuaIteratorFunctions
