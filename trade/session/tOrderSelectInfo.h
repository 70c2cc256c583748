#pragma once

#include <QString>

// One listing of a commodity: a standing offer the trade server keeps.
struct tOrderSelectInfo
{
    qint32 id = 0;
    QString ip; // "SystemAuto" in any letter case marks a system listing
    qint32 user = 0;
    QString mmcode;
    QString time;
    // Empty after reading; the listing tables fill in the merchandise name.
    QString mpname;
    bool isbuy = false;
    double number = 0;
    double oddnumber = 0; // the quantity shown
    double adverse = 0;
    double price = 0;
    qint32 matchid = 0;
    qint32 modetype = 0;
    qint32 udtype = 0;
    double loss = 0;
    double profit = 0;
    qint32 commodity = 0; // merchandise detail id (SMid)
    qint32 packing = 0;
    qint32 rolex = 0;
    qint32 address = 0;
    qint32 delDay = 0;
    // 2 an ordinary listing, 3 a system listing.
    qint32 listKind = 0;
    // For a system listing, cpUserName.
    QString username;
    // The name of the merchandise detail found for the listing, or empty.
    QString SMName;
};
