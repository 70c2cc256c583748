#include "TradeNotSentText.h"

QString tradeNotSentText(TradeAction action)
{
    switch (action) {
    case TradeAction::Cancel:
        return QStringLiteral("撤单请求没有发出,请检查交易连接后重新撤单.");
    case TradeAction::StopLoss:
        return QStringLiteral("修改止损请求没有发出,请检查交易连接后重新修改.");
    case TradeAction::Delivery:
        return QStringLiteral("交割申请没有发出,请检查交易连接后重新申请.");
    case TradeAction::Refresh:
        return QStringLiteral("刷新请求没有发出,请检查交易连接后重新刷新.");
    case TradeAction::DemoAccount:
        return QStringLiteral("开户申请没有发出,请检查网络后重新申请.");
    case TradeAction::Password:
        return QStringLiteral("修改密码请求没有发出,请检查网络后重新修改.");
    }
    return QString();
}
