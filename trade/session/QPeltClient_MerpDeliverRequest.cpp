/*
 * Fills a delivery from its sender's arguments and writes it as JSON text. setDeliverInfo leaves
 * posid alone, so it goes out as 0 unless assigned before toJson runs.
 */
#include "QPeltClient_MerpDeliverRequest.h"

#include <json/json.h>

void QPeltClient_MerpDeliverRequest::setDeliverInfo(qint32 user, const QString& mmcode, qint32 Isbuy, qint32 number,
                                                    qint32 address)
{
    this->user = user;
    this->mmcode = mmcode;
    this->Isbuy = Isbuy;
    this->number = number;
    this->address = address;
}

QString QPeltClient_MerpDeliverRequest::toJson() const
{
    Json::Value object(Json::objectValue);
    object["user"] = user;
    object["mmcode"] = jsonString(mmcode);
    object["Isbuy"] = Isbuy;
    // An integer, so 5 is written as 5, not 5.0.
    object["number"] = number;
    object["clidoid"] = jsonString(clidoid);
    object["posid"] = posid;
    object["address"] = address;
    return jsonText(object);
}
