/*
 * Fills the contract dialog from one order and blocks until the user closes it; closing it other
 * than by accepting returns false.
 */
#include "IndentureRunner.h"

#include "CenterOnScreen.h"
#include "QPeltClient_IndentureDialog.h"

bool runIndentureDialog(QWidget* parent, const QString& prefix, int smId, const IndentureInfo& info)
{
    QPeltClient_IndentureDialog dialog(parent);
    openOver(&dialog, parent);
    dialog.setOrderPrefix(prefix, smId);
    // An isBuy of 1 is passed as true; 0 or another value becomes false.
    dialog.setIndentureInfo(info.code, info.mpname, info.isBuy == 1, info.number, info.price, 0, info.pack,
                            info.daysText, info.quality, info.address, info.merpName, info.processCost, info.freight,
                            info.qualityCost, info.packCost, info.dealCost, info.weight, info.withListingUser,
                            info.listingUser);
    return dialog.exec() == QDialog::Accepted;
}
