#pragma once

#include "KelvoAnalystUi_MainWindow.h"

#include <QObject>
#include <QStringList>

// The four left tabs: the group of pages the current function belongs to,
// or the message page's classes, with the current one checked.
class KelvoAnalystUi_MainWindow::LeftBtnHelper : public QObject
{
public:
    struct Place
    {
        int group; // 0 or 1; -1 for a function in neither group
        int entry; // the tab entry of the function; -1 when none
    };

    explicit LeftBtnHelper(KelvoAnalystUi_MainWindow* window);

    // The group shown for a function and the function's own entry.
    static Place groupOf(int func);
    // Message classes for 17 to 117, else the page group.
    void select(int func);
    void showPageGroup(int func);
    // Class k on tab k with "func" 17 + k; tabs beyond the classes stay as
    // they are.
    void showMessageClasses(int func, const QStringList& classNames);

private:
    KelvoAnalystUi_MainWindow* m_window;
};
