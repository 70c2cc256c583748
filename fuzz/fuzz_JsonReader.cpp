// The JSON reader of server replies (the input, UTF-8 text): a text it
// reads holds no key twice in an object, so Qt's parser reads it too, to
// the same document; a text it refuses comes with the reason; what Qt
// writes of it both read alike.
#include "FuzzSupport.h"
#include "JsonReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = KelvoFuzz::bytesOf(data, size);
    QString error;
    const QJsonDocument document = JsonReader::parse(text, &error);
    if (document.isNull()) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(error.isEmpty());
    FUZZ_CHECK(QJsonDocument::fromJson(text) == document);
    const QByteArray written = document.toJson(QJsonDocument::Compact);
    FUZZ_CHECK(JsonReader::parse(written) == QJsonDocument::fromJson(written));
    return 0;
}
