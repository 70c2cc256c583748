// The pinyin initials table read from any bytes: a table read whole is
// written back to the bytes it came from and reads the same again.
#include "FuzzSupport.h"
#include "PinyinMap.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = KelvoFuzz::bytesOf(data, size);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    PinyinMap map;
    const bool ok = PinyinMapFile::read(&device, map);
    FUZZ_CHECK(ok || map.isEmpty());
    FUZZ_CHECK(map.size() <= int(size / 6));
    if (!ok)
        return 0;
    for (const QSet<QChar>& letters : qAsConst(map))
        FUZZ_CHECK(letters.size() <= 26);

    QByteArray again;
    QBuffer out(&again);
    out.open(QIODevice::WriteOnly);
    FUZZ_CHECK(PinyinMapFile::write(&out, map));
    QBuffer reread(&again);
    reread.open(QIODevice::ReadOnly);
    PinyinMap second;
    FUZZ_CHECK(PinyinMapFile::read(&reread, second));
    FUZZ_CHECK(second == map);
    return 0;
}
