#pragma once

#include <QtGlobal>

// The account's funds, read from the top-level keys of the same names in the
// account replies' parameter object.
struct BankRoll
{
    qint32 user = 0;  // account id
    double price = 0; // balance
    qint32 status = 0;
    double outfreezing = 0;       // frozen for withdrawal
    double orderfreezing = 0;     // frozen by pending orders
    double positionsfreezing = 0; // frozen by positions
};
