#pragma once

#include "KelvoTrade_Windows.h"

// Stand-ins for the windows not built yet: the pending-order view and the
// class window are plain widgets named after the classes they stand for;
// forms do not open. KelvoTrade_ViewWindows hands these
// out beside the real views.
class KelvoTrade_PlaceholderWindows
{
public:
    static QWidget* createOrderWindow(QWidget* page);
    static QWidget* createMerpClassWindow();
    static void showMerpClass(QWidget* classWindow, const QString& code);
    static void openSimulantApplyWindow(QKelvoTrade* session);
    static void openChangePasswordWindow();
};
