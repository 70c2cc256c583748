/*
 * Shows the window first, then clears only the minimized bit of its state, leaving the other bits
 * alone, and raises and activates it; null does nothing.
 */
#include "KelvoAnalystUi_BringToFront.h"

#include "KelvoLogging.h"

#include <QDebug>
#include <QWidget>

void bringToFront(QWidget* window)
{
    if (!window)
        return;
    window->setVisible(true);
    window->activateWindow();
    if (!window->winId()) {
        qCDebug(lcCommon) << "error when SetForegroundWindow(hwnd)";
        return;
    }
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}
