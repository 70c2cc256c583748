// The list reader of forum and message replies against the whole-document
// read it replaced (a QDom tree of the reply, its document element's
// children named item, the text of the first child element of each field).
// The first byte picks the reading: the forum's (bytes, namespaces, items
// in any letter case, fields named without their prefix) or the message
// channels' (GBK text, names as written). Where the whole document was
// read, the list reader reads the same records with the same texts, unless
// it refused the reply for going past its bounds or left out records
// nested too deeply.
#include "FuzzSupport.h"
#include "GbkCodec.h"
#include "XmlRecordReader.h"

#include <QDomDocument>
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
    FUZZ_CHECK(list.ok || list.pastBounds);
    if (list.ok)
        FUZZ_CHECK(list.records == whole.records);
    return 0;
}
