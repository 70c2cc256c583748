/*
 * Fills the forum panel once, at construction; the close button carries its function code and
 * argument as dynamic properties.
 */
#include "KelvoAnalystUi_MainWindow_ForumHelper.h"

#include "IForumInterface.h"

#include <QHBoxLayout>
#include <QPushButton>

KelvoAnalystUi_MainWindow::ForumHelper::ForumHelper(KelvoAnalystUi_MainWindow* window, QWidget* container)
    : SubUiHelper(window)
{
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 23, 0, 0);
    QWidget* page = IForumInterface::createWidget(container);
    // Leaving here means a panel without a page gets no event filter and no close button.
    if (!page) {
        container->hide();
        return;
    }
    layout->addWidget(page);
    container->installEventFilter(this);
    QPushButton* close = addCloseButton(container);
    close->setProperty("func", FUNC_FORUM_PANEL);
    close->setProperty("para", 0);
}
