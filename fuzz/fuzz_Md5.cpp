// MD5 of the input fed in pieces (their sizes taken from the first bytes)
// is the digest of one call over all of it.
#include "FuzzSupport.h"
#include "Md5.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t cuts = data[0] % 8;
    if (size < 1 + cuts)
        return 0;
    const uint8_t* message = data + 1 + cuts;
    const size_t length = size - 1 - cuts;

    Md5Context whole;
    md5Init(&whole);
    md5Update(&whole, message, unsigned(length));
    unsigned char expected[16];
    md5Final(expected, &whole);

    Md5Context pieces;
    md5Init(&pieces);
    size_t at = 0;
    for (size_t i = 0; i < cuts && at < length; ++i) {
        // Piece sizes of 0 to 255 bytes, the empty piece included.
        const size_t piece = qMin(size_t(data[1 + i]), length - at);
        md5Update(&pieces, message + at, unsigned(piece));
        at += piece;
    }
    md5Update(&pieces, message + at, unsigned(length - at));
    unsigned char got[16];
    md5Final(got, &pieces);
    FUZZ_CHECK(std::memcmp(expected, got, 16) == 0);

    const QByteArray bytes = KelvoFuzz::bytesOf(message, length);
    const QString hex = md5HexLower(bytes);
    FUZZ_CHECK(hex == QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(expected), 16).toHex()));
    return 0;
}
