#pragma once

#include <QDateTime>

class QDataStream;

// One point of a running series, also the tick item of HK-stock tick packets.
struct tFBFJItem
{
    QDateTime time;
    double price = 0.0;
    double volume = 0.0;
    // Price minus the previous point's price.
    double change = 0.0;
};

// Cache form: time, volume, change, price; a time read is kept as
// recordTime keeps it.
QDataStream& operator<<(QDataStream& stream, const tFBFJItem& item);
QDataStream& operator>>(QDataStream& stream, tFBFJItem& item);
