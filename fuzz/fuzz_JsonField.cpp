// The JSON field conversions over every value of a parsed document (the
// input): the integer forms agree with the number, a number's text reads
// back as the number, and access outside a container reads missing.
#include "FuzzSupport.h"
#include "JsonField.h"
#include "JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace {

void checkField(const JsonField& field, int depth)
{
    const double number = field.toNumber();
    const double integer = field.toInteger();
    if (std::isnan(number)) {
        FUZZ_CHECK(integer == 0.0);
        FUZZ_CHECK(field.toInt32() == 0);
        FUZZ_CHECK(field.toInt64() == 0);
    } else {
        FUZZ_CHECK(integer == std::trunc(number));
        if (std::isfinite(number)) {
            const double wrapped = std::fmod(std::trunc(number), 4294967296.0);
            const qint64 low = qint64(wrapped < 0 ? wrapped + 4294967296.0 : wrapped);
            FUZZ_CHECK(field.toInt32() == qint32(quint32(low)));
            // Text of a number reads back as that number.
            const QString text = JsonField::numberText(number);
            FUZZ_CHECK(JsonField::textNumber(text) == number);
        } else {
            FUZZ_CHECK(field.toInt32() == 0);
        }
        const qint64 most = std::numeric_limits<qint64>::max();
        const qint64 least = std::numeric_limits<qint64>::min();
        const qint64 expected = integer >= 9223372036854775808.0 ? most
            : integer < -9223372036854775808.0                   ? least
                                                                 : qint64(integer);
        FUZZ_CHECK(field.toInt64() == expected);
    }
    field.toText();
    field.toBool();

    const QList<JsonField> entries = field.entries();
    if (!field.isObject() && !field.isArray())
        FUZZ_CHECK(entries.isEmpty());
    FUZZ_CHECK(field.at(-1).isMissing());
    FUZZ_CHECK(field.at(field.isArray() ? entries.size() : 0).isMissing());
    if (depth < 8) {
        for (const JsonField& entry : entries) {
            FUZZ_CHECK(!entry.isMissing());
            checkField(entry, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = JsonReader::parse(KelvoFuzz::bytesOf(data, size));
    if (document.isObject())
        checkField(JsonField(document.object()), 0);
    else if (document.isArray())
        checkField(JsonField(document.array()), 0);
    return 0;
}
