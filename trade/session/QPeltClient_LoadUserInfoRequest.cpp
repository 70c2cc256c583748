/*
 * Writes both integers as JSON text; unset ones go out as 0.
 */
#include "QPeltClient_LoadUserInfoRequest.h"

#include <json/json.h>

QString QPeltClient_LoadUserInfoRequest::toJson() const
{
    Json::Value object(Json::objectValue);
    object["user"] = user;
    object["info"] = info;
    return jsonText(object);
}
