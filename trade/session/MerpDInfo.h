#pragma once

#include <QString>

// One merchandise detail of the merchandise property web service (array
// "mer"), kept in merpDInfoMap by SMid. Each field is read from the key of
// its own name; the *Cale fields are fee modes, the *Cost fields their fees.
struct MerpDInfo
{
    qint32 SMid = 0;
    qint32 SMMUid = 0; // member id
    QString MUName;    // member name
    QString SMMcode;   // merchandise code
    QString SMName;    // merchandise name
    qint32 SMCale = 0;
    double SMCost = 0;
    QString SMImg;
    QString SMDescription;
    QString SAAddr; // delivery address
    qint32 SACale = 0;
    double SACost = 0;
    qint32 SDDays = 0; // delivery days
    qint32 SDCale = 0;
    double SDCost = 0;
    QString SPPack; // packing
    qint32 SPCale = 0;
    double SPCost = 0;
    QString SQQuality; // quality
    qint32 SQCale = 0;
    double SQCost = 0;
};
