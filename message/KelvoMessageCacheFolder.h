#pragma once

#include "KelvoMessageSystemExport.h"

#include <QDateTime>
#include <QString>

// The message page's cache folder, DIRBASE + "message/": cached message
// bodies and "MessageID.ini".
class MESSAGE_EXPORT KelvoMessageCacheFolder
{
public:
    // Creates the folder when missing (one level) and removes every plain file
    // created more than two days before `now`; a file that cannot be removed
    // stays. Returns the folder's path, ending in "/"; empty, touching
    // nothing, while no data folder is published.
    static QString prepare(const QDateTime& now = QDateTime::currentDateTime());
};
