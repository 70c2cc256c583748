#pragma once

#include "KelvoMessageForumExport.h"

#include <QPointer>
#include <QString>
#include <QVariant>

class KelvoAnalystForum_MainWindow;
class QWidget;

// The forum library's entry points for the host.
class FORUM_EXPORT IForumInterface
{
public:
    // The forum page; null before the first createWidget and once the host
    // has destroyed it.
    static QPointer<KelvoAnalystForum_MainWindow> sMainWindow;

    // The forum page, made on the first call with that parent; later calls
    // return the same page.
    static QWidget* createWidget(QWidget* parent);
    // Host commands, compared exactly: "SetBlogSvrAddress" re-reads the
    // configuration's forum section and reloads the page, "RefreshFid" (board
    // id) and "RefreshNid" (news category id) reload the panels showing that
    // id. Until the page exists every command does nothing. Returns 0.
    static int command(QString cmd, const QVariant& value);
};
