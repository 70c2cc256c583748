#pragma once

#include "KelvoAnalystUi_MainWindow.h"

#include <QObject>

class QPushButton;
class QWidget;

// Hosts a plug-in's widget in one of the window's panels and gives the panel
// a close button in its top-right corner. The button carries the panel's
// "func" and "para" and reaches the window's button slot; it keeps its place
// when the panel is resized.
class KelvoAnalystUi_MainWindow::SubUiHelper : public QObject
{
public:
    explicit SubUiHelper(KelvoAnalystUi_MainWindow* window);

    // Makes the close button on the container the first time, then places
    // it 18 x 18 at (container width - 25, 2): 7 pixels from the right edge.
    QPushButton* addCloseButton(QWidget* container);
    QPushButton* closeButton() const { return m_closeButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    KelvoAnalystUi_MainWindow* m_window;
    QPushButton* m_closeButton = nullptr;
};
