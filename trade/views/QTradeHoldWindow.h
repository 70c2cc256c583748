#pragma once

#include "KelvoTrade_HoldTable.h"

class QTableWidgetItem;

// The holdings page "未保价订单": one row per position with an ordinary
// quantity, from the column table "holdtable".
class QTradeHoldWindow final : public KelvoTrade_HoldTable
{
    Q_OBJECT

public:
    explicit QTradeHoldWindow(QWidget* parent = nullptr);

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
    void slot_rightMenuTableWidget(QTableWidgetItem* item);
    void slot_clearTableWidget();
};
