#pragma once

#include "KelvoMessageForumExport.h"

#include <QString>
#include <QVariant>

class QWidget;

// The forum library's entry points for the host.
class FORUM_EXPORT IForumInterface
{
public:
    // Host commands: "SetBlogSvrAddress", "RefreshFid" (board id),
    // "RefreshNid" (news category id); compared exactly. Until the forum page
    // exists every command does nothing. Always returns 0.
    static int command(QString cmd, const QVariant& value);
    // The forum page, made on the first call with that parent and the same
    // page afterwards; null in a build without a forum page.
    static QWidget* createWidget(QWidget* parent);
};
