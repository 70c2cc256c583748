/*
 * Writes the two numbers as JSON text, orderid 4000000000 staying positive through Json::UInt.
 */
#include "QPeltClient_DeleteOrderRequest.h"

#include <json/json.h>

QString QPeltClient_DeleteOrderRequest::toJson() const
{
    Json::Value object(Json::objectValue);
    object["user"] = user;
    object["orderid"] = Json::UInt(orderid);
    return jsonText(object);
}
