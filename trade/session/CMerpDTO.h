#pragma once

#include <QString>

// One merchandise the logged-in account may trade, as the login reply lists
// it ("merlist"); kept in merpMap by mpcode. Each field is read from the
// reply key of its own name.
struct CMerpDTO
{
    qint32 mpid = 0;
    QString mpcode = QStringLiteral(""); // the key everywhere
    QString mpname = QStringLiteral("");
    qint32 mpamount = 0; // units per lot, the multiplier of every amount
    double mpstrp = 0;
    double mpycp = 0;
    qint32 mpmart = 0; // market id, CMartDTO::mtid
    qint32 mpstopcount = 0;
    qint32 mpprecision = 0; // decimals of prices
    qint32 mpulcale = 0;
    double mpupdecLine = 0;
    double mppicstep = 0; // price step
    // Margin and fee modes: 0 fixed per lot, 100 per hundred of the deal
    // value, 1000 per thousand of it; any other mode costs nothing.
    qint32 ucglmcale = 0;
    double ucglmargin = 0;
    qint32 ucgldccalebuy = 0;
    double ucgldealcostbuy = 0;
    qint32 ucgldccalesell = 0;
    double ucgldealcostsell = 0;
    double mpdiff = 0;
    double mpxchange = 0;  // exchange factor of margins and fees
    double span = 0;       // least distance of a stop-loss price from the current price
    qint32 mpmaxpos = 0;   // most held plus pending; 0 is no limit
    qint32 mpmaxorder = 0; // most in one order; 0 is no limit
};
