#pragma once

#include "BankRoll.h"
#include "COrderDTO.h"
#include "CPositionsDTO.h"

#include <QList>

// What an account reply (load_userinfo, update_user) holds, read ahead of
// the trade data it replaces: lists that are no array in the reply are
// marked so and leave the session's lists as they were.
struct TradeAccountRecords
{
    bool hasPositions = false;
    QList<CPositionsDTO> positions;
    bool hasOrders = false;
    QList<COrderDTO> orders;
    BankRoll bankRoll;
};
