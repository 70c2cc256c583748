#pragma once

#include "QPeltClient_Request.h"

// Cancels a pending order: {"orderid","user"}, sent as "del_order" with Tag
// "data". The order id goes out unsigned.
class QPeltClient_DeleteOrderRequest final : public QPeltClient_Request
{
public:
    QPeltClient_DeleteOrderRequest()
        : QPeltClient_Request(QStringLiteral("del_order"), QStringLiteral("data"))
    {
    }

    qint32 user = 0;
    quint32 orderid = 0;

    QString toJson() const override;
};
