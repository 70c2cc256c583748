/*
 * Holds the one forum page and passes the host's commands on to it.
 */
#include "IForumInterface.h"

#include "KelvoAnalystForum_MainWindow.h"

QPointer<KelvoAnalystForum_MainWindow> IForumInterface::sMainWindow;

QWidget* IForumInterface::createWidget(QWidget* parent)
{
    // The QPointer turns null when the page is deleted, so the next call makes a new one under the
    // parent given then.
    if (!sMainWindow)
        sMainWindow = new KelvoAnalystForum_MainWindow(parent);
    return sMainWindow;
}

int IForumInterface::command(QString cmd, const QVariant& value)
{
    KelvoAnalystForum_MainWindow* page = sMainWindow;
    if (!page)
        return 0;
    if (cmd == QLatin1String("SetBlogSvrAddress")) {
        page->readServerAddress();
        page->refresh();
    } else if (cmd == QLatin1String("RefreshFid")) {
        // toInt() gives 0 for a value that is no number.
        page->refreshPanels(true, value.toInt());
    } else if (cmd == QLatin1String("RefreshNid")) {
        page->refreshPanels(false, value.toInt());
    }
    return 0;
}
