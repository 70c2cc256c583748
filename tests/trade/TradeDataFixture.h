#pragma once

#include "TradeData.h"
#include "TradeSettings.h"

// Trade data for the calculations: markets, merchandise and quotes, set up
// afresh by each fixture and cleared when it goes.
//
// Market 1 is summed (mttype 0), market 2 is not (mttype 1); market 9 is
// unknown. Merchandise, with its quote's markPrice:
//   AG  market 1, amount 10, xchange 1, margin 100 at 10, buy fee 100 at 0.5,
//       sell fee 0 at 2, quote 310
//   CU  market 1, amount 1, xchange 2, margin 0 at 45, buy fee 0 at 10,
//       sell fee 1000 at 20, quote 500 (per lot: buy 100, sell 110)
//   SN  market 1, amount 5, xchange 1, margin 1000 at 20, no quote
//   XT  market 1, margin mode 7, buy and sell fee 0 at 5, quote 100
//   NI  market 2, amount 10, xchange 1, margin 0 at 50, sell fee 0 at 1,
//       mpmaxpos 20, quote 100
//   ZN  market 9, amount 1, xchange 1, margin 0 at 50, quote 100
//   AU  market 1, mpmaxorder 10, mpmaxpos 20, amount 1, margin 0 at 1, quote 1
//   PT  market 1, mpmaxorder 10, mpmaxpos 0
//   FREE market 1, everything 0, quote 100
class TradeDataFixture
{
public:
    TradeDataFixture()
    {
        clear();
        martMap.insert(1, mart(1, 0));
        martMap.insert(2, mart(2, 1));

        CMerpDTO ag = merp("AG", 1, 10, 1);
        ag.ucglmcale = 100;
        ag.ucglmargin = 10;
        ag.ucgldccalebuy = 100;
        ag.ucgldealcostbuy = 0.5;
        ag.ucgldccalesell = 0;
        ag.ucgldealcostsell = 2;
        add(ag, 310);

        CMerpDTO cu = merp("CU", 1, 1, 2);
        cu.ucglmargin = 45;
        cu.ucgldealcostbuy = 10;
        cu.ucgldccalesell = 1000;
        cu.ucgldealcostsell = 20;
        add(cu, 500);

        CMerpDTO sn = merp("SN", 1, 5, 1);
        sn.ucglmcale = 1000;
        sn.ucglmargin = 20;
        merpMap.insert(sn.mpcode, sn);

        CMerpDTO xt = merp("XT", 1, 1, 1);
        xt.ucglmcale = 7;
        xt.ucglmargin = 50;
        xt.ucgldealcostbuy = 5;
        xt.ucgldealcostsell = 5;
        add(xt, 100);

        CMerpDTO ni = merp("NI", 2, 10, 1);
        ni.ucglmargin = 50;
        ni.ucgldealcostsell = 1;
        ni.mpmaxpos = 20;
        add(ni, 100);

        CMerpDTO zn = merp("ZN", 9, 1, 1);
        zn.ucglmargin = 50;
        add(zn, 100);

        CMerpDTO au = merp("AU", 1, 1, 1);
        au.ucglmargin = 1;
        au.mpmaxorder = 10;
        au.mpmaxpos = 20;
        add(au, 1);

        CMerpDTO pt = merp("PT", 1, 1, 1);
        pt.mpmaxorder = 10;
        merpMap.insert(pt.mpcode, pt);

        CMerpDTO free = merp("FREE", 1, 0, 0);
        add(free, 100);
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

    static CMerpDTO merp(const char* code, int market, int amount, double xchange)
    {
        CMerpDTO m;
        m.mpcode = QString::fromLatin1(code);
        m.mpmart = market;
        m.mpamount = amount;
        m.mpxchange = xchange;
        return m;
    }

    static void add(const CMerpDTO& merp, float markPrice)
    {
        merpMap.insert(merp.mpcode, merp);
        QSharedPointer<tPriceDataT> quote(new tPriceDataT);
        quote->flag = 1;
        quote->code = merp.mpcode;
        quote->markPrice = markPrice;
        priceMap.insert(merp.mpcode, quote);
    }
};
