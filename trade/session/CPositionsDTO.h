#pragma once

#include <QString>

// One held position (array "positionlist"). Readers start from these values
// and overwrite each field from the key of its own name; firstprice is read
// only for CompanyName "wd". A position is listed only when number > 0 or
// bjnumber > 0.
struct CPositionsDTO
{
    qint32 id = 0;
    bool Isbuy = true;
    QString mmcode = QStringLiteral("");
    QString time = QStringLiteral("");
    double price = 0;
    qint32 number = 0;   // ordinary quantity
    double loss = 0;     // stop-loss price
    double bjnumber = 0; // value-insured quantity
    double firstprice = 0;
    qint32 commodity = 0;
    QString musername = QStringLiteral("");
};
