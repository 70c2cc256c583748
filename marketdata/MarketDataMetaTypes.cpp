#include "MarketDataMetaTypes.h"

void registerMarketDataMetaTypes()
{
    // A function-local static runs once, whichever thread comes first.
    static const bool registered = [] {
        qRegisterMetaType<QSharedPointer<QByteArray>>("QSharedPointer<QByteArray>");
        qRegisterMetaType<QSharedPointer<tGraphData>>("QSharedPointer<tGraphData>");
        qRegisterMetaType<QSharedPointer<tFBFJData>>("QSharedPointer<tFBFJData>");
        return true;
    }();
    Q_UNUSED(registered);
}
