#include "QTradeHoldWindow.h"

#include "KelvoTrade_BatchCloseMenu.h"

namespace {

KelvoTrade_HoldTable::Variant variant()
{
    // The class's own cached column indexes, resolved once for the run.
    static KelvoTrade_ColumnCache cache;
    return {QStringLiteral("QTradeHoldWindow"), QStringLiteral("m_positionTableWidget"), QStringLiteral("holdtable"), QStringLiteral("HW_"), false, KelvoTrade_HoldTable::CloseKindOfButton, 0.99, 44, 10, &cache};
}

} // namespace

QTradeHoldWindow::QTradeHoldWindow(QWidget* parent)
    : KelvoTrade_HoldTable(variant(), parent)
{
    connectSession(SLOT(slot_rightMenuTableWidget(QTableWidgetItem*)));
}

void QTradeHoldWindow::slot_showPositionsList(QList<CPositionsDTO>& position_list)
{
    showPositionsList(position_list);
}

void QTradeHoldWindow::slot_pingchang()
{
    pingchang(sender());
}

// The delivery, stop-loss and contract windows are not built yet: their
// buttons do nothing.
void QTradeHoldWindow::slot_deliver() { }

void QTradeHoldWindow::slot_showChangePositionPrice() { }

void QTradeHoldWindow::slot_showIndenture() { }

void QTradeHoldWindow::slot_showDeliverWindow() { }

void QTradeHoldWindow::slot_rightMenuTableWidget(QTableWidgetItem* item)
{
    runBatchCloseMenu(item, column(PRODUCT_ID), column(ORDER_TYPE), 0);
}

void QTradeHoldWindow::slot_clearTableWidget()
{
    clearTableWidget();
}
