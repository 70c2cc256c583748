#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QByteArray;

// Reads the records of a server's XML list: the document element's
// children of one name, each as the text of its first child element of
// each field name, straight from the stream. No tree is built and nothing
// recurses: a reply of any shape costs time linear in its size and memory
// a small multiple of it. A field's text is what a whole-document read
// gave: all text inside the element, however nested, less runs of white
// space alone between markup; a declared entity gives what it expands to,
// markup included; an entity the reply does not declare (as HTML names in
// a title) gives no text; a control character XML refuses (as a stray one
// in a title) reads as itself.
class XmlRecordReader
{
public:
    // How deeply elements may nest inside a record below its own: fields
    // hold text, at most a little markup. A record nested deeper is
    // skipped whole.
    static constexpr int kMaxDepth = 32;

    class Record
    {
    public:
        // The text of the record's first child element named `field`, one
        // of the fields read; empty when it has none.
        QString text(QLatin1String field) const;

    private:
        friend class XmlRecordReader;
        const QStringList* m_fields = nullptr;
        QVector<QString> m_texts;
    };

    struct Outcome
    {
        // The reply is well-formed XML within XmlReplyBounds; when not,
        // records taken before the fault was found are the caller's to drop.
        bool ok = false;
        // More records followed those taken.
        bool more = false;
        // Records skipped for nesting deeper than kMaxDepth.
        int tooDeep = 0;
        // Refused for going past XmlReplyBounds, not for being no XML.
        bool pastBounds = false;
    };

    // How a field's element name is matched: whole, or its part after a
    // prefix (as a namespace-aware whole-document read matched it).
    enum FieldNames { Qualified, Local };

    // Records named `name` (compared as `sensitivity` says), of which the
    // first `most` are taken, each with the texts of `fields`.
    XmlRecordReader(const QString& name, Qt::CaseSensitivity sensitivity, const QStringList& fields, int most,
                    FieldNames fieldNames = Qualified);

    // Calls `take` for each record taken, in reply order.
    Outcome read(const QString& text, const std::function<void(const Record&)>& take) const;

    // XML bytes as text, decoded as Qt's stream reader decodes them: a byte
    // order mark or the way the first character is written picks UTF-32 or
    // UTF-16, else the encoding the declaration names applies after it;
    // UTF-8 by default, with what is no UTF-8 read as replacement
    // characters.
    static QString decoded(const QByteArray& reply);

private:
    const QString m_name;
    const Qt::CaseSensitivity m_sensitivity;
    const QStringList m_fields;
    const int m_most;
    const FieldNames m_fieldNames;
};
