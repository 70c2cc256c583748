/*
 * Offers a one-entry menu on a table row and, once it is chosen, runs a modal dialog filled from
 * that row. Both steps run nested event loops inside the one call, so the table can change before
 * it returns.
 */
#include "KelvoTrade_BatchCloseMenu.h"

#include "CenterOnScreen.h"
#include "QPeltClient_BatCloseOutWindow.h"
#include "TradeSettings.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QTableWidget>

namespace {

QString cellText(QTableWidget* table, int row, int column)
{
    // A missing table, a column of -1 or a cell without an item all read as empty text.
    const QTableWidgetItem* item = table && column >= 0 ? table->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

} // namespace

void runBatchCloseMenu(QTableWidgetItem* item, int codeColumn, int sideColumn, int mode)
{
    if (CompanyName != QLatin1String("qz") && CompanyName != QLatin1String("jx"))
        return;
    if (OtherFun == QLatin1String("1") || QGuiApplication::mouseButtons() != Qt::RightButton || !item)
        return;
    // Read before the menu runs: quotes and account replies may remove rows
    // (and the pressed item) meanwhile.
    QTableWidget* table = item->tableWidget();
    const int row = table ? item->row() : -1;
    const QString code = cellText(table, row, codeColumn);
    const QString side = cellText(table, row, sideColumn);
    QMenu menu;
    QAction* batch = menu.addAction(QStringLiteral("批量平仓"));
    batch->setProperty("type", 1);
    // Null when the menu is dismissed without a choice.
    const QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen || chosen->property("type").toInt() != 1)
        return;
    QPeltClient_BatCloseOutWindow dialog(nullptr);
    openOver(&dialog, table);
    // The row's values must be set before exec(), which blocks until the dialog closes.
    dialog.setCloseInfo(code, side, mode);
    dialog.exec();
}
