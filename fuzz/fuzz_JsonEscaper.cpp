// The JSON string escaper: the input, read as UTF-16 code units (any
// sequence, surrogates alone included), escaped into a message and parsed
// back through UTF-8 and through GBK, is the same text, read alike by Qt's
// parser and the program's JSON reader.
#include "FuzzSupport.h"
#include "GbkCodec.h"
#include "JsonEscaper.h"
#include "JsonReader.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += QChar(ushort(data[i] | data[i + 1] << 8));
    const QString escaped = JsonEscaper::escape(text);
    FUZZ_CHECK(!escaped.contains(QLatin1Char('\r')) && !escaped.contains(QLatin1Char('\n')));
    const QString message = QStringLiteral("{\"v\":\"") + escaped + QStringLiteral("\"}");
    for (const QByteArray& bytes : {message.toUtf8(), GbkCodec::toUnicode(GbkCodec::fromUnicode(message)).toUtf8()}) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        FUZZ_CHECK(error.error == QJsonParseError::NoError);
        FUZZ_CHECK(document.object().size() == 1);
        FUZZ_CHECK(document.object().value(QStringLiteral("v")).toString() == text);
        FUZZ_CHECK(JsonReader::parse(bytes) == document);
    }
    return 0;
}
