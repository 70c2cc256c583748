/*
 * Works out fees, margins, floating profit, affordable lots and order limits from the shared trade
 * data. Each sum walks positionList or orderList and asks a CodeFacts made for that pass what it
 * needs of a code, then prices the entry through margin(), calcDealCost() or the mark price. The
 * lot maxima divide availableFunds by the cost of one lot, so they follow whatever was last stored
 * there. Price-dependent results go through hasCurrentPrice(), which decides alone whether a quote
 * counts.
 */
#include "TradeCalculations.h"

#include "TradeData.h"
#include "TradeSettings.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace {

// Modes 100 and 1000 charge rate per hundred or thousand of the deal value;
// a and b are the lots and the price in the order each formula multiplies
// them. Mode 0 is per lot and priced by the caller; other modes cost nothing.
double shareOfValue(int mode, double xchange, double rate, double a, double b, int amount)
{
    // With xchange 1, rate 5, 2 lots at 300 and amount 10 this gives 1 * 5 * 2 * 300 * 10 / 100 =
    // 300; mode 1000 would give 30.
    if (mode == 100)
        return xchange * rate * a * b * amount / 100.0;
    if (mode == 1000)
        return xchange * rate * a * b * amount / 1000.0;
    return 0;
}

// calcOrderMargin() leaves an order out altogether, fee included, when its margin mode is none of
// these.
bool isValueMode(int mode)
{
    return mode == 0 || mode == 100 || mode == 1000;
}

double margin(const CMerpDTO& merp, double price, double number)
{
    // A margin per lot: the price plays no part, so 3 lots at ucglmargin 500 and mpxchange 1
    // freeze 1500 at any price.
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
    // Points into merpMap itself, so it holds only until that map is changed; callers keep it no
    // longer than one pass.
    return &*merp;
}

// What a pass over the positions or orders needs of a code, looked up once
// a pass: the lists name few codes many times over.
class CodeFacts
{
public:
    struct Facts
    {
        const CMerpDTO* merp = nullptr;
        // merp, when its market's mttype is 0.
        const CMerpDTO* summed = nullptr;
        bool priced = false;
        double mark = 0;
    };

    // A code without merchandise or price is stored too, with null pointers, so it is not looked
    // up again. Use the reference before asking for the next code, as that may insert into the
    // hash.
    const Facts& of(const QString& code)
    {
        auto found = m_facts.constFind(code);
        if (found == m_facts.constEnd())
            found = m_facts.insert(code, lookUp(code));
        return *found;
    }

private:
    static Facts lookUp(const QString& code)
    {
        Facts facts;
        const auto merp = merpMap.constFind(code);
        facts.merp = merp == merpMap.constEnd() ? nullptr : &*merp;
        facts.summed = inSummedMarket(code);
        // Decided before the mark is read: it rules out a missing or null quote, so the pointer
        // below can be followed. Without a price mark stays 0 and must not be used.
        facts.priced = hasCurrentPrice(code);
        if (facts.priced)
            facts.mark = priceMap.value(code)->markPrice;
        return facts;
    }

    QHash<QString, Facts> m_facts;
};

// Margin and fee both grow in proportion to the lots, so the funds divided by the cost of one lot
// give the count: funds 10000, margin 900 and fee 30 make 10000 / 930 = 10.75, hence 10 lots.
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
    // Part lots are dropped. NaN funds never get here, because the negated comparisons above are
    // true for NaN.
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
    // A fee per lot, whatever the price: 3 lots at rate 20 cost 60.
    if (mode == 0)
        return n * rate;
    return shareOfValue(mode, merp.mpxchange, rate, n, p, amount);
}

// Uses the price each position was recorded at, not the mark price, so the sum does not move with
// the quotes. total is added to, not reset, and the extras go into the returned value only.
double calcPositionMargin(double& total, const double& extraA, const double& extraB)
{
    CodeFacts codes;
    for (const CPositionsDTO& position : qAsConst(positionList)) {
        if (const CMerpDTO* merp = codes.of(position.mmcode).summed)
            total += margin(*merp, position.price, position.number);
    }
    return total + extraA + extraB;
}

double calcOrderMargin(double& total, const double& extraA, const double& extraB)
{
    CodeFacts codes;
    for (const COrderDTO& order : qAsConst(orderList)) {
        if (order.adverse != 0 || order.modetype != 0)
            continue;
        // Takes merp rather than summed: orders count in markets of every mttype, unlike
        // positions.
        const CMerpDTO* merp = codes.of(order.mmcode).merp;
        if (!merp || !isValueMode(merp->ucglmcale))
            continue;
        total += margin(*merp, order.price, order.number);
        total += calcDealCost(order.number, order.price, merp->mpamount, order.isbuy, *merp);
    }
    return total + extraA + extraB;
}

double calcFloatingProfit(double& total, const double& extraA, const double& extraB)
{
    CodeFacts codes;
    for (const CPositionsDTO& position : qAsConst(positionList)) {
        // A mark price of 0 is no price: the position would lose its whole
        // value (floatingProfitComplete() tells such a sum is partial).
        const CodeFacts::Facts& facts = codes.of(position.mmcode);
        if (!facts.priced || !facts.summed)
            continue;
        const double mark = facts.mark;
        // A buy gains when the mark rises, a sell when it falls: 2 lots bought at 100 with the
        // mark at 103 and mpamount 10 gain 3 * 2 * 10 = 60, and the same lots sold lose 60.
        const double gain = position.Isbuy ? mark - position.price : position.price - mark;
        total += gain * position.number * facts.summed->mpamount;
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
    CodeFacts codes;
    for (const CPositionsDTO& position : qAsConst(positionList)) {
        const CodeFacts::Facts& facts = codes.of(position.mmcode);
        // Skips the positions calcFloatingProfit() would not sum even with a price; without
        // positions the answer is true.
        if (facts.summed && !facts.priced)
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
    // Merchandise is not looked at, so for a code missing from merpMap this can be true while the
    // maxima are 0.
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

// A limit of 0 means no limit, and a code without merchandise has none. The size of the order is
// tested first, so 1 is returned when both limits are exceeded.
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
    // Reaching the limit exactly is allowed: with mpmaxpos 50, 30 held and 15 pending, an order of
    // 5 passes and one of 6 returns 2.
    return static_cast<double>(committed) + quantity > merp->mpmaxpos ? 2 : 0;
}
