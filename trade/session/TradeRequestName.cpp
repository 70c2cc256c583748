/*
 * Builds the text by which the user recognises a request, from the values it was sent with and
 * from the shared lists. Commodity names and price decimals come from merpMap; orderList and
 * positionList supply what a cancel or a stop-loss change does not carry itself. The lists are
 * read at the moment of the call, so a name made after the order or position has left them is
 * shorter.
 */
#include "TradeRequestName.h"

#include "TradeData.h"
#include "TradePriceText.h"

namespace {

QString merpName(const QString& code)
{
    // value() returns a default entry for an unknown code without adding it to the map; its empty
    // name makes the code itself appear.
    const QString name = merpMap.value(code).mpname;
    return name.isEmpty() ? code : name;
}

QString side(int isBuy)
{
    // Any value other than 1 reads as a sale.
    return isBuy == 1 ? QStringLiteral("买入") : QStringLiteral("卖出");
}

QString quantity(double number)
{
    // 15 digits keep large quantities plain: 1234567 stays "1234567", where the default of 6
    // digits would give "1.23457e+06". Trailing zeros are dropped.
    return QString::number(number, 'g', 15) + unitText;
}

QString positionName(int positionId)
{
    // Listed as 32 bits read signed; the centre numbers them unsigned.
    return QStringLiteral("持仓单%1").arg(quint32(positionId));
}

} // namespace

QString orderRequestName(const QString& code, int isBuy, double number, double price, int doadverse, int positionId,
                         int modetype)
{
    QString lead;
    // modetype is tested first, so a take is named as one even when doadverse is 1. An order that
    // is neither gets no lead.
    if (modetype == 2)
        lead = QStringLiteral("摘牌 ");
    else if (doadverse == 1)
        lead = QStringLiteral("平仓 ") + positionName(positionId) + QLatin1Char(' ');
    return lead + merpName(code) + QLatin1Char(' ') + side(isBuy) + quantity(number) + QStringLiteral(" 价格")
        + priceText(code, price);
}

QString cancelRequestName(quint32 orderId)
{
    QString name = QStringLiteral("撤单 订单%1").arg(orderId);
    // An order numbered 3000000000 is listed as -1294967296, so the ids are compared as unsigned.
    for (const COrderDTO& order : qAsConst(orderList)) {
        // Listed as 32 bits read signed.
        if (quint32(order.id) == orderId)
            return name + QLatin1Char(' ') + merpName(order.mmcode) + QLatin1Char(' ') + side(order.isbuy)
                + quantity(order.oddnumber) + QStringLiteral(" 价格") + priceText(order.mmcode, order.price);
    }
    return name;
}

QString stopLossRequestName(int positionId, double loss)
{
    QString name = QStringLiteral("修改止损 ") + positionName(positionId);
    QString code;
    for (const CPositionsDTO& position : qAsConst(positionList)) {
        if (position.id == positionId) {
            code = position.mmcode;
            name += QLatin1Char(' ') + merpName(code);
            break;
        }
    }
    // For a position no longer listed code is still empty, and a code that merpMap does not hold
    // gets 2 decimals.
    return name + QStringLiteral(" 止损价") + priceText(code, loss);
}

QString deliveryRequestName(const QString& code, int isBuy, int number, int positionId)
{
    return QStringLiteral("交割 ") + positionName(positionId) + QLatin1Char(' ') + merpName(code) + QLatin1Char(' ')
        + side(isBuy) + quantity(number);
}
