/*
 * Holds the texts that tell the user how a request failed, chosen by the action and by how far the
 * request got: not sent, sent without an answer, ended by a web error, or cut off by a reconnect.
 * The functions are plain lookups without state and can be called in any order. An empty string
 * means that the action has no text for that case, so a caller has to expect one.
 */
#include "TradeNotSentText.h"

// These texts can tell the user to simply try again, because nothing reached the server.
QString tradeNotSentText(TradeAction action)
{
    switch (action) {
    case TradeAction::Order:
    case TradeAction::Take:
    case TradeAction::BatchClose:
        return QStringLiteral("订单没有发出,请检查交易连接后重新下单.");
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
    // The switch has no default case, so a compiler that checks enum switches can point out an
    // action added without a text.
    return QString();
}

// Here the request may have been carried out, so the trade texts send the user to the orders or
// positions first; a blind second try could place the same order twice.
QString tradeNoAnswerText(TradeAction action)
{
    switch (action) {
    case TradeAction::Order:
        return QStringLiteral("没有收到服务器回应,订单可能已经下达.已重新查询委托和持仓,请查看后再决定是否重新下单.");
    case TradeAction::Take:
        return QStringLiteral("没有收到服务器回应,摘牌可能已经成交.已重新查询委托和持仓,请查看后再决定是否重新摘牌.");
    case TradeAction::BatchClose:
        return QStringLiteral("没有收到服务器回应,持仓可能已经平仓.已重新查询持仓,请查看后再决定是否重新平仓.");
    case TradeAction::Cancel:
        return QStringLiteral("没有收到服务器回应,订单可能仍然有效、仍可能成交.已重新查询委托,请查看后再决定是否重新撤单.");
    case TradeAction::StopLoss:
        return QStringLiteral("没有收到服务器回应,止损价可能已经修改.已重新查询持仓,请查看后再决定是否重新修改.");
    case TradeAction::Delivery:
        return QStringLiteral("没有收到服务器回应,请点击工具栏查看交割历史是否交割成功.");
    case TradeAction::Refresh:
        // Said when an account load went unanswered.
        return QStringLiteral("没有收到服务器回应,账户信息没有读到,持仓、委托和资金都未显示.请检查交易连接后点击刷新.");
    case TradeAction::DemoAccount:
        return QStringLiteral("网络故障，申请超时，请重试.");
    case TradeAction::Password:
        return QStringLiteral("网络故障，修改密码超时\r\n\r\n请重试或者用新密码新登录系统");
    }
    return QString();
}

// Covers the two web form actions; for the others the result is empty.
QString tradeWebNoResultText(TradeAction action, int status)
{
    switch (action) {
    case TradeAction::DemoAccount:
        return QStringLiteral("申请新开模拟帐户出错.");
    case TradeAction::Password:
        // A status of 500 is shown as "(500)" in the text, while 0 leads to the network text
        // below. Both suggest the new password too, as the change may have gone through.
        if (status > 0)
            return QStringLiteral("服务器回应错误(%1),修改密码没有结果\r\n\r\n请重试或者用新密码新登录系统")
                .arg(status);
        return QStringLiteral("网络故障，修改密码没有结果\r\n\r\n请重试或者用新密码新登录系统");
    default:
        // The trade link's requests have no status.
        break;
    }
    return QString();
}

// Decided by exclusion: an action added to the enum counts as concerning the account until it is
// named here.
bool tradeActionConcernsAccount(TradeAction action)
{
    return action != TradeAction::DemoAccount && action != TradeAction::Password;
}

QString orderWithoutPriceText()
{
    return QStringLiteral("订单没有发出:没有价格,请等待该商品的行情或输入价格后重新下单.");
}

QString closeOfAnotherCodeText()
{
    return QStringLiteral("平仓没有发出:该持仓单已不是此商品,请刷新持仓后重新平仓.");
}

// Differs from tradeNoAnswerText() in what the user is told to do: that text says the lists were
// already queried again, this one asks to wait until the connection is back and then look.
QString tradeConnectionRenewedText(TradeAction action)
{
    switch (action) {
    case TradeAction::Order:
        return QStringLiteral("交易连接已断开重连,没有收到服务器回应,订单可能已经下达.请在连接恢复后查看委托和持仓,"
                              "再决定是否重新下单.");
    case TradeAction::Take:
        return QStringLiteral("交易连接已断开重连,没有收到服务器回应,摘牌可能已经成交.请在连接恢复后查看委托和持仓,"
                              "再决定是否重新摘牌.");
    case TradeAction::BatchClose:
        return QStringLiteral("交易连接已断开重连,没有收到服务器回应,持仓可能已经平仓.请在连接恢复后查看持仓,"
                              "再决定是否重新平仓.");
    case TradeAction::Cancel:
        return QStringLiteral(
            "交易连接已断开重连,没有收到服务器回应,订单可能仍然有效、仍可能成交.请在连接恢复后查看委托,"
            "再决定是否重新撤单.");
    case TradeAction::StopLoss:
        return QStringLiteral("交易连接已断开重连,没有收到服务器回应,止损价可能已经修改.请在连接恢复后查看持仓,"
                              "再决定是否重新修改.");
    case TradeAction::Delivery:
        return QStringLiteral(
            "交易连接已断开重连,没有收到服务器回应,请在连接恢复后点击工具栏查看交割历史是否交割成功.");
    case TradeAction::Refresh:
    case TradeAction::DemoAccount:
    case TradeAction::Password:
        // Not requests of the trade link that await an answer.
        break;
    }
    return QString();
}

// The reason is inserted by a single arg() call, so a "%1" inside it is shown as it stands.
QString tradeReloginRefusedText(const QString& reason)
{
    return QStringLiteral("交易连接重新登录失败:%1\n交易已中断,请重新登录后再交易.").arg(reason);
}
