/*
 * Ties the market's entry in the script object registry to its lifetime.
 */
#include "tMarket.h"

#include "LuaObjectRegistry.h"

tMarket::tMarket()
    : handle(registerLuaObject(this))
    , type(0)
    , id(0)
    , tradable(0)
    , unit(0)
    , unitMultiplies(0)
{
}

tMarket::~tMarket()
{
    unregisterLuaObject(this);
}
