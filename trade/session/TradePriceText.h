#pragma once

#include <QString>

// Prices as the trade windows write them: whole, in fixed notation, at the
// decimals of their commodity (its mpprecision), so what a window shows or
// pre-fills is the price the centre sent and a press sends it back unchanged.

// The decimals of code's prices: its mpprecision held to 0 .. 8; 2 for a
// code the account may not trade.
int priceDecimals(const QString& code);
// price with decimals digits after the point ("" for NaN or infinity).
QString priceText(double price, int decimals);
// price at code's decimals.
QString priceText(const QString& code, double price);
// The price a window shows for price, read back from its text: what a press
// sends for it (a float quote widened to double is never sent as it is).
// NaN and infinities stay as they are.
double shownPrice(double price, int decimals);
double shownPrice(const QString& code, double price);
// What a window shows for a figure computed from a commodity's current
// price before its first quote brought one (现价, 市值, 浮动盈亏, the
// maxima, the risk).
QString noPriceFigure();
