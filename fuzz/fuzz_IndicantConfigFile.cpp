// The indicator store file decoded from any bytes: what it gives encodes
// to a file that decodes to the same entries.
#include "FuzzSupport.h"
#include "IndicantConfigFile.h"

#include <QMap>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QMap<int, QByteArray> blobs = IndicantConfigFile::decode(KelvoFuzz::bytesOf(data, size));
    FUZZ_CHECK(blobs.size() <= int(size / 8));
    const QMap<int, QByteArray> again = IndicantConfigFile::decode(IndicantConfigFile::encode(blobs));
    FUZZ_CHECK(again == blobs);
    for (auto blob = blobs.cbegin(); blob != blobs.cend(); ++blob)
        FUZZ_CHECK(again.value(blob.key()).isNull() == blob->isNull());
    return 0;
}
