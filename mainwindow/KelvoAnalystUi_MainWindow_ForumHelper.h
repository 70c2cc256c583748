#pragma once

#include "KelvoAnalystUi_MainWindow_SubUiHelper.h"

// Puts the forum library's page into the forum panel, with the panel's
// close button (FUNC_FORUM_PANEL, para 0). Without a page from the library
// the panel stays hidden.
class KelvoAnalystUi_MainWindow::ForumHelper : public KelvoAnalystUi_MainWindow::SubUiHelper
{
public:
    ForumHelper(KelvoAnalystUi_MainWindow* window, QWidget* container);
};
