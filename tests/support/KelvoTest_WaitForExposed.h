#pragma once

#include "KelvoTest_WaitFor.h"

#include <QWidget>
#include <QWindow>

// Waits as kelvoTestWaitFor does until the widget's window is on the screen.
inline bool kelvoTestWaitForExposed(QWidget* widget, int timeoutMs = kKelvoTestPatienceMs)
{
    return kelvoTestWaitFor(
        [widget] {
            const QWindow* window = widget->window()->windowHandle();
            return window && window->isExposed();
        },
        timeoutMs);
}
