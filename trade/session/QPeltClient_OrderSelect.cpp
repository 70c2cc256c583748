/*
 * Writes the listing query as JSON text; length goes out as 0 unless set.
 */
#include "QPeltClient_OrderSelect.h"

#include <json/json.h>

QString QPeltClient_OrderSelect::toJson() const
{
    Json::Value object(Json::objectValue);
    object["mcode"] = jsonString(mcode);
    object["Isbuy"] = Isbuy;
    object["start"] = start;
    object["length"] = length;
    return jsonText(object);
}
