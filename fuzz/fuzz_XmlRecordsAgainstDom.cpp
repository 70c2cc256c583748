// The list reader of forum and message replies against the whole-document
// read it replaced (a QDom tree of the reply, its document element's
// children named item, the text of the first child element of each field).
// The first byte picks the reading: the forum's (bytes, namespaces, items
// in any letter case, fields named without their prefix) or the message
// channels' (GBK text, names as written). Where the whole document was
// read and Qt's stream reader reads the text too, the list reader reads
// it, unless it refused the reply for going past its bounds; what it reads
// is the same records with the same texts, unless it left out records
// nested too deeply. Texts compare without their white space, and a text
// only the whole-document read reads is not compared: the two Qt readers
// part there whatever the bounds (white space between an undeclared
// entity and the next, "]]>" in a text, a version or encoding the
// declaration misspells).
#include "FuzzSupport.h"
#include "GbkCodec.h"
#include "XmlRecordReader.h"

#include <QDomDocument>
#include <QXmlStreamReader>
#include <QStringList>

namespace {

const QStringList kFields = {QStringLiteral("id"), QStringLiteral("title")};
constexpr int kMost = 1000;

struct Read
{
    bool ok = false;
    bool pastBounds = false;
    int tooDeep = 0;
    QList<QStringList> records;
};

Read listRead(const QByteArray& reply, bool forum)
{
    Read read;
    const XmlRecordReader reader(QStringLiteral("item"), forum ? Qt::CaseInsensitive : Qt::CaseSensitive, kFields,
                                 kMost, forum ? XmlRecordReader::Local : XmlRecordReader::Qualified);
    const QString text = forum ? XmlRecordReader::decoded(reply) : GbkCodec::toUnicode(reply);
    const XmlRecordReader::Outcome outcome = reader.read(text, [&read](const XmlRecordReader::Record& record) {
        read.records << QStringList{record.text(QLatin1String("id")), record.text(QLatin1String("title"))};
    });
    read.ok = outcome.ok;
    read.pastBounds = outcome.pastBounds;
    read.tooDeep = outcome.tooDeep;
    return read;
}

// Whether Qt's stream reader reads the text the list reader reads, as
// that one sets it up, without the bounds (but the expansion of one
// reference).
bool streamReads(const QByteArray& reply, bool forum)
{
    class Undeclared : public QXmlStreamEntityResolver
    {
    public:
        QString resolveUndeclaredEntity(const QString&) override { return QString(QLatin1String("")); }
    } undeclared;
    QXmlStreamReader reader(forum ? XmlRecordReader::decoded(reply) : GbkCodec::toUnicode(reply));
    reader.setNamespaceProcessing(false);
    reader.setEntityResolver(&undeclared);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

QString withoutSpace(const QString& text)
{
    QString kept;
    for (const QChar c : text) {
        if (!c.isSpace())
            kept += c;
    }
    return kept;
}

QList<QStringList> withoutSpace(const QList<QStringList>& records)
{
    QList<QStringList> compared;
    for (const QStringList& texts : records) {
        QStringList fields;
        for (const QString& text : texts)
            fields << withoutSpace(text);
        compared << fields;
    }
    return compared;
}

Read wholeDocumentRead(const QByteArray& reply, bool forum)
{
    Read read;
    QDomDocument document;
    read.ok = forum ? document.setContent(reply, true) : document.setContent(GbkCodec::toUnicode(reply), false);
    if (!read.ok)
        return read;
    for (QDomElement item = document.documentElement().firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
        if (item.nodeName().compare(QLatin1String("item"), forum ? Qt::CaseInsensitive : Qt::CaseSensitive) != 0)
            continue;
        if (read.records.size() == kMost)
            break;
        QStringList texts;
        for (const QString& field : kFields)
            texts << item.firstChildElement(field).text();
        read.records << texts;
    }
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    KelvoFuzz::ensureApplication();
    const bool forum = data[0] % 2 == 0;
    const QByteArray reply = KelvoFuzz::bytesOf(data + 1, size - 1);
    const Read list = listRead(reply, forum);
    const Read whole = wholeDocumentRead(reply, forum);
    if (!whole.ok || list.tooDeep > 0)
        return 0;
    if (list.ok)
        FUZZ_CHECK(withoutSpace(list.records) == withoutSpace(whole.records));
    else
        FUZZ_CHECK(list.pastBounds || !streamReads(reply, forum));
    return 0;
}
