#pragma once

#include <QDomElement>
#include <functional>

class QXmlStreamReader;

// Reads the records of a server's XML list: the document element's children
// of one name. The document is read as a stream and only the records taken
// are built, so a reply of many records costs no more memory, nor
// allocations, than one of a few, however long the rest of it is.
class XmlRecordReader
{
public:
    // Calls `take` for each of the first `most` records named `name`
    // (compared as `sensitivity` says), in reply order; `cut` (when given)
    // says whether more followed. False, with `cut` false, when the reply
    // is not well-formed XML: records taken before the fault was found are
    // the caller's to drop.
    static bool forEach(QXmlStreamReader& reader, const QString& name, Qt::CaseSensitivity sensitivity, int most,
                        const std::function<void(const QDomElement&)>& take, bool* cut);

private:
    static void copyElement(QXmlStreamReader& reader, QDomDocument& document, QDomNode parent);
};
