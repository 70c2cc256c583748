// The session's web-service replies (the input, an HTTP body): the
// merchandise details by SMid and the day's order counts by MPCode. Each
// keeps, per key, the last object of its array that carries it, read as a
// JSON field reads it; a body that is no object, or an array member that is
// none, gives nothing. The demo-account forms' replies take their members
// from the body up to its first NUL.
#include "FuzzSupport.h"
#include "JsonField.h"
#include "JsonReader.h"
#include "TradeWebReplies.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body = KelvoFuzz::bytesOf(data, size);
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
