#pragma once

#include "QPeltClient_Request.h"

// Changes a position's stop-loss and take-profit prices: {"loss","posid",
// "profit"}, sent as "update_position" with Tag "data"; it carries no user.
class QPeltClient_changeLoweHighRequest final : public QPeltClient_Request
{
public:
    QPeltClient_changeLoweHighRequest()
        : QPeltClient_Request(QStringLiteral("update_position"), QStringLiteral("data"))
    {
    }

    qint32 posid = 0;
    double loss = 0.0;
    double profit = 0.0;

    QString toJson() const override;
};
