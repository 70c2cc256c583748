#pragma once

#include <QSet>
#include <QString>

// A commodity entry of the login result's market list.
struct tLoginMerp
{
    QString code;         // "mpcode"
    QString name;         // "mpname"
    double diff = 0.0;    // "diff"
    int precision = 0;    // "precision"
    int index = 0;        // the commodity's number (merpIndex)
    int unit = 0;         // "unit"
    int unitOperator = 0; // the market's "operator"
    QSet<int> sessionIds; // indexes of its tLoginSessions records ("OCTlist")
};
