#pragma once

#include "QPeltClient_Request.h"

// Asks for the listings of a commodity: {"Isbuy","length","mcode","start"},
// sent as "select_dorder_buy" or "select_dorder_sell" with Tag "diary".
class QPeltClient_OrderSelect final : public QPeltClient_Request
{
public:
    // bc "select_dorder_buy" or "select_dorder_sell".
    explicit QPeltClient_OrderSelect(const QString& bc)
        : QPeltClient_Request(bc, QStringLiteral("diary"))
    {
    }

    QString mcode;
    qint32 Isbuy = 0;
    // The first listing wanted and how many at most.
    qint32 start = 0;
    qint32 length = 0;

    QString toJson() const override;
};
