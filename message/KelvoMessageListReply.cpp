#include "KelvoMessageListReply.h"

#include "KelvoLogging.h"
#include "ServerText.h"

#include <QDomDocument>
#include <QDomElement>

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
    QDomDocument document;
    if (!document.setContent(text, false))
        return false;
    // The document element's children, so a declaration or a comment before
    // the list does not hide it.
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.nodeName() != QLatin1String("item"))
            continue;
        if (entries->size() == kMaxEntries) {
            qCWarning(lcMessage) << "a message list holds more than" << kMaxEntries << "messages; the rest is not read";
            if (cut)
                *cut = true;
            break;
        }
        const QDomElement item = node.toElement();
        Entry entry;
        entry.id = childText(item, "id").toInt(nullptr, 10);
        entry.dt = QDateTime::fromString(childText(item, "dt"), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        entry.url = childText(item, "url");
        entry.md5 = childText(item, "md5");
        entry.title = ServerText::cut(childText(item, "title"));
        entry.shortmsg = ServerText::cut(childText(item, "shortmsg"));
        entries->append(entry);
    }
    return true;
}
