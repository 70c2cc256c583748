/*
 * Turns records of the market model into Lua values and decides whether a script's iterator may
 * still be used. Callers pass a commodity, a handle or an iterator; the last two are first
 * resolved against the pool, then share the same pushers. Failed lookups leave the Lua stack
 * untouched. Iterator checks go in order: isIteratorLive first, as it clears a dead series, then
 * isIteratorOnBar, which trusts the series pointer it finds.
 */
#include "LuaMarketTables.h"

#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_ServerTimeSyncLogin.h"
#include "LuaStack.h"
#include "tMarket.h"
#include "tMerp.h"
#include "tMerpIterator.h"

#include <cmath>

namespace {

double intWord(const tMerpQuote& quote, int word)
{
    // The word is taken as a signed 32-bit number, so 0xFFFFFFFF gives -1.
    return double(qint32(quote.words[word]));
}

double floatWord(const tMerpQuote& quote, int word)
{
    return double(quote.floatWord(word));
}

// The iterator's market and commodity while it is of the pool's current
// model; null otherwise.
const tMerp* iteratorMerp(const KelvoAnalyst_DataPool& pool, const tMerpIterator& iterator, const tMarket** market)
{
    // The generation is compared before the handles are used, so a handle from an earlier model is
    // never looked up in this one.
    const tMarket* owner
        = iterator.generation == pool.generation() ? pool.markets().value(iterator.marketHandle).data() : nullptr;
    const tMerp* merp = owner ? owner->merps.value(iterator.merpHandle).data() : nullptr;
    if (market)
        *market = owner;
    return merp;
}

} // namespace

namespace LuaMarketTables {

bool pushDetail(lua_State* L, const tMerp* merp)
{
    if (!merp || !merp->quote)
        return false;
    const tMerpQuote& quote = *merp->quote;
    // Two texts and 20 quote fields make 22 slots: prices from slot 3, then volume, amount, and
    // two slots for each of the six levels, ending at 22.
    lua_createtable(L, 22, 0);
    LuaStack::pushGbk(L, merp->code);
    lua_rawseti(L, -2, 1);
    LuaStack::pushGbk(L, merp->name);
    lua_rawseti(L, -2, 2);
    int index = 3;
    for (int word = tMerpQuote::LastPriceWord; word <= tMerpQuote::ClosePriceWord; ++word) {
        lua_pushnumber(L, floatWord(quote, word));
        lua_rawseti(L, -2, index++);
    }
    lua_pushnumber(L, intWord(quote, tMerpQuote::VolumeWord));
    lua_rawseti(L, -2, index++);
    lua_pushnumber(L, floatWord(quote, tMerpQuote::AmountWord));
    lua_rawseti(L, -2, index++);
    // The six levels' price and volume.
    for (int priceWord : tMerpQuote::kLevelPriceWords) {
        lua_pushnumber(L, floatWord(quote, priceWord));
        lua_rawseti(L, -2, index++);
        // A level's volume is stored in the word just before its price.
        lua_pushnumber(L, intWord(quote, priceWord - 1));
        lua_rawseti(L, -2, index++);
    }
    return true;
}

bool pushDetailByHandle(lua_State* L, const KelvoAnalyst_DataPool& pool, int handle)
{
    return pushDetail(L, pool.merpFromHandle(handle));
}

bool pushApv(lua_State* L, const KelvoAnalyst_DataPool& pool, int handle)
{
    const tMerp* merp = pool.merpFromHandle(handle);
    if (!merp || !merp->quote)
        return false;
    lua_pushnumber(L, floatWord(*merp->quote, tMerpQuote::AmountWord));
    lua_pushnumber(L, intWord(*merp->quote, tMerpQuote::VolumeWord));
    return true;
}

bool pushMerpInfo(lua_State* L, const tMarket* market, const tMerp* merp)
{
    if (!market || !merp)
        return false;
    LuaStack::pushStringTriple(L, market->name, merp->name, merp->code);
    return true;
}

bool pushInfoByHandle(lua_State* L, const KelvoAnalyst_DataPool& pool, int handle)
{
    const tMerp* merp = pool.merpFromHandle(handle);
    return merp && pushMerpInfo(L, pool.marketOfHandle(handle), merp);
}

bool pushIteratorMerpInfo(lua_State* L, const KelvoAnalyst_DataPool& pool, const tMerpIterator& iterator)
{
    const tMarket* market = nullptr;
    const tMerp* merp = iteratorMerp(pool, iterator, &market);
    return merp && pushMerpInfo(L, market, merp);
}

bool isExpired(const KelvoAnalyst_DataPool& pool, const tMarket& market)
{
    if (KelvoAnalyst_ConfigHelper::flagSet(F_NO_EXPIRE))
        return false;
    // The comparison is strict: a market expiring at exactly the current time has not expired yet.
    return market.expireTime.isValid() && market.expireTime < pool.loginClock()->currentTime();
}

bool isIteratorLive(const KelvoAnalyst_DataPool& pool, tMerpIterator* iterator)
{
    bool live = false;
    const tMerp* merp = iterator->series ? iteratorMerp(pool, *iterator, nullptr) : nullptr;
    if (merp) {
        const auto history = merp->histories.constFind(iterator->period);
        // Addresses are compared, not contents: a history stored anew elsewhere does not count,
        // even with equal bars.
        live = history != merp->histories.constEnd() && &history.value() == iterator->series;
    }
    // Once cleared, the series stays null, so later calls fail at the first test and the old
    // pointer is not followed again.
    if (!live)
        iterator->series = nullptr;
    return live;
}

bool isIteratorOnBar(const tMerpIterator& iterator)
{
    return iterator.series && iterator.position >= 0 && iterator.position < iterator.series->size();
}

int historyToLua(lua_State* L, const tTickSeries& series, int count)
{
    const QVector<QSharedPointer<tFBFJItem>>& points = series.items;
    if (points.isEmpty())
        return 0;
    const int size = points.size();
    // With 5 points, a count of 3 starts at index 2 and a count of 10 at 0. A negative count is
    // clamped to 0 and gives an empty table.
    const int first = size - qBound(0, count, size);
    lua_createtable(L, size - first, 0);
    for (int i = first; i < size; ++i) {
        const tFBFJItem& point = *points.at(i);
        double step = 0;
        // Point volumes are running totals, so the step is the difference from the point before:
        // 100 then 130 gives 30. A fall means the total began again, so 130 then 20 gives 20. The
        // point before is taken from the full series, even when it lies outside the rows returned;
        // only the very first point has step 0.
        if (i > 0) {
            step = point.volume - points.at(i - 1)->volume;
            if (step < 0)
                step = point.volume;
        }
        lua_createtable(L, 4, 0);
        lua_pushnumber(L, double(point.time.toMSecsSinceEpoch()));
        lua_rawseti(L, -2, 1);
        lua_pushnumber(L, point.price);
        lua_rawseti(L, -2, 2);
        lua_pushnumber(L, std::trunc(step));
        lua_rawseti(L, -2, 3);
        lua_pushnumber(L, point.change);
        lua_rawseti(L, -2, 4);
        // The row index is counted from `first`, so the Lua table starts at 1 whatever part of the
        // series is returned.
        lua_rawseti(L, -2, i - first + 1);
    }
    return 1;
}

} // namespace LuaMarketTables
