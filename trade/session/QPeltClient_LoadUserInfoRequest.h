#pragma once

#include "QPeltClient_Request.h"

// The account load: {"info","user"}, sent as "load_userinfo" with Tag "data".
class QPeltClient_LoadUserInfoRequest final : public QPeltClient_Request
{
public:
    QPeltClient_LoadUserInfoRequest()
        : QPeltClient_Request(QStringLiteral("load_userinfo"), QStringLiteral("data"))
    {
    }

    qint32 user = 0;
    qint32 info = 0;

    QString toJson() const override;
};
