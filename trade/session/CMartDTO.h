#pragma once

#include <QString>

// One market of the login reply ("martlist"), kept in martMap by mtid. Only
// merchandise of markets with mttype 0 enters the margin and floating-profit
// sums.
struct CMartDTO
{
    qint32 mtid = 0;
    QString mtname = QStringLiteral("");
    qint32 mttype = 0;
};
