#pragma once

#include "tSetting.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

// One message class: a title button (images from the stem `ico`, placed by
// `priority`) and its channels in configuration order.
struct tClassSetting
{
    QString name;
    QString ico;
    int priority = 0;
    QList<QSharedPointer<tSetting>> items;
};
