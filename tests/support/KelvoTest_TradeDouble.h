#pragma once

#include "ITradeInf.h"

#include <QList>
#include <QVariant>

// The trading plug-in as the program sees it: every command recorded.
class KelvoTest_TradeDouble : public ITradeInf
{
public:
    struct Command
    {
        int cmd;
        QVariant paras;
    };

    void sendCommand(int cmd, QVariant paras) override;
    QWidget* widgetFor(QWidget* host, int which) override;
    bool isTestUser() override;

    QList<Command> commands;
};
