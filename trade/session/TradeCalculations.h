#pragma once

#include "CMerpDTO.h"

#include <QString>

// What orders and positions cost, what the account has frozen and would gain,
// and how much it may still order, computed from the trade data (TradeData.h)
// and CompanyName. They only read that data.

// The fee of n lots at price p: isBuy 1 takes the buy fee, 0 the sell fee,
// any other value costs nothing. amount is the merchandise's mpamount.
double calcDealCost(double n, double p, int amount, int isBuy, const CMerpDTO& merp);

// Each adds its sum to total and returns total + extraA + extraB: the margin
// of the positions in markets of mttype 0, the margin and fee frozen by
// pending opening orders, and the floating profit of the positions in
// markets of mttype 0 at their markPrice (those without a current price
// left out: see floatingProfitComplete()).
double calcPositionMargin(double& total, const double& extraA, const double& extraB);
double calcOrderMargin(double& total, const double& extraA, const double& extraB);
double calcFloatingProfit(double& total, const double& extraA, const double& extraB);

// True once code's quote has brought its current price (a markPrice above
// 0): what is computed from that price means nothing before.
bool hasCurrentPrice(const QString& code);
// True when every position whose floating profit calcFloatingProfit sums has
// its current price: only then are the floating profit and the risk whole.
bool floatingProfitComplete();

// False while availableFunds is unknown: computed from a floating profit
// that lacked a held commodity's current price.
bool availableFundsKnown();
// True when code's maxima mean something: code has its current price and
// availableFunds is known.
bool maxLotsKnown(const QString& code);

// The most lots availableFunds pays for at the markPrice, margin and fee
// included; never below 0: 0 for a code without merchandise or current
// price or while availableFunds is unknown, and when nothing or no
// sensible count is affordable.
int maxBuyLots(const QString& code);
int maxSellLots(const QString& code);

// 0 when an order of quantity is allowed, 1 when it exceeds mpmaxorder, 2 when
// held plus pending plus quantity exceeds mpmaxpos. "qz" and "wd" count both
// directions against mpmaxpos, other customers only the order's own.
int checkOrderQuantity(const QString& code, double quantity, bool isBuy);
