#pragma once

#include "BankRoll.h"
#include "COrderDTO.h"
#include "CPositionsDTO.h"
#include "JsonField.h"
#include "TradeAccountRecords.h"
#include "tOrderAnswer.h"
#include "tPositionAnswer.h"

#include <QList>
#include <QString>

// Readers of the account replies' Para texts, or of a Para already read as
// JSON (which reads alike in any thread). Values convert as a script engine
// converts them (JsonField); each text reader parses the text anew.

// Which reply an order list comes from: a pushed account update lists only
// orders with an open quantity ("oddnumber" not 0), an account load all.
enum class OrderListReply { LoadUserInfo, UpdateUser };

// The six funds keys into bankRoll; a missing key writes 0.
void readBankRoll(const QString& para, BankRoll& bankRoll);
// Replaces orders with the objects of "orderlist"; no array keeps them.
void readOrderList(const QString& para, QList<COrderDTO>& orders, OrderListReply reply);
// Replaces positions with the objects of "positionlist" that hold a
// quantity; no array keeps them. With CompanyName "wd" "firstprice" is read
// too, its price standing in when it is not above 0.
void readPositionList(const QString& para, QList<CPositionsDTO>& positions);

// The positions, orders and funds of an account reply's Para object, with
// "firstprice" read when withFirstPrice (CompanyName "wd"); every reader
// above reads alike.
TradeAccountRecords readAccountRecords(const JsonField& para, OrderListReply reply, bool withFirstPrice);

// The answer of add_order and of del_order.
void readDeleteOrderAnswer(tOrderAnswer& answer, const QString& para);
void readDeleteOrderAnswer(tOrderAnswer& answer, const JsonField& para);
// An id of an answer as it came, as text: empty when the answer has no
// `key`, the number's shortest form for a number, the text for a text
// (trimmed), "null" for null, and so on; an answer's id that reads as no
// number names nothing.
QString readAnswerId(const JsonField& para, const QString& key);
// The answers of update_position and of delivery. A result that is missing,
// null or no number, or a Para that is no object, reads -1: only the server
// reports success.
void readUpdatePositionAnswer(tPositionAnswer& answer, const QString& para);
void readDeliverAnswer(tPositionAnswer& answer, const QString& para);
// Either of them from the Para object.
void readPositionAnswer(tPositionAnswer& answer, const JsonField& para);
