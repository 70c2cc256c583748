#pragma once

class QString;
class QWidget;

// The step of the message box helper that shows one box and waits for the
// answer. The program's box is the default; tests put a recorder in its
// place (KelvoAnalystUi_MessageBoxHelper::setRunner).
class KelvoAnalystUi_MessageBoxRunner
{
public:
    // True when the user accepted the box. `parent` is the window the box
    // belongs to, null when there is none.
    virtual bool run(const QString& text, bool withCancel, QWidget* parent) = 0;

protected:
    ~KelvoAnalystUi_MessageBoxRunner() = default;
};
