#pragma once

#include "Singleton.h"

#include <QObject>

class QWidget;

class KelvoAnalystUi_MessageBoxRunner;

// The program's one way to tell the user something or ask yes or no: one
// modal box per call, over the window it answers when the caller names it,
// else over the window in use, else over the window the helper belongs to
// (its Qt parent).
// Calls made while boxes are open nest; beyond eleven open boxes a call is
// refused, since a program that stacks that many has gone wrong.
class KelvoAnalystUi_MessageBoxHelper : public QObject, public Singleton<KelvoAnalystUi_MessageBoxHelper>
{
    Q_OBJECT

public:
    explicit KelvoAnalystUi_MessageBoxHelper(QObject* parent = nullptr);

    // True when the user pressed OK; false for every other ending and for a
    // refused call.
    // `over` is the window the box answers, such as the dialog whose button
    // was pressed. Invokable: code below the shell reaches it through
    // ProgramMessageBox.
    Q_INVOKABLE bool showMessage(const QString& text, bool withCancel, QWidget* over = nullptr);

    // Boxes currently in their modal loop.
    int openBoxes() const { return m_openBoxes; }

    // Puts another way of showing boxes in place, process-wide; null brings
    // back the program's box. The runner is not owned.
    static void setRunner(KelvoAnalystUi_MessageBoxRunner* runner);

private:
    int m_openBoxes = 0;
};
