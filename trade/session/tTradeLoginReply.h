#pragma once

#include "CMartDTO.h"
#include "CMerpDTO.h"

#include <QMap>
#include <QString>

// The "Para" of a "login" reply. A refused login fills only time, rst and
// the whole reason; an accepted one splits the reason into its parts.
struct tTradeLoginReply
{
    QString rst; // "T": accepted
    qint32 uid = 0;
    // The server's text on a refusal; after an accepted login's split, the part
    // the split stopped at.
    QString reason;
    QMap<QString, CMerpDTO> merps; // by mpcode
    QMap<qint32, CMartDTO> marts;  // by mtid
    qint32 userId = 0;
    QString reasonText1;   // the account holder's name
    QString reasonText2;   // the bank card number
    qint32 tradeState = 0; // 2 forbids trade operations
    qint32 orderDelay = 0; // before an order is sent, in steps of 100 ms
    // No reply member carries it: stays 0 (4 would be an agent account).
    qint32 accountKind = 0;
    QString time;
};
