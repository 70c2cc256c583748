#pragma once

#include "QPeltClient_Request.h"

// Places an order, sent as "add_order" with Tag "data". Every field is a
// member of the parameter object under its own name; "number" is a real.
class QPeltClient_AddOrderRequestQ final : public QPeltClient_Request
{
public:
    QPeltClient_AddOrderRequestQ()
        : QPeltClient_Request(QStringLiteral("add_order"), QStringLiteral("data"))
    {
    }

    qint32 user = 0;
    QString mmcode;
    qint32 Isbuy = 0;
    double number = 0.0;
    double price = 0.0;
    qint32 doadverse = 0;
    qint32 matchid = 0;
    qint32 posid = 0;
    double loss = 0.0;
    double profit = 0.0;
    qint32 modetype = 0;
    qint32 makertype = 0;
    qint32 udtype = 0;
    double errorPrice = 0.0;
    // The position id in decimal, which the answer carries back.
    QString clidoid;
    qint32 address = 0;
    qint32 commodity = 0;
    QString username;

    // Everything but "clidoid", which the sender sets itself.
    void setOrderInfo(qint32 user, const QString& mmcode, qint32 Isbuy, double number, double price, qint32 doadverse,
                      qint32 posid, double loss, double profit, qint32 modetype, qint32 makertype, qint32 udtype,
                      double errorPrice, qint32 matchid, qint32 commodity, const QString& username, qint32 address);

    QString toJson() const override;
};
