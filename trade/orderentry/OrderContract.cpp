/*
 * Gathers the terms of an order's contract from merpDInfoMap and merpMap into one IndentureInfo
 * and hands it to the runner, or to runIndentureDialog when none is set. With nothing to show,
 * checkContract answers true, so false can come only from the runner or the dialog.
 */
#include "OrderContract.h"

#include "IndentureRunner.h"
#include "MerpDInfo.h"
#include "QKelvoTrade.h"
#include "TradeCalculations.h"
#include "TradeData.h"
#include "TradeLog.h"

namespace {

ContractRunner& runner()
{
    static ContractRunner current;
    return current;
}

void tell(const QString& text)
{
    if (QKelvoTrade* session = QKelvoTrade::instance())
        session->showMessage(text);
}

} // namespace

// Replaces the runner for the whole process; an empty one brings runIndentureDialog back.
void setContractRunner(const ContractRunner& replacement)
{
    runner() = replacement;
}

bool checkContract(const OrderContract& contract)
{
    if (contract.smId < 1) {
        tell(QStringLiteral("该条订单没有签订合同"));
        return true;
    }
    MerpDInfo detail;
    // The negative id marks a failed lookup, since value returns this default when smId is not in
    // the map.
    detail.SMid = -100;
    detail = merpDInfoMap.value(contract.smId, detail);
    if (detail.SMid < 0) {
        writeTradeLog(QStringLiteral("查看合同出错，原因没找相关信息!"));
        if (contract.tellWithoutDetail)
            tell(QStringLiteral("该条订单没有签订合同"));
        return true;
    }
    const auto merp = merpMap.constFind(contract.code);
    // The dialog trades codes of merpMap alone; one that vanished with a new
    // login has no terms to show.
    if (merp == merpMap.constEnd())
        return true;

    IndentureInfo info;
    info.code = contract.code;
    info.mpname = merp->mpname;
    info.isBuy = contract.isBuy;
    info.number = contract.quantity;
    info.price = contract.price;
    info.pack = detail.SPPack;
    info.daysText = QString::number(detail.SDDays);
    info.quality = detail.SQQuality;
    info.address = detail.SAAddr;
    info.merpName = detail.SMName;
    info.processCost = detail.SMCost;
    info.freight = detail.SACost;
    info.qualityCost = detail.SQCost;
    info.packCost = detail.SPCost;
    info.dealCost = calcDealCost(contract.quantity, contract.price, merp->mpamount, contract.isBuy, *merp);
    // A thousandth of the quantity: 2500 gives 2.5.
    info.weight = contract.quantity * 0.001;
    info.withListingUser = contract.withListingUser;
    info.listingUser = contract.listingUser;
    if (runner())
        return runner()(contract.parent, contract.prefix, contract.smId, info);
    return runIndentureDialog(contract.parent, contract.prefix, contract.smId, info);
}
