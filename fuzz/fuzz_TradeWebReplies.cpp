// The session's web-service replies (the input after two bytes, an HTTP
// response, head and body, as a web reply reads it: the first byte chooses
// the reply's body limit, the second how the stream is cut into reads).
// A head that lies (a Content-Length that is no count of bytes, two that
// disagree), a transfer coded other than chunked or identity, a head past
// 64 KiB, fail the response; a response read gives a body within its
// limit. That body is read as the session reads it: the merchandise
// details by SMid and the day's order counts by MPCode. Each keeps, per
// key, the last object of its array that carries it, read as a JSON field
// reads it; a body that is no object, or an array member that is none,
// gives nothing. The demo-account forms' replies take their members from
// the body up to its first NUL.
#include "FuzzHttpFeed.h"
#include "FuzzSupport.h"
#include "JsonField.h"
#include "JsonReader.h"
#include "Tovi_HttpResponseReader.h"
#include "TradeWebReplies.h"
#include "TradeWebSink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// The objects of the body's array `key`, in order; empty when there is none.
QList<JsonField> listed(const QJsonDocument& document, const char* key)
{
    QList<JsonField> objects;
    for (const QJsonValue& element : document.object().value(QLatin1String(key)).toArray()) {
        if (element.isObject())
            objects.append(JsonField(element));
    }
    return objects;
}

bool sameReal(double got, const JsonField& field)
{
    const double expected = field.toText().toDouble();
    return got == expected || (qIsNaN(got) && qIsNaN(expected));
}

void checkDetails(const QMap<qint32, MerpDInfo>& details, const QList<JsonField>& objects)
{
    for (auto detail = details.cbegin(); detail != details.cend(); ++detail)
        FUZZ_CHECK(detail.key() == detail->SMid);
    QSet<qint32> seen;
    for (int i = objects.size() - 1; i >= 0; --i) {
        const JsonField& object = objects[i];
        const qint32 id = object["SMid"].toText().toInt(nullptr, 10);
        if (seen.contains(id))
            continue;
        seen.insert(id);
        FUZZ_CHECK(details.contains(id));
        const MerpDInfo& detail = details[id];
        FUZZ_CHECK(detail.SMName == object["SMName"].toText());
        FUZZ_CHECK(detail.SMMcode == object["SMMcode"].toText());
        FUZZ_CHECK(detail.SQQuality == object["SQQuality"].toText());
        FUZZ_CHECK(detail.SDDays == object["SDDays"].toText().toInt(nullptr, 10));
        FUZZ_CHECK(sameReal(detail.SMCost, object["SMCost"]));
        FUZZ_CHECK(sameReal(detail.SQCost, object["SQCost"]));
    }
    FUZZ_CHECK(details.size() == seen.size());
}

void checkCounts(const QMap<QString, qint32>& counts, const QList<JsonField>& objects)
{
    QSet<QString> seen;
    for (int i = objects.size() - 1; i >= 0; --i) {
        const JsonField& object = objects[i];
        const QString code = object["MPCode"].toText();
        if (seen.contains(code))
            continue;
        seen.insert(code);
        FUZZ_CHECK(counts.contains(code));
        const qint64 difference = qint64(object["DCount"].toInt32()) - object["CCount"].toInt32();
        // The difference as a 32-bit count gives, wrapped into 32 bits.
        FUZZ_CHECK(quint32(counts[code]) == quint32(quint64(difference)));
    }
    FUZZ_CHECK(counts.size() == seen.size());
}

const qint64 kLimits[] = {kMerpDetailsMaxBytes, kUserNameMaxBytes, kDayOrderCountsMaxBytes, kTradeFormReplyMaxBytes};

// Whether the head of stream, read on its own, must fail the response: a
// head that does not end within 64 KiB, or a 2xx one whose lengths lie or
// whose transfer is coded.
bool headMustFail(const QByteArray& stream)
{
    // A head without end fails at the close, if not before.
    const int end = stream.indexOf("\r\n\r\n");
    if (end < 0 || end > 64 * 1024)
        return true;
    const QList<QByteArray> lines = stream.left(end).split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    if (statusLine.size() < 2 || !statusLine.first().startsWith("HTTP/1.") || !statusLine.at(1).startsWith('2'))
        return false;
    QByteArray length;
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
        const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
        if (name == "transfer-encoding") {
            for (const QByteArray& coding : value.toLower().split(',')) {
                if (coding.trimmed() != "chunked" && coding.trimmed() != "identity")
                    return true;
            }
        } else if (name == "content-length") {
            bool digits = !value.isEmpty() && value.size() <= 18;
            for (char c : value)
                digits = digits && c >= '0' && c <= '9';
            if (!digits || (!length.isNull() && value.toULongLong() != length.toULongLong()))
                return true;
            length = value;
        }
    }
    return false;
}

// The body the response gives a reply of that limit, the stream cut by
// pattern; null when it fails.
QByteArray bodyOf(const QByteArray& stream, quint8 pattern, qint64 limit)
{
    Tovi_HttpResponseReader reader{quint64(limit)};
    TradeWebSink sink(limit);
    sink.open(QIODevice::WriteOnly);
    const Tovi_HttpResponseReader::Result result = KelvoFuzz::feedResponse(reader, stream, pattern, &sink);
    FUZZ_CHECK(sink.bytes().size() <= limit);
    FUZZ_CHECK(quint64(sink.bytes().size()) == reader.received());
    if (result != Tovi_HttpResponseReader::Done)
        return QByteArray();
    FUZZ_CHECK(reader.total() == 0 || reader.total() == reader.received());
    // Never null once read, even empty.
    return sink.bytes().isNull() ? QByteArray("") : sink.bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const qint64 limit = kLimits[data[0] % 4];
    const QByteArray stream = KelvoFuzz::bytesOf(data + 2, size - 2);
    const QByteArray body = bodyOf(stream, data[1], limit);
    FUZZ_CHECK(body == bodyOf(stream, 0, limit));
    if (headMustFail(stream))
        FUZZ_CHECK(body.isNull());
    if (body.isNull())
        return 0;
    const QMap<qint32, MerpDInfo> details = readMerpDetails(body);
    const QMap<QString, qint32> counts = readDayOrderCounts(body);

    // The JSON reader alone decides what the body holds.
    const QJsonDocument document = JsonReader::parse(body);
    checkDetails(details, listed(document, "mer"));
    checkCounts(counts, listed(document, "MList"));

    const int nul = body.indexOf('\0');
    const JsonField form(QJsonValue(JsonReader::parse(nul < 0 ? body : body.left(nul)).object()));
    const SimulantAccountReply account = readSimulantAccount(body);
    FUZZ_CHECK(account.logname == form["logname"].toText());
    FUZZ_CHECK(account.logpwd == form["logpwd"].toText());
    FUZZ_CHECK(readPasswordChangeResult(body) == form["result"].toText());
    return 0;
}
