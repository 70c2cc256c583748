#include "KelvoMessageListReply.h"

#include "KelvoLogging.h"
#include "ServerText.h"

#include "XmlRecordReader.h"

#include <QDomElement>
#include <QXmlStreamReader>

namespace {

QString childText(const QDomElement& item, const char* name)
{
    return item.firstChildElement(QLatin1String(name)).text();
}

} // namespace

bool KelvoMessageListReply::read(const QString& text, QList<Entry>* entries, bool* cut)
{
    entries->clear();
    if (cut)
        *cut = false;
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    bool more = false;
    // The document element's children, so a declaration or a comment before
    // the list does not hide it; only the entries taken are built.
    const bool ok = XmlRecordReader::forEach(reader, QStringLiteral("item"), Qt::CaseSensitive, kMaxEntries,
                                             [entries](const QDomElement& item) {
        Entry entry;
        entry.id = childText(item, "id").toInt(nullptr, 10);
        entry.dt = QDateTime::fromString(childText(item, "dt"), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        entry.url = childText(item, "url");
        entry.md5 = childText(item, "md5");
        entry.title = ServerText::cut(childText(item, "title"));
        entry.shortmsg = ServerText::cut(childText(item, "shortmsg"));
        entries->append(entry);
    }, &more);
    if (!ok) {
        entries->clear();
        return false;
    }
    if (more)
        qCWarning(lcMessage) << "a message list holds more than" << kMaxEntries << "messages; the rest is not read";
    if (cut)
        *cut = more;
    return true;
}
