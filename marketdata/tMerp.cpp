/*
 * Sets up a commodity with an all-zero quote and no history requested, registered for scripts from
 * construction to destruction.
 */
#include "tMerp.h"

#include "BarPeriods.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "LuaObjectRegistry.h"

// hksItem is decided once, here: without the flag it stays null, so its users must check it.
tMerp::tMerp(KelvoAnalyst_DataPool* pool)
    : handle(registerLuaObject(this))
    , quote(new tMerpQuote)
    , dataStates(kBarPeriodCount, HistoryNone)
    , pool(pool)
    , precision(0)
    , unit(0)
    , unitMultiplies(0)
    , priceSteps(tTickSeries::PriceChanges, this)
    , ticks(tTickSeries::EveryQuote, this)
    , hksItem(KelvoAnalyst_ConfigHelper::flagSet(F_USE_HKSTOCK_INTERFACE) ? new tHKSMerpItem : nullptr)
{
}

tMerp::~tMerp()
{
    unregisterLuaObject(this);
}

double tMerp::lastPrice() const
{
    return quote ? double(quote->floatWord(tMerpQuote::LastPriceWord)) : 0.0;
}
