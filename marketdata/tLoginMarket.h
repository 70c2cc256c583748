#pragma once

#include "tLoginMerp.h"

#include <QDateTime>
#include <QString>
#include <QVector>

// A market entry of the login result's "marketlist".
struct tLoginMarket
{
    QString name;              // "name"
    QString id;                // "marketID": the market number as text
    int type = 0;              // "type"
    bool tradeMarket = false;  // "tradeMarket"
    int index = 0;             // "index"
    int unit = 0;              // "unit"
    int unitOperator = 0;      // "operator"
    QDateTime expireTime;      // "expiretime" ("yyyy-MM-dd"); invalid when absent or malformed
    QVector<tLoginMerp> merps; // "merplist", in order
};
