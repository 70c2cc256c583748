#include "XmlRecordReader.h"

#include "XmlReplyBounds.h"

#include <QTextCodec>
#include <QStringView>
#include <QXmlStreamReader>
#include <limits>

namespace {

// An entity the reply does not declare reads as no text, as it did in a
// whole-document read, instead of making the reply unreadable.
class UndeclaredEntities : public QXmlStreamEntityResolver
{
public:
    QString resolveUndeclaredEntity(const QString&) override
    {
        // Empty, not null: null would leave the entity unresolved.
        return QString(QLatin1String(""));
    }
};

int indexOf(const QStringList& fields, const QStringRef& name)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (name == fields.at(i))
            return i;
    }
    return -1;
}

// C0 controls but tab, line feed and carriage return: XML refuses them,
// written or referred to, where a whole-document read took them as text.
// While the reader reads, each stands as the noncharacter kStandIns plus
// its code, which no name may hold, and the fields read get it back.
constexpr ushort kStandIns = 0xfdd0;

bool isRefusedControl(QChar c)
{
    return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r');
}

// The value of `c` as a digit of `base` (10 or 16), or -1.
int digitValue(QChar c, int base)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    const ushort lower = u | 0x20;
    return base == 16 && lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The control the character reference at `at` refers to, `end` set past
// it; -1 where it refers to another character or is none.
int referredControl(const QString& text, int at, int* end)
{
    int i = at + 2;
    const int base = i < text.size() && text.at(i) == QLatin1Char('x') ? 16 : 10;
    if (base == 16)
        ++i;
    const int digits = i;
    int value = 0;
    for (int digit = 0; i < text.size() && (digit = digitValue(text.at(i), base)) >= 0; ++i) {
        value = value * base + digit;
        if (value >= 0x20)
            return -1;
    }
    if (i == digits || i == text.size() || text.at(i) != QLatin1Char(';') || !isRefusedControl(QChar(value)))
        return -1;
    *end = i + 1;
    return value;
}

// `text` with its controls standing in, `standIns` set; `text` itself when
// it has none.
QString withStandIns(const QString& text, bool* standIns)
{
    QString read;
    int copied = 0;
    const auto standIn = [&](int from, int to, int control) {
        read += text.midRef(copied, from - copied);
        read += QChar(ushort(kStandIns + control));
        copied = to;
    };
    int literal = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        int end = 0;
        int control = 0;
        if (isRefusedControl(c)) {
            standIn(i, i + 1, c.unicode());
        } else if (i >= literal && c == QLatin1Char('<')) {
            literal = XmlReplyBounds::literalEnd(text, i);
        } else if (i >= literal && c == QLatin1Char('&') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('#')
                   && (control = referredControl(text, i, &end)) >= 0) {
            standIn(i, end, control);
            i = end - 1;
        }
    }
    *standIns = copied > 0;
    if (!*standIns)
        return text;
    read += text.midRef(copied);
    return read;
}

// `text` with the controls standing in it given back.
QString withControls(const QStringRef& text)
{
    QString read = text.toString();
    for (QChar& c : read) {
        const ushort control = ushort(c.unicode() - kStandIns);
        if (control < 0x20 && isRefusedControl(QChar(control)))
            c = QChar(control);
    }
    return read;
}

QStringRef fieldName(const QXmlStreamReader& reader, XmlRecordReader::FieldNames names)
{
    const QStringRef name = reader.qualifiedName();
    return names == XmlRecordReader::Local ? name.mid(name.indexOf(QLatin1Char(':')) + 1) : name;
}

// Reads the record whose start tag the reader has just read into `texts`,
// one per field; `standIns` says whether controls stand in the text.
void readRecord(QXmlStreamReader& reader, const QStringList& fields, XmlRecordReader::FieldNames names,
                bool standIns, QVector<QString>* texts)
{
    texts->fill(QString(), fields.size());
    QVector<bool> found(fields.size(), false);
    // Elements open inside the record; the field whose first element is one.
    int depth = 0;
    int field = -1;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth == 1) {
                field = indexOf(fields, fieldName(reader, names));
                if (field >= 0 && found.at(field))
                    field = -1;
                else if (field >= 0)
                    found[field] = true;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 0)
                return;
            if (--depth == 0)
                field = -1;
            break;
        case QXmlStreamReader::Characters: {
            if (field < 0)
                break;
            const QString read = standIns ? withControls(reader.text()) : QString();
            const QStringRef text = standIns ? QStringRef(&read) : reader.text();
            // A run of white space alone is no text, unless written as CDATA.
            if (reader.isCDATA() || !text.trimmed().isEmpty())
                (*texts)[field] += text;
            break;
        }
        default:
            break;
        }
    }
}

// The codec of a reply written in UTF-32 or UTF-16, told by its byte order
// mark or by how its first character, "<", is written; null for others.
QTextCodec* wideCodec(const QByteArray& reply)
{
    if (reply.size() < 4)
        return nullptr;
    const auto* b = reinterpret_cast<const uchar*>(reply.constData());
    int mib = 0;
    if ((b[0] == 0 && b[1] == 0 && b[2] == 0xfe && b[3] == 0xff) || (b[0] == 0xff && b[1] == 0xfe && b[2] == 0 && b[3] == 0))
        mib = 1017; // UTF-32
    else if (b[0] == '<' && b[1] == 0 && b[2] == 0 && b[3] == 0)
        mib = 1019; // UTF-32LE
    else if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == '<')
        mib = 1018; // UTF-32BE
    else if ((b[0] == 0xfe && b[1] == 0xff) || (b[0] == 0xff && b[1] == 0xfe))
        mib = 1015; // UTF-16
    else if (b[0] == '<' && b[1] == 0)
        mib = 1014; // UTF-16LE
    else if (b[0] == 0 && b[1] == '<')
        mib = 1013; // UTF-16BE
    return mib ? QTextCodec::codecForMib(mib) : nullptr;
}

} // namespace

QString XmlRecordReader::Record::text(QLatin1String field) const
{
    for (int i = 0; i < m_fields->size(); ++i) {
        if (m_fields->at(i) == field)
            return m_texts.at(i);
    }
    return QString();
}

XmlRecordReader::XmlRecordReader(const QString& name, Qt::CaseSensitivity sensitivity, const QStringList& fields,
                                 int most, FieldNames fieldNames)
    : m_name(name)
    , m_sensitivity(sensitivity)
    , m_fields(fields)
    , m_most(most)
    , m_fieldNames(fieldNames)
{
}

XmlRecordReader::Outcome XmlRecordReader::read(const QString& text,
                                               const std::function<void(const Record&)>& take) const
{
    bool standIns = false;
    const QString readable = withStandIns(text, &standIns);
    const XmlReplyBounds::Shape shape = XmlReplyBounds::shape(readable, kMaxDepth);
    Outcome outcome;
    if (!shape.fits) {
        outcome.pastBounds = true;
        return outcome;
    }
    // What nests too deeply is left out before the reader sees it: the
    // reader keeps every element open.
    QString within;
    if (!shape.tooDeep.isEmpty()) {
        within.reserve(readable.size());
        int from = 0;
        for (const XmlReplyBounds::Cut& cut : shape.tooDeep) {
            within += readable.midRef(from, cut.begin - from);
            from = cut.end;
            if (cut.name.compare(m_name, m_sensitivity) == 0)
                ++outcome.tooDeep;
        }
        within += readable.midRef(from);
    }
    const QString& read = shape.tooDeep.isEmpty() ? readable : within;
    QXmlStreamReader reader(read);
    // The reply's own bound holds for all its expansions together; one
    // reference may take all of it.
    const qint64 mostExpanded = XmlReplyBounds::mostExpanded(read.size());
    reader.setEntityExpansionLimit(int(qMin<qint64>(mostExpanded, std::numeric_limits<int>::max())));
    // Without namespaces, a record's name is matched as written, prefix and
    // all, as the whole-document read matched it, and a prefix nobody
    // declared refuses nothing.
    reader.setNamespaceProcessing(false);
    UndeclaredEntities entities;
    reader.setEntityResolver(&entities);
    Record record;
    record.m_fields = &m_fields;
    int taken = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            const qint64 grown = XmlReplyBounds::expansion(read, shape, reader.entityDeclarations(), kMaxDepth);
            if (grown < 0 || read.size() + grown > mostExpanded) {
                outcome.pastBounds = true;
                reader.raiseError(QStringLiteral("The reply expands past its bounds."));
            }
        }
        // Up to the document element: its children are the records.
        if (token != QXmlStreamReader::StartElement)
            continue;
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType child = reader.readNext();
            if (child == QXmlStreamReader::EndElement)
                break;
            if (child != QXmlStreamReader::StartElement)
                continue;
            const bool named = reader.qualifiedName().compare(m_name, m_sensitivity) == 0;
            if (!named || taken == m_most) {
                outcome.more = outcome.more || named;
                reader.skipCurrentElement();
                continue;
            }
            readRecord(reader, m_fields, m_fieldNames, standIns, &record.m_texts);
            if (reader.hasError())
                break;
            ++taken;
            take(record);
        }
    }
    if (reader.hasError())
        return Outcome{false, false, 0, outcome.pastBounds};
    outcome.ok = true;
    return outcome;
}

QString XmlRecordReader::decoded(const QByteArray& reply)
{
    if (QTextCodec* const wide = wideCodec(reply))
        return wide->toUnicode(reply);
    QTextCodec* const utf8 = QTextCodec::codecForMib(106);
    QXmlStreamReader declaration(reply);
    declaration.readNext();
    const QStringRef named = declaration.documentEncoding();
    QTextCodec* const codec = named.isEmpty() ? nullptr : QTextCodec::codecForName(named.toLatin1());
    if (!codec || codec == utf8)
        return utf8->toUnicode(reply);
    // The declaration itself is read as UTF-8.
    const int end = reply.indexOf("?>") + 2;
    return utf8->toUnicode(reply.left(end)) + codec->toUnicode(reply.constData() + end, reply.size() - end);
}
