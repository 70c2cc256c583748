#pragma once

#include "QPeltClient_BatCloseOutWindow.h"

#include <QCheckBox>
#include <QTableWidget>

// The batch close-out's first row: its status and whether its tick may be
// sent by the next press ("ticked") or not ("held"); empty for another
// window.
inline QString batchCloseRow(QWidget* window)
{
    auto* batch = qobject_cast<QPeltClient_BatCloseOutWindow*>(window);
    if (!batch)
        return QString();
    const auto* tick = qobject_cast<QCheckBox*>(batch->table()->cellWidget(0, 0));
    const bool sendable = tick && tick->isEnabled() && tick->isChecked();
    return batch->table()->item(0, 6)->text() + (sendable ? " / ticked" : " / held");
}
