/*
 * Folds, copies and streams bars of both forms. The form flag goes first in the stream because it
 * decides whether an amount follows the volume.
 */
#include "tBar.h"

#include "RecordTime.h"

#include <QDataStream>

tBar::tBar(bool extended)
    : m_extended(extended)
{
}

void tBar::setAmount(double value)
{
    if (m_extended)
        m_amount = value;
    else
        open = value;
}

bool tBar::merge(const tBar& newer)
{
    // Compared before the assignments below, which would hide the difference. An extended bar's
    // amount is neither merged nor counted as a change.
    const bool changed = newer.close != close || newer.high > high || newer.low < low || newer.volume != volume;
    close = newer.close;
    if (newer.high > high)
        high = newer.high;
    if (newer.low < low)
        low = newer.low;
    volume = newer.volume;
    return changed;
}

void tBar::copyValues(const tBar& other)
{
    // In this order, so a plain bar ends with the other's open.
    setAmount(other.amount());
    open = other.open;
    close = other.close;
    high = other.high;
    low = other.low;
    volume = other.volume;
}

QDataStream& operator<<(QDataStream& stream, const tBar& bar)
{
    stream << bar.isExtended() << bar.open << bar.close << bar.high << bar.low << bar.volume;
    if (bar.isExtended())
        stream << bar.amount();
    return stream << bar.time;
}

QDataStream& operator>>(QDataStream& stream, tBar& bar)
{
    bool extended = false;
    stream >> extended;
    // Reading into a separate bar and assigning it whole gives the target the stream's form too,
    // whatever form it had before.
    tBar read(extended);
    stream >> read.open >> read.close >> read.high >> read.low >> read.volume;
    if (extended)
        stream >> read.m_amount;
    stream >> read.time;
    read.time = recordTime(read.time);
    bar = read;
    return stream;
}
