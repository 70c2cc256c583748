#pragma once

#include <QString>

// The answer to update_position and to delivery; result 0 is success, -1
// an answer without a result.
struct tPositionAnswer
{
    qint32 result = 0;
    qint32 user = 0;
    QString info;
    QString clidoid;
};
