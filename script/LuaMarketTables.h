#pragma once

#include <lua.hpp>

class KelvoAnalyst_DataPool;
class tMarket;
class tMerp;
struct tTickSeries;
struct tMerpIterator;

// What the script functions of commodity and market tables read from the
// market model, pushed on the Lua stack. Each pusher pushes one value and
// returns true, or pushes nothing and returns false for what is not found.
// Handles name live records of the pool only (KelvoAnalyst_DataPool's
// handle lookups).
namespace LuaMarketTables {

// [1] code, [2] name, then the 20 quote fields.
bool pushDetail(lua_State* L, const tMerp* merp);
bool pushDetailByHandle(lua_State* L, const KelvoAnalyst_DataPool& pool, int handle);
// Pushes two values: amount, then volume.
bool pushApv(lua_State* L, const KelvoAnalyst_DataPool& pool, int handle);
// {market name, commodity name, code}.
bool pushMerpInfo(lua_State* L, const tMarket* market, const tMerp* merp);
bool pushInfoByHandle(lua_State* L, const KelvoAnalyst_DataPool& pool, int handle);
// Of the iterator's market and commodity, when both are of the pool's
// current model.
bool pushIteratorMerpInfo(lua_State* L, const KelvoAnalyst_DataPool& pool, const tMerpIterator& iterator);

// Whether the market's expiry lies before the login clock's time; never
// with F_NO_EXPIRE, nor for a market without an expiry.
bool isExpired(const KelvoAnalyst_DataPool& pool, const tMarket& market);

// Whether the iterator is of the pool's current model and its market,
// commodity and the very history vector it walks still exist; when not, its
// series is cleared. The position is not looked at: it may stand before the
// first bar or after the last.
bool isIteratorLive(const KelvoAnalyst_DataPool& pool, tMerpIterator* iterator);
// Whether a live iterator's position is on a bar of its history as the
// history stands now (it may have been shortened or merged since).
bool isIteratorOnBar(const tMerpIterator& iterator);

// Rows {time in ms, price, volume step, change} of the newest `count`
// points, oldest first; returns the number of values pushed (0 for an empty
// series).
int historyToLua(lua_State* L, const tTickSeries& series, int count);

} // namespace LuaMarketTables
