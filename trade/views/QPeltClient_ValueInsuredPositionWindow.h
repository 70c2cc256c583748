#pragma once

#include "KelvoTrade_HoldTable.h"

class QTableWidgetItem;

// The value-insured holdings page "保价订单": one row per position with a
// value-insured quantity (bjnumber), from the column table
// "valueInsuretable"; closes with kind 2 and the flag set.
class QPeltClient_ValueInsuredPositionWindow final : public KelvoTrade_HoldTable
{
    Q_OBJECT

public:
    explicit QPeltClient_ValueInsuredPositionWindow(QWidget* parent = nullptr);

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
