#pragma once

#include "QPeltClient_Request.h"

// The trade login: {"loginname","loginpwd"}, sent with Bc and Tag "login".
class QPeltClient_LoginRequest final : public QPeltClient_Request
{
public:
    QPeltClient_LoginRequest()
        : QPeltClient_Request(QStringLiteral("login"), QStringLiteral("login"))
    {
    }

    QString loginname;
    // As typed; "loginpwd" carries its dashed MD5 of the UTF-16 units, or
    // the password itself while the process runs with "-clrtxt{~~##~~}..".
    QString password;

    QString toJson() const override;
};
