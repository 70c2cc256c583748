#pragma once

#include "KelvoAnalystUi_Choose.h"

// Deletes the top-level window of a watched widget that loses the focus
// (the quick chooser); the event goes on.
class KelvoAnalystUi_Choose::DeleteOnFocusOut : public QObject
{
    Q_OBJECT

public:
    explicit DeleteOnFocusOut(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
