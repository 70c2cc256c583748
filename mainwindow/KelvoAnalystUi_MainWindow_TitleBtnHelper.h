#pragma once

#include "KelvoAnalystUi_MainWindow.h"

#include <QObject>
#include <QSet>

class QDomNode;
class QPushButton;

// The title bar's buttons beyond the form's fixed four: those of the
// configuration's titlebtns section, rebuilt after every login, and those
// other pages ask for. Buttons stand ordered by their "priority" property
// (the fixed ones count as 0), rising from left to right.
class KelvoAnalystUi_MainWindow::TitleBtnHelper : public QObject
{
public:
    explicit TitleBtnHelper(KelvoAnalystUi_MainWindow* window);

    // Makes a title button and places it right of the last button whose
    // priority is lower, or at the far left; its clicks reach the window.
    void insertButton(QPushButton** out, int priority);
    // Replaces the configured buttons with those of titlebtns the user may
    // see: visitors miss guesthide 1, test users any simulatehide.
    void loadButtons(const QDomNode& titlebtns);

    const QSet<QPushButton*>& configuredButtons() const { return m_buttons; }

private:
    KelvoAnalystUi_MainWindow* m_window;
    QSet<QPushButton*> m_buttons;
};
