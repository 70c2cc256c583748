/*
 * Maps the server's result codes to the texts shown to the user, one switch for each kind of
 * answer. The codes are not shared between kinds: 3 is a missing position for a stop-loss change
 * but too few goods for a delivery, and success is 1 for a cancel but 0 for the other two.
 */
#include "TradeAnswerText.h"

QString cancelResultText(int result, int orderId)
{
    switch (result) {
    case 1:
        // A success that names no order gives no text, so the caller must expect an empty string
        // even for result 1.
        return orderId != 0 ? QStringLiteral("撤单成功") : QString();
    case 12:
        return QStringLiteral("未找到对应用户");
    case 13:
        return QStringLiteral("用户订单已经成交或者已经撤销");
    case 15:
        return QStringLiteral("订单正在交易中");
    default:
        return QString();
    }
}

QString stopLossResultText(int result)
{
    switch (result) {
    case 0:
        return QStringLiteral("修改止损止盈成功!");
    case 2:
        return QStringLiteral("未找到对应用户!");
    case 3:
        return QStringLiteral("未找到对应持仓!");
    case 22:
        return QStringLiteral("不在系统交易时间!");
    case 71:
        return QStringLiteral("不再交易价格范围内!");
    default:
        // Also reached by -1, which the reader gives for an unreadable result.
        return QStringLiteral("未知问题，请联系代理商!");
    }
}

QString deliveryResultText(int result)
{
    switch (result) {
    case 0:
        return QStringLiteral("交割成功");
    case 2:
        return QStringLiteral("未找到对应用户");
    case 3:
        return QStringLiteral("商品数量不足");
    case 4:
        return QStringLiteral("用户余额不足");
    case 5:
        return QStringLiteral("数据写入失败");
    case 8:
        return QStringLiteral("不在交割时间内");
    default:
        return QStringLiteral("其他未知原因引起交割失败");
    }
}

QString lateAnswerText(const QString& request, const QString& result)
{
    return request + QStringLiteral("：") + result;
}
