#include "TradeCalculations.h"

#include "TradeData.h"
#include "TradeSettings.h"

#include <cmath>
#include <limits>

namespace {

// Modes 100 and 1000 charge rate per hundred or thousand of the deal value;
// a and b are the lots and the price in the order each formula multiplies
// them. Mode 0 is per lot and priced by the caller; other modes cost nothing.
double shareOfValue(int mode, double xchange, double rate, double a, double b, int amount)
{
    if (mode == 100)
        return xchange * rate * a * b * amount / 100.0;
    if (mode == 1000)
        return xchange * rate * a * b * amount / 1000.0;
    return 0;
}

bool isValueMode(int mode)
{
    return mode == 0 || mode == 100 || mode == 1000;
}

double margin(const CMerpDTO& merp, double price, double number)
{
    if (merp.ucglmcale == 0)
        return merp.mpxchange * merp.ucglmargin * number;
    return shareOfValue(merp.ucglmcale, merp.mpxchange, merp.ucglmargin, price, number, merp.mpamount);
}

// The merchandise of code when it belongs to a market whose mttype is 0.
const CMerpDTO* inSummedMarket(const QString& code)
{
    const auto merp = merpMap.constFind(code);
    if (merp == merpMap.constEnd())
        return nullptr;
    const auto mart = martMap.constFind(merp->mpmart);
    if (mart == martMap.constEnd() || mart->mttype != 0)
        return nullptr;
    return &*merp;
}

int maxLots(const QString& code, bool isBuy)
{
    const auto merp = merpMap.constFind(code);
    if (merp == merpMap.constEnd() || !hasCurrentPrice(code))
        return 0;
    const double price = priceMap.value(code)->markPrice;
    const int feeMode = isBuy ? merp->ucgldccalebuy : merp->ucgldccalesell;
    const double feeRate = isBuy ? merp->ucgldealcostbuy : merp->ucgldealcostsell;
    const double fee
        = feeMode == 0 ? feeRate : shareOfValue(feeMode, merp->mpxchange, feeRate, 1, price, merp->mpamount);
    const double perLot = margin(*merp, price, 1) + fee;
    // Checked before converting: a zero or NaN cost, infinities and counts
    // beyond int have no sensible lot count.
    if (!(availableFunds > 0) || !(perLot > 0))
        return 0;
    const double lots = std::trunc(availableFunds / perLot);
    if (!std::isfinite(lots) || lots > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(lots);
}

} // namespace

double calcDealCost(double n, double p, int amount, int isBuy, const CMerpDTO& merp)
{
    if (isBuy != 0 && isBuy != 1)
        return 0;
    const int mode = isBuy == 1 ? merp.ucgldccalebuy : merp.ucgldccalesell;
    const double rate = isBuy == 1 ? merp.ucgldealcostbuy : merp.ucgldealcostsell;
    if (mode == 0)
        return n * rate;
    return shareOfValue(mode, merp.mpxchange, rate, n, p, amount);
}

double calcPositionMargin(double& total, const double& extraA, const double& extraB)
{
    for (const CPositionsDTO& position : qAsConst(positionList)) {
        if (const CMerpDTO* merp = inSummedMarket(position.mmcode))
            total += margin(*merp, position.price, position.number);
    }
    return total + extraA + extraB;
}

double calcOrderMargin(double& total, const double& extraA, const double& extraB)
{
    for (const COrderDTO& order : qAsConst(orderList)) {
        if (order.adverse != 0 || order.modetype != 0)
            continue;
        const auto merp = merpMap.constFind(order.mmcode);
        if (merp == merpMap.constEnd() || !isValueMode(merp->ucglmcale))
            continue;
        total += margin(*merp, order.price, order.number);
        total += calcDealCost(order.number, order.price, merp->mpamount, order.isbuy, *merp);
    }
    return total + extraA + extraB;
}

double calcFloatingProfit(double& total, const double& extraA, const double& extraB)
{
    for (const CPositionsDTO& position : qAsConst(positionList)) {
        // A mark price of 0 is no price: the position would lose its whole
        // value (floatingProfitComplete() tells such a sum is partial).
        if (!hasCurrentPrice(position.mmcode))
            continue;
        const CMerpDTO* merp = inSummedMarket(position.mmcode);
        if (!merp)
            continue;
        const double mark = priceMap.value(position.mmcode)->markPrice;
        const double gain = position.Isbuy ? mark - position.price : position.price - mark;
        total += gain * position.number * merp->mpamount;
    }
    return total + extraA + extraB;
}

bool hasCurrentPrice(const QString& code)
{
    const auto quote = priceMap.constFind(code);
    return quote != priceMap.constEnd() && !quote->isNull() && (*quote)->markPrice > 0;
}

bool floatingProfitComplete()
{
    for (const CPositionsDTO& position : qAsConst(positionList)) {
        if (inSummedMarket(position.mmcode) && !hasCurrentPrice(position.mmcode))
            return false;
    }
    return true;
}

bool availableFundsKnown()
{
    return std::isfinite(availableFunds);
}

bool maxLotsKnown(const QString& code)
{
    return hasCurrentPrice(code) && availableFundsKnown();
}

int maxBuyLots(const QString& code)
{
    return maxLots(code, true);
}

int maxSellLots(const QString& code)
{
    return maxLots(code, false);
}

int checkOrderQuantity(const QString& code, double quantity, bool isBuy)
{
    const auto merp = merpMap.constFind(code);
    if (merp == merpMap.constEnd())
        return 0;
    if (merp->mpmaxorder != 0 && quantity > merp->mpmaxorder)
        return 1;
    if (merp->mpmaxpos == 0)
        return 0;
    const bool bothDirections = CompanyName == QLatin1String("qz") || CompanyName == QLatin1String("wd");
    qint64 committed = 0;
    for (const CPositionsDTO& position : qAsConst(positionList)) {
        if (position.mmcode == code && (bothDirections || position.Isbuy == isBuy))
            committed += position.number;
    }
    for (const COrderDTO& order : qAsConst(orderList)) {
        if (order.mmcode == code && (bothDirections || order.isbuy == (isBuy ? 1 : 0)))
            committed += order.number;
    }
    return static_cast<double>(committed) + quantity > merp->mpmaxpos ? 2 : 0;
}
