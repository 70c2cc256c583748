/*
 * Walks XML forward as a stream of tokens, without building a tree. The list reader keeps one
 * server in hand and files it when the next one opens or reading ends; the other reader stops at
 * its first match.
 */
#include "SvrConfigReader.h"

#include <QXmlStreamReader>

SvrConfigReader::List SvrConfigReader::readList(QIODevice& device)
{
    List list;
    QXmlStreamReader reader(&device);
    bool pending = false;
    ServerEntry entry;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = reader.name();
        if (name == QLatin1String("Actual")) {
            // Files the server before this one; at the first "Actual" there is none yet, and field
            // elements ahead of it are ignored.
            if (pending)
                list.servers.append(entry);
            entry = ServerEntry();
            pending = true;
        } else if (pending && name == QLatin1String("AcName")) {
            entry.AcName = reader.readElementText(QXmlStreamReader::SkipChildElements);
        } else if (pending && name == QLatin1String("Ip")) {
            entry.Ip = reader.readElementText(QXmlStreamReader::SkipChildElements);
        } else if (pending && name == QLatin1String("Port")) {
            entry.Port = reader.readElementText(QXmlStreamReader::SkipChildElements);
        }
    }
    // No further "Actual" follows the last server. After an XML error this also files one that may
    // be only partly filled.
    if (pending)
        list.servers.append(entry);
    list.wellFormed = !reader.hasError();
    return list;
}

QString SvrConfigReader::firstElementText(QIODevice& device, const QString& name)
{
    QXmlStreamReader reader(&device);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            return reader.readElementText(QXmlStreamReader::SkipChildElements);
    }
    // An element that is present but empty gives the same result as none.
    return QString();
}
