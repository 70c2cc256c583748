#pragma once

#include <QDateTime>

class tMarket;
class tMerp;

// A raw value in the commodity's scale: multiplied or divided by the
// commodity's unit, or the market's when the commodity has none; a market
// unit of 0 leaves the value as it is.
double scalePrice(double value, const tMarket& market, const tMerp& merp);

// Seconds of the server clock, which runs 8 hours ahead of UTC, as a local
// date and time.
QDateTime serverSecsToDateTime(qint64 seconds);
