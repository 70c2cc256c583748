#pragma once

#include "KelvoMessageSystemExport.h"

#include <QDateTime>
#include <QList>
#include <QString>

// A message channel's list reply: an XML document whose element children
// named "item" are the messages, each with "id", "dt", "url", "md5",
// "title" and "shortmsg" elements. Entries come in reply order, repeats
// included, the first kMaxEntries of them; a missing or malformed id reads
// 0 and a missing element an empty text; an entry nested too deeply is
// skipped (XmlRecordReader). Titles and short texts are cut where they are
// read (ServerText::cut). Read on any thread.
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

    // The entries of a reply read at most: ten pages of ten. The rows of a
    // channel grow by no more than that per reply, whatever a server sends;
    // older messages come with the next page, asked below the oldest held.
    static constexpr int kMaxEntries = 100;

    // False, with no entries, when text is not well-formed XML. `cut` (when
    // given) says whether more entries followed the ones read.
    static bool read(const QString& text, QList<Entry>* entries, bool* cut = nullptr);
};
