#pragma once

#include "tBar.h"

#include <QSharedPointer>
#include <QStringList>
#include <QVector>

// One line per bar, "MM-dd hh:mm:ss open high low close volume", so a
// comparison shows what differs.
inline QStringList describeBars(const QVector<QSharedPointer<tBar>>& bars)
{
    QStringList lines;
    for (const QSharedPointer<tBar>& bar : bars)
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(bar->time.toString(QStringLiteral("MM-dd hh:mm:ss")))
                     .arg(bar->open)
                     .arg(bar->high)
                     .arg(bar->low)
                     .arg(bar->close)
                     .arg(bar->volume);
    return lines;
}
