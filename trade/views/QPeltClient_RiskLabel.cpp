#include "QPeltClient_RiskLabel.h"

#include "TradeCalculations.h"
#include "TradeData.h"
#include "TradePriceText.h"

QPeltClient_RiskLabel::QPeltClient_RiskLabel(QWidget* parent)
    : QLabel(parent)
{
}

void QPeltClient_RiskLabel::slot_ChangeRiskLabel()
{
    double floating = 0, positionMargin = 0, orderMargin = 0;
    const double zero = 0;
    calcFloatingProfit(floating, zero, zero);
    calcPositionMargin(positionMargin, zero, zero);
    calcOrderMargin(orderMargin, zero, zero);
    const double used = orderMargin + positionMargin;
    const double balance = bankRoll.price;
    const double net = balance + floating;
    const auto money = [](double value) { return QString::number(value, 'f', 2); };
    QString line = QStringLiteral("余额%1").arg(money(balance));
    // Net value and risk wait for every held commodity's current price:
    // no figure, no colour and no reload from a partial sum.
    const bool priced = floatingProfitComplete();
    const auto floatingMoney = [&](double value) { return priced ? money(value) : noPriceFigure(); };
    line += QStringLiteral("  净值%1").arg(floatingMoney(net));
    line += QStringLiteral("  已用保证金%1").arg(money(used));
    line += QStringLiteral("  可用保证金%1").arg(floatingMoney(net - used));
    if (!priced) {
        setText(line + QStringLiteral("  风险率") + noPriceFigure());
        return;
    }
    // IEEE division: with no margin used the rate is +inf, NaN or -inf, which
    // only picks the colour.
    const double risk = net * 100 / used;
    if (used == 0)
        line += QStringLiteral("  风险率0");
    else
        line += QStringLiteral("  风险率%1%").arg(money(risk));
    if (risk < 50.0)
        setText(QStringLiteral("<span style=\"color:#ff5500;\">%1<span>").arg(line));
    else
        setText(line);
    if (!reloadAsked && risk < 100.0 && risk != 0) {
        reloadAsked = true;
        emit signal_loadUserInfo();
    }
}
