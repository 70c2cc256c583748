/*
 * Writes prices as text at the decimals of their commodity and reads them back as numbers. The
 * overloads that take a code look its decimals up in merpMap and pass on to those that take a
 * count, so the rounding is done in one place.
 */
#include "TradePriceText.h"

#include "TradeData.h"

#include <cmath>

int priceDecimals(const QString& code)
{
    const auto merp = merpMap.constFind(code);
    if (merp == merpMap.constEnd())
        return 2;
    // A sent precision of 12 is held to 8, and -1 to 0.
    return qBound(0, merp->mpprecision, 8);
}

QString priceText(double price, int decimals)
{
    if (!std::isfinite(price))
        return QString();
    return QString::number(price, 'f', qBound(0, decimals, 8));
}

QString priceText(const QString& code, double price)
{
    return priceText(price, priceDecimals(code));
}

double shownPrice(double price, int decimals)
{
    if (!std::isfinite(price))
        return price;
    // At 2 decimals 6000.1099 becomes "6000.11" and comes back as 6000.11.
    return priceText(price, decimals).toDouble();
}

double shownPrice(const QString& code, double price)
{
    return shownPrice(price, priceDecimals(code));
}

QString noPriceFigure()
{
    return QStringLiteral("--");
}
