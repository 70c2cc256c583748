/*
 * Streams a point field by field; both operators must keep the same order, which is not the order
 * of declaration.
 */
#include "tFBFJItem.h"

#include "RecordTime.h"

#include <QDataStream>

QDataStream& operator<<(QDataStream& stream, const tFBFJItem& item)
{
    return stream << item.time << item.volume << item.change << item.price;
}

QDataStream& operator>>(QDataStream& stream, tFBFJItem& item)
{
    stream >> item.time >> item.volume >> item.change >> item.price;
    item.time = recordTime(item.time);
    return stream;
}
