#pragma once

#include "TradeData.h"
#include "TradeSettings.h"

// Trade data for the calculations: markets, merchandise and quotes, set up
// afresh by each fixture and cleared when it goes. Market 1 is summed
// (mttype 0), market 2 is not (mttype 1); market 9 is unknown.
class TradeDataFixture
{
public:
    TradeDataFixture()
    {
        clear();
        martMap.insert(1, mart(1, 0));
        martMap.insert(2, mart(2, 1));

        struct Row
        {
            const char* code;
            int market, amount;
            double xchange;
            int marginMode;
            double margin;
            int buyMode;
            double buyRate;
            int sellMode;
            double sellRate;
            int maxpos, maxorder;
            float markPrice; // negative: no quote; 0: a quote without its price
        };
        // Modes and rates of margin and fees; CU costs 100 a lot to buy and
        // 110 to sell at its quote.
        // clang-format off
        const Row rows[] = {
            // code  market amount xchange  margin     buy fee    sell fee   maxpos maxorder quote
            {"AG",   1,     10,    1,       100, 10,   100, 0.5,  0, 2,      0,     0,       310},
            {"CU",   1,     1,     2,       0, 45,     0, 10,     1000, 20,  0,     0,       500},
            {"SN",   1,     5,     1,       1000, 20,  0, 0,      0, 0,      0,     0,       -1},
            {"XT",   1,     1,     1,       7, 50,     0, 5,      0, 5,      0,     0,       100},
            {"NI",   2,     10,    1,       0, 50,     0, 0,      0, 1,      20,    0,       100},
            {"ZN",   9,     1,     1,       0, 50,     0, 0,      0, 0,      0,     0,       100},
            {"AU",   1,     1,     1,       0, 1,      0, 0,      0, 0,      20,    10,      1},
            {"PT",   1,     1,     1,       0, 0,      0, 0,      0, 0,      0,     10,      -1},
            {"FREE", 1,     0,     0,       0, 0,      0, 0,      0, 0,      0,     0,       100},
            {"ZERO", 1,     1,     1,       0, 10,     0, 0,      0, 0,      0,     0,       0},
        };
        // clang-format on
        for (const Row& row : rows) {
            CMerpDTO merp;
            merp.mpcode = QString::fromLatin1(row.code);
            merp.mpmart = row.market;
            merp.mpamount = row.amount;
            merp.mpxchange = row.xchange;
            merp.ucglmcale = row.marginMode;
            merp.ucglmargin = row.margin;
            merp.ucgldccalebuy = row.buyMode;
            merp.ucgldealcostbuy = row.buyRate;
            merp.ucgldccalesell = row.sellMode;
            merp.ucgldealcostsell = row.sellRate;
            merp.mpmaxpos = row.maxpos;
            merp.mpmaxorder = row.maxorder;
            merpMap.insert(merp.mpcode, merp);
            if (row.markPrice < 0)
                continue;
            QSharedPointer<tPriceDataT> quote(new tPriceDataT);
            quote->flag = 1;
            quote->code = merp.mpcode;
            quote->markPrice = row.markPrice;
            priceMap.insert(merp.mpcode, quote);
        }
    }
    ~TradeDataFixture() { clear(); }

    static CPositionsDTO position(const QString& code, bool isBuy, int number, double price = 0)
    {
        CPositionsDTO p;
        p.mmcode = code;
        p.Isbuy = isBuy;
        p.number = number;
        p.price = price;
        return p;
    }

    static COrderDTO order(const QString& code, int isBuy, int number, double price = 0, int adverse = 0,
                           int modetype = 0)
    {
        COrderDTO o;
        o.mmcode = code;
        o.isbuy = isBuy;
        o.number = number;
        o.price = price;
        o.adverse = adverse;
        o.modetype = modetype;
        return o;
    }

private:
    static void clear()
    {
        merpMap.clear();
        martMap.clear();
        priceMap.clear();
        positionList.clear();
        orderList.clear();
        availableFunds = 0;
        heldTotal = 0;
        CompanyName.clear();
    }

    static CMartDTO mart(int id, int type)
    {
        CMartDTO m;
        m.mtid = id;
        m.mttype = type;
        return m;
    }
};
