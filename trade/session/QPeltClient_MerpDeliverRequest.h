#pragma once

#include "QPeltClient_Request.h"

// Delivers (part of) a position: {"Isbuy","address","clidoid","mmcode",
// "number","posid","user"}, sent as "delivery" with Tag "data". The quantity
// is whole; every delivery carries "clidoid" "111111".
class QPeltClient_MerpDeliverRequest final : public QPeltClient_Request
{
public:
    QPeltClient_MerpDeliverRequest()
        : QPeltClient_Request(QStringLiteral("delivery"), QStringLiteral("data"))
    {
    }

    qint32 user = 0;
    QString mmcode;
    qint32 Isbuy = 0;
    qint32 number = 0;
    QString clidoid = QStringLiteral("111111");
    qint32 posid = 0;
    qint32 address = 0;

    // Everything but the position, which the sender sets itself.
    void setDeliverInfo(qint32 user, const QString& mmcode, qint32 Isbuy, qint32 number, qint32 address);

    QString toJson() const override;
};
