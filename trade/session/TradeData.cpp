/*
 * Defines the shared trade data and compares the held quantity with that of the previous call.
 */
#include "TradeData.h"

QMap<QString, CMerpDTO> merpMap;
QMap<qint32, CMartDTO> martMap;
QMap<qint32, MerpDInfo> merpDInfoMap;
QMap<QString, QSharedPointer<tPriceDataT>> priceMap;
QMap<QString, CMerpDTO> hostMerpMap;
QList<COrderDTO> orderList;
QList<CPositionsDTO> positionList;
BankRoll bankRoll;
double availableFunds = 0;
qint64 heldTotal = 0;
QString cpUserName;
QString unitText;

bool heldTotalDecreased()
{
    qint64 sum = 0;
    for (const CPositionsDTO& position : qAsConst(positionList))
        sum += position.number;
    const bool decreased = heldTotal > sum;
    // Stored on every call, so a fall is reported once: sums of 5, 3, 3 give false, true, false.
    heldTotal = sum;
    return decreased;
}
