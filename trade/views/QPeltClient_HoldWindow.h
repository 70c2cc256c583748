#pragma once

#include "KelvoTrade_HoldTable.h"

// The one holdings page "持仓信息" of OtherFun "1": the rows of
// QTradeHoldWindow; both close buttons close as T+5 with their own text, and
// a right press does nothing.
class QPeltClient_HoldWindow final : public KelvoTrade_HoldTable
{
    Q_OBJECT

public:
    explicit QPeltClient_HoldWindow(QWidget* parent = nullptr);

signals:
    // Declared for the windows that connect to it; never emitted.
    void signal_merpDeliverResponse();

public slots:
    void slot_showPositionsList(QList<CPositionsDTO>& position_list);
    void slot_pingchang();
    void slot_deliver();
    void slot_showChangePositionPrice();
    void slot_showIndenture();
    void slot_showDeliverWindow();
    void slot_rightMenuTableWidget();
    void slot_clearTableWidget();
};
