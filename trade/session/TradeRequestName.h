#pragma once

#include <QString>

// A trade request as the user knows it, for the answer or the silence that
// comes after its window stopped waiting: what, of which commodity, which
// side, how much and at what price. Commodities by their names, prices at
// their decimals, quantities with the unit text.

// An add_order: "白银 买入1000 价格6000.11"; a take leads with "摘牌", a
// close with "平仓 持仓单<id>".
QString orderRequestName(const QString& code, int isBuy, double number, double price, int doadverse, int positionId,
                         int modetype);
// A del_order: "撤单 订单<id>" with the unsigned id sent, followed by the
// pending order's commodity, side, open quantity and price while it is
// listed.
QString cancelRequestName(quint32 orderId);
// An update_position: "修改止损 持仓单<id>", the held commodity while it is
// listed, and the stop-loss price sent.
QString stopLossRequestName(int positionId, double loss);
// A delivery: "交割 持仓单<id> 白银 买入3".
QString deliveryRequestName(const QString& code, int isBuy, int number, int positionId);
