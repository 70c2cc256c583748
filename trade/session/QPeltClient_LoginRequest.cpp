/*
 * Writes the login parameters, choosing on each call between the password's dashed MD5 and its
 * typed text by a process argument.
 */
#include "QPeltClient_LoginRequest.h"

#include "Md5.h"
#include "TradeArguments.h"

#include <json/json.h>

QString QPeltClient_LoginRequest::toJson() const
{
    const bool asTyped = TradeArguments::contains(TradeArguments::kPlainPassword);
    Json::Value object(Json::objectValue);
    object["loginname"] = jsonString(loginname);
    object["loginpwd"] = jsonString(asTyped ? password : md5HexDashed(password));
    return jsonText(object);
}
