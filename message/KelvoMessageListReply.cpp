/*
 * Turns the XML text of a channel's list reply into entries: XmlRecordReader walks the document
 * and hands each record to a lambda, which converts its texts and appends an entry. The reader's
 * outcome then decides the result. A failed parse empties the list, while records beyond the limit
 * or nested too deeply are logged and the read still succeeds.
 */
#include "KelvoMessageListReply.h"

#include "KelvoLogging.h"
#include "ServerText.h"
#include "XmlRecordReader.h"

bool KelvoMessageListReply::read(const QString& text, QList<Entry>* entries, bool* cut)
{
    static const QStringList kFields = {QStringLiteral("id"),  QStringLiteral("dt"),    QStringLiteral("url"),
                                        QStringLiteral("md5"), QStringLiteral("title"), QStringLiteral("shortmsg")};
    entries->clear();
    if (cut)
        *cut = false;
    // The document element's children, so a declaration or a comment before
    // the list does not hide it; only the entries taken are kept.
    const XmlRecordReader reader(QStringLiteral("item"), Qt::CaseSensitive, kFields, kMaxEntries);
    const XmlRecordReader::Outcome outcome = reader.read(text, [entries](const XmlRecordReader::Record& item) {
        Entry entry;
        // An id such as "12x" fails to convert and gives 0.
        entry.id = item.text(QLatin1String("id")).toInt(nullptr, 10);
        // A text in another format gives an invalid QDateTime, not a failed read.
        entry.dt = QDateTime::fromString(item.text(QLatin1String("dt")), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        entry.url = item.text(QLatin1String("url"));
        entry.md5 = item.text(QLatin1String("md5"));
        entry.title = ServerText::cut(item.text(QLatin1String("title")));
        entry.shortmsg = ServerText::cut(item.text(QLatin1String("shortmsg")));
        entries->append(entry);
    });
    if (!outcome.ok) {
        // Records ahead of the XML error may already have been appended.
        entries->clear();
        return false;
    }
    if (outcome.more)
        qCWarning(lcMessage) << "a message list holds more than" << kMaxEntries << "messages; the rest is not read";
    if (outcome.tooDeep > 0)
        qCWarning(lcMessage) << "a message list holds" << outcome.tooDeep << "messages nested deeper than"
                             << XmlRecordReader::kMaxDepth << "levels; they are not read";
    if (cut)
        *cut = outcome.more;
    return true;
}
