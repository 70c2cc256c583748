#pragma once

class QWidget;

// Shows a top-level window, restores it when minimized (a maximized window
// stays maximized), raises it above other windows and activates it.
void bringToFront(QWidget* window);
