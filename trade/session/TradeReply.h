#pragma once

#include "JsonField.h"
#include "TradeAccountRecords.h"
#include "tOrderSelectInfo.h"
#include "tReplyEnvelope.h"
#include "tTradeLoginReply.h"

#include <QList>
#include <QMetaType>
#include <QString>

// One message of the trade server read through: its envelope, its Para read
// as JSON, and the records of the replies that carry lists. The trade link
// reads each message so in its own thread, and the session acts on it in
// the GUI thread, which thus never parses what a server sends. A value:
// nothing in it refers to the reader.
struct TradeReply
{
    tReplyEnvelope envelope;
    // The Para object of an answer (add_order, del_order, update_position,
    // delivery); missing for the others, and when Para is no object.
    JsonField para;
    // "login".
    tTradeLoginReply login;
    // "load_userinfo" and "update_user".
    TradeAccountRecords account;
    // "select_dorder_buy" and "select_dorder_sell": the listings as sent,
    // when Para holds an array "orderlist".
    bool hasListings = false;
    QList<tOrderSelectInfo> listings;
};

// Reads one message of the trade server; positions read "firstprice" when
// withFirstPrice (CompanyName "wd"). A text that is no JSON object, or that
// holds a NUL, gives an empty envelope. Uses nothing but its arguments, so
// it may run in any thread.
TradeReply readTradeReply(const QString& text, bool withFirstPrice);

Q_DECLARE_METATYPE(TradeReply)
