#pragma once

#include <QObject>

class QWidget;

// The main window's two window-wide keys. F5 switches the chart page between
// K-line and time-sharing, or opens the time-sharing chart from the quote
// table when there is a commodity to show; Escape goes back. Both reach the
// main window's page and dispatcher through KelvoAnalyst_DispatcherUi.
class KelvoAnalyst_ShortcutHelper : public QObject
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_ShortcutHelper(QWidget* window);

public slots:
    void slot_ShortcutActivated();
};
