#include "tFBFJItem.h"

#include <QDataStream>

QDataStream& operator<<(QDataStream& stream, const tFBFJItem& item)
{
    return stream << item.time << item.volume << item.change << item.price;
}

QDataStream& operator>>(QDataStream& stream, tFBFJItem& item)
{
    return stream >> item.time >> item.volume >> item.change >> item.price;
}
