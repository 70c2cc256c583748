#include "XmlRecordReader.h"

#include <QDomDocument>
#include <QXmlStreamReader>

bool XmlRecordReader::forEach(QXmlStreamReader& reader, const QString& name, Qt::CaseSensitivity sensitivity,
                              int most, const std::function<void(const QDomElement&)>& take, bool* cut)
{
    bool more = false;
    int taken = 0;
    while (!reader.atEnd()) {
        // Up to the document element: its children are the records.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::EndElement)
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const bool record = reader.qualifiedName().compare(name, sensitivity) == 0;
            if (!record || taken == most) {
                more = more || record;
                reader.skipCurrentElement();
                continue;
            }
            ++taken;
            // Named, so that it is not the null document.
            QDomDocument document(name);
            copyElement(reader, document, document);
            if (!reader.hasError())
                take(document.documentElement());
        }
    }
    const bool ok = !reader.hasError();
    if (cut)
        *cut = ok && more;
    return ok;
}

void XmlRecordReader::copyElement(QXmlStreamReader& reader, QDomDocument& document, QDomNode parent)
{
    QDomNode node = parent.appendChild(document.createElement(reader.qualifiedName().toString()));
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            node = node.appendChild(document.createElement(reader.qualifiedName().toString()));
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            node = node.parentNode();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            node.appendChild(document.createTextNode(reader.text().toString()));
            break;
        default:
            break;
        }
    }
}
