/*
 * Turns the Para object of account replies and answers into plain records. The text readers parse
 * and then use the same helpers as the readers that take a JsonField, so both ways give equal
 * values for the same company setting. Lists are filtered while they are read, and a list that is
 * no array is reported by a false return, which readAccountRecords() keeps as a flag. Funds have
 * no such flag: they are written whatever the object holds.
 */
#include "TradeAccountReaders.h"

#include "TradePara.h"
#include "TradeSettings.h"

#include <cmath>

namespace {

COrderDTO readOrder(const JsonField& item)
{
    // Every field is read, so a missing key gives 0 rather than the record's -1.
    COrderDTO order;
    order.id = item["id"].toInt32();
    order.price = item["price"].toNumber();
    order.ip = item["ip"].toText();
    order.user = item["user"].toInt32();
    order.mmcode = item["mmcode"].toText();
    order.time = item["time"].toText();
    order.isbuy = item["isbuy"].toInt32();
    order.number = item["number"].toInt32();
    order.oddnumber = item["oddnumber"].toInt32();
    order.adverse = item["adverse"].toInt32();
    order.matchid = item["matchid"].toInt32();
    order.modetype = item["modetype"].toInt32();
    order.udtype = item["udtype"].toInt32();
    order.commodity = item["commodity"].toInt32();
    return order;
}

CPositionsDTO readPosition(const JsonField& item, bool withFirstPrice)
{
    CPositionsDTO position;
    position.id = item["id"].toInt32();
    position.Isbuy = item["Isbuy"].toBool();
    position.mmcode = item["mmcode"].toText();
    position.price = item["price"].toNumber();
    position.number = item["number"].toInt32();
    position.loss = item["loss"].toNumber();
    position.musername = item["musername"].toText();
    position.time = item["time"].toText();
    position.bjnumber = item["bjnumber"].toNumber();
    position.commodity = item["commodity"].toInt32();
    if (withFirstPrice) {
        position.firstprice = item["firstprice"].toNumber();
        // Written as a negation so that NaN, which fails every comparison, also falls back to the
        // price, as 0 and negative values do.
        if (!(position.firstprice > 0))
            position.firstprice = position.price;
    }
    return position;
}

// A result the server actually sent as a number, or as a text of one.
qint32 positionResult(const JsonField& result)
{
    if (result.value().isDouble())
        return result.toInt32();
    // A blank text must be ruled out first, because script conversion makes it 0, which means
    // success here. "0" passes and gives 0; "abc" converts to NaN and is refused.
    if (result.value().isString() && !result.toText().trimmed().isEmpty() && std::isfinite(result.toNumber()))
        return result.toInt32();
    // Neither 0 nor a refusal code the answer texts know, so the user gets the general failure
    // text.
    return -1;
}

void readFunds(const JsonField& object, BankRoll& bankRoll)
{
    bankRoll.user = object["user"].toInt32();
    bankRoll.price = object["price"].toNumber();
    bankRoll.status = object["status"].toInt32();
    bankRoll.outfreezing = object["outfreezing"].toNumber();
    bankRoll.orderfreezing = object["orderfreezing"].toNumber();
    bankRoll.positionsfreezing = object["positionsfreezing"].toNumber();
}

bool readOrders(const JsonField& object, QList<COrderDTO>& orders, OrderListReply reply)
{
    QList<JsonField> items;
    // Returns before the clear below, so the caller's list survives a reply without an array; an
    // empty array does empty it.
    if (!arrayObjects(object["orderlist"], &items))
        return false;
    orders.clear();
    for (const JsonField& item : items) {
        const COrderDTO order = readOrder(item);
        // An order with oddnumber 0 stays in an account load and is dropped from a pushed update.
        // The test is for not 0, so a negative value is kept too.
        if (reply == OrderListReply::LoadUserInfo || order.oddnumber != 0)
            orders.append(order);
    }
    return true;
}

bool readPositions(const JsonField& object, QList<CPositionsDTO>& positions, bool withFirstPrice)
{
    QList<JsonField> items;
    if (!arrayObjects(object["positionlist"], &items))
        return false;
    positions.clear();
    for (const JsonField& item : items) {
        const CPositionsDTO position = readPosition(item, withFirstPrice);
        // Either quantity is enough: number 0 with bjnumber 2 stays, and a position with both at 0
        // is left out.
        if (position.number > 0 || position.bjnumber > 0)
            positions.append(position);
    }
    return true;
}

} // namespace

void readBankRoll(const QString& para, BankRoll& bankRoll)
{
    readFunds(readPara(para), bankRoll);
}

void readOrderList(const QString& para, QList<COrderDTO>& orders, OrderListReply reply)
{
    readOrders(readPara(para), orders, reply);
}

void readPositionList(const QString& para, QList<CPositionsDTO>& positions)
{
    // Looks at CompanyName on each call, whereas the link passes the flag it fixed when it was
    // made.
    readPositions(readPara(para), positions, CompanyName == QLatin1String("wd"));
}

TradeAccountRecords readAccountRecords(const JsonField& para, OrderListReply reply, bool withFirstPrice)
{
    TradeAccountRecords records;
    // The record's lists start empty, so only the flag tells a reply without a list from one whose
    // list is empty. TradeAccountPush::join() relies on it to decide which lists to carry over.
    records.hasPositions = readPositions(para, records.positions, withFirstPrice);
    records.hasOrders = readOrders(para, records.orders, reply);
    readFunds(para, records.bankRoll);
    return records;
}

void readDeleteOrderAnswer(tOrderAnswer& answer, const QString& para)
{
    readDeleteOrderAnswer(answer, readPara(para));
}

void readDeleteOrderAnswer(tOrderAnswer& answer, const JsonField& object)
{
    answer.user = object["user"].toInt32();
    // A missing result reads 0 here, with no special case as for positions: a cancel succeeds with
    // 1, and cancelResultText() shows nothing for 0.
    answer.result = object["result"].toInt32();
    answer.orderid = object["orderid"].toInt32();
    answer.info = object["info"].toText();
    answer.clidoid = object["clidoid"].toText();
}

QString readAnswerId(const JsonField& para, const QString& key)
{
    // Kept as text because a number would turn a missing id into 0, and TradeAwaitedRequests
    // treats a missing, a zero and an unreadable id differently.
    return para[key].toText().trimmed();
}

void readUpdatePositionAnswer(tPositionAnswer& answer, const QString& para)
{
    readPositionAnswer(answer, readPara(para));
}

void readDeliverAnswer(tPositionAnswer& answer, const QString& para)
{
    readPositionAnswer(answer, readPara(para));
}

void readPositionAnswer(tPositionAnswer& answer, const JsonField& object)
{
    answer.user = object["user"].toInt32();
    // Goes through positionResult() because 0 is success for both answers, and a plain conversion
    // would report a missing result as done.
    answer.result = positionResult(object["result"]);
    answer.info = object["info"].toText();
    answer.clidoid = object["clidoid"].toText();
}
