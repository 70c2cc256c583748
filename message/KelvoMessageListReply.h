#pragma once

#include "KelvoMessageSystemExport.h"

#include <QDateTime>
#include <QList>
#include <QString>

// A message channel's list reply: an XML document whose element children
// named "item" are the messages, each with "id", "dt", "url", "md5",
// "title" and "shortmsg" elements. Entries come in reply order, repeats
// included; a missing or malformed id reads 0 and a missing element an
// empty text. Titles and short texts are cut where they are read
// (ServerText::cut). Read on any thread.
class MESSAGE_EXPORT KelvoMessageListReply
{
public:
    struct Entry
    {
        int id = 0;
        QDateTime dt;
        QString url;
        QString md5;
        QString title;
        QString shortmsg;
    };

    // False, with no entries, when text is not well-formed XML.
    static bool read(const QString& text, QList<Entry>* entries);
};
