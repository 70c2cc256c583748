#pragma once

#include "KelvoTrade_Windows.h"

// Stand-ins for the windows not built yet: the class window is a plain
// dialog named after the class it stands for; forms do not open.
// KelvoTrade_ViewWindows hands these out beside the real views.
class KelvoTrade_PlaceholderWindows
{
public:
    static QWidget* createMerpClassWindow();
    static void showMerpClass(QWidget* classWindow, const QString& code);
    static void openSimulantApplyWindow(QKelvoTrade* session);
    static void openChangePasswordWindow();
};
