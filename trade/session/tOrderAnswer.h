#pragma once

#include <QString>

// The answer to add_order and to del_order; result 1 is success.
struct tOrderAnswer
{
    qint32 user = 0;
    qint32 result = 0;
    qint32 orderid = 0;
    QString info;
    // The client's position id that an add_order request carried.
    QString clidoid;
};
