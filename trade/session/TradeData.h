#pragma once

#include "BankRoll.h"
#include "CMartDTO.h"
#include "CMerpDTO.h"
#include "COrderDTO.h"
#include "CPositionsDTO.h"
#include "MerpDInfo.h"
#include "tPriceDataT.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

// The plug-in's trade data: one process-wide set, empty when the library is
// loaded. The session and the host commands write it, the calculations and
// the account windows read it by name. GUI thread only, nothing is locked.

// Tradeable merchandise by mpcode; replaced by each accepted login.
extern QMap<QString, CMerpDTO> merpMap;
// Markets by mtid; replaced by each accepted login.
extern QMap<qint32, CMartDTO> martMap;
// Merchandise details by SMid; replaced by each merchandise property reply.
extern QMap<qint32, MerpDInfo> merpDInfoMap;
// Latest quote by code; a quote for a known code updates its record in place,
// and records are never removed.
extern QMap<QString, QSharedPointer<tPriceDataT>> priceMap;
// The [code, name] pairs of the last CmdOpenTrade or CmdQuickTrade, with
// mpmart from that command and every other field at its default.
extern QMap<QString, CMerpDTO> hostMerpMap;
// Pending orders, positions and funds; replaced by each account reply.
extern QList<COrderDTO> orderList;
extern QList<CPositionsDTO> positionList;
extern BankRoll bankRoll;
// Funds free for new orders, set by the funds panel on every funds change;
// NaN while a held commodity has no current price (the floating profit in
// it is unknown).
extern double availableFunds;
// The held quantity at the last heldTotalDecreased() call.
extern qint64 heldTotal;
// The owner name shown for listings the system made.
extern QString cpUserName;
// Appended to shown quantities: "手" for CompanyName "qz", else empty.
extern QString unitText;

// Sums number over positionList into heldTotal and tells whether the sum fell
// since the previous call (0 before the first).
bool heldTotalDecreased();
