/*
 * Fills an order from its sender's arguments and writes it as JSON text for the envelope.
 * setOrderInfo stores the values without checking them, and toJson reads whatever the fields hold
 * at that moment, so clidoid must be assigned before the message is built or it goes out empty.
 */
#include "QPeltClient_AddOrderRequestQ.h"

#include <json/json.h>

// Neighbouring arguments often share a type, so a swapped pair still compiles; matchid comes after
// errorPrice here, unlike in the field list.
void QPeltClient_AddOrderRequestQ::setOrderInfo(qint32 user, const QString& mmcode, qint32 Isbuy, double number,
                                                double price, qint32 doadverse, qint32 posid, double loss,
                                                double profit, qint32 modetype, qint32 makertype, qint32 udtype,
                                                double errorPrice, qint32 matchid, qint32 commodity,
                                                const QString& username, qint32 address)
{
    this->user = user;
    this->mmcode = mmcode;
    this->Isbuy = Isbuy;
    this->number = number;
    this->price = price;
    this->doadverse = doadverse;
    this->posid = posid;
    this->loss = loss;
    this->profit = profit;
    this->modetype = modetype;
    this->makertype = makertype;
    this->udtype = udtype;
    this->errorPrice = errorPrice;
    this->matchid = matchid;
    this->commodity = commodity;
    this->username = username;
    this->address = address;
}

QString QPeltClient_AddOrderRequestQ::toJson() const
{
    // The order of these assignments doesn't matter: jsonText sorts by key bytes, which puts
    // "Isbuy" ahead of "address".
    Json::Value object(Json::objectValue);
    object["user"] = user;
    object["mmcode"] = jsonString(mmcode);
    object["Isbuy"] = Isbuy;
    // A double, so 2 is written as 2.0.
    object["number"] = number;
    object["price"] = price;
    object["doadverse"] = doadverse;
    object["matchid"] = matchid;
    object["posid"] = posid;
    object["loss"] = loss;
    object["profit"] = profit;
    object["modetype"] = modetype;
    object["makertype"] = makertype;
    object["udtype"] = udtype;
    object["errorPrice"] = errorPrice;
    object["clidoid"] = jsonString(clidoid);
    object["address"] = address;
    object["commodity"] = commodity;
    object["username"] = jsonString(username);
    return jsonText(object);
}
