#pragma once

#include <QString>

#include <functional>

class QWidget;

// The program's one bounded message box for code below the shell: the
// helper the main window publishes as the application property
// "KelvoAnalystUi_MessageBoxHelper" shows the box, with its bound on open
// boxes, over `over` (else over the window in use). GUI thread only.
namespace ProgramMessageBox {

// True when the user pressed OK; false for every other ending, and when no
// helper is published (no main window yet or any more: nothing is shown).
bool show(const QString& text, bool withCancel = false, QWidget* over = nullptr);

// A call that shows `text` (OK only) when it runs, for news that comes
// later: over `over` while that window is still there, else over the
// window in use.
std::function<void()> later(const QString& text, QWidget* over);

} // namespace ProgramMessageBox
