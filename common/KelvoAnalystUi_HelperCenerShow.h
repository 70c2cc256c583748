#pragma once

#include <QObject>

// Centres a window when it is first shown: over the visible main window, or
// on the first screen's available area when there is none (or the window is
// the main window itself). It deletes itself afterwards, so later shows
// leave the window where it is. A window first shown maximized or full
// screen is not moved.
class KelvoAnalystUi_HelperCenerShow : public QObject
{
    Q_OBJECT

public:
    explicit KelvoAnalystUi_HelperCenerShow(QObject* target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
