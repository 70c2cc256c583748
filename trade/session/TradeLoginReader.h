#pragma once

#include "JsonField.h"
#include "tTradeLoginReply.h"

#include <QString>

// Fills reply from a "login" reply's Para, or from that Para read as JSON
// (which reads alike in any thread).
void parseLoginReply(tTradeLoginReply& reply, const QString& para);
void parseLoginReply(tTradeLoginReply& reply, const JsonField& para);
// rst is exactly "T".
bool isLoginAccepted(const tTradeLoginReply& reply);
// Splits an accepted login's reason "holder,card,state,delay" into its
// fields; a reason with fewer commas leaves the later fields as they are.
void splitLoginReason(tTradeLoginReply& reply);
