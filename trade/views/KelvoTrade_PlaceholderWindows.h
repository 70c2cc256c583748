#pragma once

#include "KelvoTrade_Windows.h"

// Stand-ins for the windows not built yet: the pending-order view is a
// plain widget named after the class it stands for. KelvoTrade_ViewWindows
// hands it out beside the real views.
class KelvoTrade_PlaceholderWindows
{
public:
    static QWidget* createOrderWindow(QWidget* page);
};
