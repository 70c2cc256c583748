// The added-commodities file read from any bytes (the input): a list read
// is written back as the bytes it was read from, and reads again as itself;
// the count never sizes anything the bytes cannot hold.
#include "FuzzSupport.h"
#include "KelvoAnalystLua_MoreMerpConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Config = KelvoAnalystLua_MoreMerpConfig;
    const QByteArray bytes = KelvoFuzz::bytesOf(data, size);
    const QVector<Config::Entry> list = Config::decode(bytes);
    if (list.isEmpty())
        return 0;
    // A market number and a code's length at least per entry, after the count.
    FUZZ_CHECK(4 + qint64(list.size()) * 8 <= qint64(size));
    const QByteArray written = Config::encode(list);
    FUZZ_CHECK(written == bytes.left(written.size()));
    const QVector<Config::Entry> again = Config::decode(written);
    FUZZ_CHECK(again == list);
    for (int i = 0; i < list.size(); ++i)
        FUZZ_CHECK(again[i].second.isNull() == list[i].second.isNull());
    return 0;
}
