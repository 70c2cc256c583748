#pragma once

#include "tMerp.h"

#include <QDateTime>
#include <QMap>
#include <QSharedPointer>
#include <QString>

// A market of the market model with its commodities. It registers itself for
// scripts like a commodity does.
class tMarket
{
public:
    tMarket();
    ~tMarket();

    int handle;
    // The market's commodities by handle, and their handles by code.
    QMap<int, QSharedPointer<tMerp>> merps;
    QMap<QString, int> merpHandles;
    QString name;
    QDateTime expireTime;
    qint32 index = 0;
    // One 32-bit word: market type, market number (read back as a signed
    // 16-bit value) and whether its commodities can be traded.
    quint32 type : 3;
    qint32 id : 16;
    quint32 tradable : 1;
    // One 32-bit word: default scale factor of raw values and whether values
    // are multiplied by it (else divided).
    quint32 unit : 26;
    quint32 unitMultiplies : 1;

private:
    Q_DISABLE_COPY(tMarket)
};
