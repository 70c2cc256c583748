/*
 * Builds the JSON text of a stop-loss and take-profit change from the three public fields.
 */
#include "QPeltClient_changeLoweHighRequest.h"

#include <json/json.h>

QString QPeltClient_changeLoweHighRequest::toJson() const
{
    Json::Value object(Json::objectValue);
    object["posid"] = posid;
    object["loss"] = loss;
    object["profit"] = profit;
    return jsonText(object);
}
