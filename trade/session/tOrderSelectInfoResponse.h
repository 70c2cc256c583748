#pragma once

#include "tOrderSelectInfo.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

// One listing answer: the listings in the order the server sent them.
struct tOrderSelectInfoResponse
{
    // The mmcode of the first listing that has one.
    QString mmcode;
    QList<QSharedPointer<tOrderSelectInfo>> list;
};
