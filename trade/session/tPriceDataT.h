#pragma once

#include <QString>

// The latest quote of one commodity as the host pushes it with CmdPriceData,
// kept in priceMap by code behind a QSharedPointer so that windows holding
// the record see later quotes. Element k of the host's quote list fills:
// code 1, priceA 2, priceB 4, levelsA (volume, price) (3, 2) (7, 6) (11, 10),
// levelsB (5, 4) (9, 8) (13, 12), markPrice 14. Level A is the buy side,
// level B the sell side.
struct tPriceDataT
{
    struct Level
    {
        qint32 volume = 0;
        float price = 0;
    };

    qint16 flag = 0; // 1 once the host has filled the record
    QString code;
    float priceA = 0;
    float priceB = 0;
    Level levelsA[3];
    Level levelsB[3];
    float markPrice = 0; // the price positions are valued at
};
