#pragma once

class QTableWidgetItem;

// The right-click menu of the holdings tables: for CompanyName "jx" or "qz"
// (OtherFun not "1") a right press on item offers "批量平仓", which runs
// the batch close-out in mode for the code and direction in the item's
// row (the cells of codeColumn and sideColumn). Anything else does nothing.
void runBatchCloseMenu(QTableWidgetItem* item, int codeColumn, int sideColumn, int mode);
