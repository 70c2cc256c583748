#pragma once

#include "KelvoAnalystUi_Choose.h"

// Opens the quick chooser when a letter or a digit is typed, without Shift,
// Ctrl or Alt, over the window it watches (also when a child passed the key
// up), with that character already searched, its bottom-right corner at
// the bottom-right of the window's content area "cent". The key goes on to
// the window. A child of the window it watches.
class KelvoAnalystUi_Choose::Agent : public QObject
{
    Q_OBJECT

public:
    explicit Agent(QObject* watched);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
