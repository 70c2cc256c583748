/*
 * Sets up one variant of the shared holdings table and forwards its slots to the base class, which
 * does the work.
 */
#include "QPeltClient_HoldWindow.h"

namespace {

KelvoTrade_HoldTable::Variant variant()
{
    // The class's own cached column indexes, resolved once for the run.
    static KelvoTrade_ColumnCache cache;
    // The address of the static cache is handed out, so it stays valid for every table of this
    // class.
    return {QStringLiteral("QPeltClient_HoldWindow"), QStringLiteral("m_positionTableWidget"), QStringLiteral("holdtable"), QStringLiteral("HW_"), false, KelvoTrade_HoldTable::AlwaysT5, 0.99, 44, 10, &cache};
}

} // namespace

QPeltClient_HoldWindow::QPeltClient_HoldWindow(QWidget* parent)
    : KelvoTrade_HoldTable(variant(), parent)
{
    // The slot is named as a string, so renaming it is not caught by the compiler.
    connectSession(SLOT(slot_rightMenuTableWidget()));
    addDeliverAction();
}

void QPeltClient_HoldWindow::slot_showPositionsList(QList<CPositionsDTO>& position_list)
{
    showPositionsList(position_list);
}

void QPeltClient_HoldWindow::slot_pingchang()
{
    // sender() is only meaningful while a signal is being delivered, so it is read here, directly
    // in the slot, and passed on.
    pingchang(sender());
}

void QPeltClient_HoldWindow::slot_deliver()
{
    deliver(sender());
}

void QPeltClient_HoldWindow::slot_showChangePositionPrice()
{
    showChangePositionPrice(sender());
}

void QPeltClient_HoldWindow::slot_showIndenture()
{
    showIndenture(sender());
}

void QPeltClient_HoldWindow::slot_showDeliverWindow()
{
    showDeliverWindow();
}

// This table has no batch close-out.
void QPeltClient_HoldWindow::slot_rightMenuTableWidget() { }

void QPeltClient_HoldWindow::slot_clearTableWidget()
{
    clearTableWidget();
}
