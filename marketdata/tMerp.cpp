#include "tMerp.h"

#include "LuaObjectRegistry.h"

tMerp::tMerp(KelvoAnalyst_DataPool* pool)
    : handle(registerLuaObject(this))
    , quote(new tMerpQuote)
    , dataStates(10, 0)
    , pool(pool)
    , precision(0)
    , unit(0)
    , unitMultiplies(0)
    , priceSteps(tTickSeries::PriceChanges, this)
    , ticks(tTickSeries::EveryQuote, this)
{
}

tMerp::~tMerp()
{
    unregisterLuaObject(this);
}

double tMerp::lastPrice() const
{
    return quote ? double(quote->floatWord(0)) : 0.0;
}
