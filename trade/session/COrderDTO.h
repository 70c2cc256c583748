#pragma once

#include <QString>

// One pending order (array "orderlist"). Readers start from these values and
// overwrite each field from the key of its own name.
struct COrderDTO
{
    qint32 id = 0;
    double price = 0;
    QString ip = QStringLiteral("");
    qint32 user = 0;
    QString mmcode = QStringLiteral("");
    QString time = QStringLiteral("");
    qint32 isbuy = -1; // 1 buy, 0 sell
    qint32 number = 0;
    qint32 oddnumber = 0;
    qint32 adverse = -1; // 0 opens a position, 1 closes one
    qint32 matchid = -1;
    qint32 modetype = 0;
    qint32 udtype = 0;
    qint32 commodity = -1;
};
