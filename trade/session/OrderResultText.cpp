/*
 * Turns an add-order result code into the text shown to the user, code 1 being the one success.
 * The choice of dialog changes only the codes 40, 41 and 56.
 */
#include "OrderResultText.h"

QString orderResultText(int code, OrderResultTexts texts)
{
    const bool classic = texts == OrderResultTexts::ClassicDialog;
    switch (code) {
    case 1:
        return QStringLiteral("下单成功");
    case 2:
        return QStringLiteral("未找到对应用户");
    case 3:
        return QStringLiteral("用户余额不足");
    case 4:
        return QStringLiteral("商品数量不足");
    case 5:
        return QStringLiteral("数据写入失败");
    case 20:
        return QStringLiteral("超出商品价格限制范围");
    case 21:
        return QStringLiteral("未找到对应商品");
    case 22:
        return QStringLiteral("不在系统交易时间");
    case 23:
        return QStringLiteral("摘牌不成功，指定挂牌已经成交");
    case 25:
        return QStringLiteral("摘牌不成功，下单建仓平仓格式错误");
    case 26:
        return QStringLiteral("摘牌不成功，下单买卖格式错误");
    case 27:
        return QStringLiteral("摘牌不成功，下单手数为小于1");
    case 30:
        return QStringLiteral("该商品暂停交易");
    case 31:
        return QStringLiteral("商品禁止建仓");
    case 32:
        return QStringLiteral("商品禁止平仓");
    case 40:
    case 41:
        // Both codes share one text within a dialog; only the wording differs between the dialogs.
        return classic ? QStringLiteral("该商品禁止交易") : QStringLiteral("该商品不能交易");
    case 51:
        return QStringLiteral("当前价格变化超出提交委托允许价格变化");
    case 56:
        // For the classic dialog the case breaks out to the last line, so 56 shows there as
        // "未解析编码: 56".
        if (!classic)
            return QStringLiteral("对应摘牌已经成交或者撤销，请重新选择摘牌");
        break;
    default:
        break;
    }
    return QStringLiteral("未解析编码: %1").arg(code);
}
