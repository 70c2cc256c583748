/*
 * Adapts the shared holdings table to value-insured positions. The constructor passes the base a
 * variant describing this page; after that the slots hand listing, closing and clearing to
 * inherited methods, and a clicked item to the batch-close menu.
 */
#include "QPeltClient_ValueInsuredPositionWindow.h"

#include "KelvoTrade_BatchCloseMenu.h"

namespace {

KelvoTrade_HoldTable::Variant variant()
{
    // The class's own cached column indexes, resolved once for the run.
    static KelvoTrade_ColumnCache cache;
    // The cache is static because the base receives its address; all windows of this class share
    // it.
    return {QStringLiteral("QPeltClient_ValueInsuredPositionWindow"), QStringLiteral("m_ValuepositionTableWidget"), QStringLiteral("valueInsuretable"), QStringLiteral("VW_"), true, KelvoTrade_HoldTable::ValueInsured, 0.98, 45, 0, &cache};
}

} // namespace

QPeltClient_ValueInsuredPositionWindow::QPeltClient_ValueInsuredPositionWindow(QWidget* parent)
    : KelvoTrade_HoldTable(variant(), parent)
{
    // SLOT() yields text matched at run time, so renaming the slot or changing its parameters
    // still compiles but breaks the connection.
    connectSession(SLOT(slot_rightMenuTableWidget(QTableWidgetItem*)));
    addDeliverAction();
}

void QPeltClient_ValueInsuredPositionWindow::slot_showPositionsList(QList<CPositionsDTO>& position_list)
{
    showPositionsList(position_list);
}

void QPeltClient_ValueInsuredPositionWindow::slot_pingchang()
{
    // sender() is null unless a signal invoked this slot, so a direct call passes no button.
    pingchang(sender());
}

// The delivery, stop-loss and contract windows are not built yet: their
// buttons do nothing.
void QPeltClient_ValueInsuredPositionWindow::slot_deliver() { }

void QPeltClient_ValueInsuredPositionWindow::slot_showChangePositionPrice() { }

void QPeltClient_ValueInsuredPositionWindow::slot_showIndenture() { }

void QPeltClient_ValueInsuredPositionWindow::slot_showDeliverWindow() { }

void QPeltClient_ValueInsuredPositionWindow::slot_rightMenuTableWidget(QTableWidgetItem* item)
{
    // Columns are looked up on each call; the final 1 differs from the 0 passed by
    // QTradeHoldWindow.
    runBatchCloseMenu(item, column(PRODUCT_ID), column(ORDER_TYPE), 1);
}

void QPeltClient_ValueInsuredPositionWindow::slot_clearTableWidget()
{
    clearTableWidget();
}
