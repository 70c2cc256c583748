// The chunk walk of a PNG stream (the input) ahead of its decoder: it ends
// on any bytes, ignores what follows the end chunk, refuses a stream that
// holds a compressed text inflating past the bound wherever it stands, and
// refuses anything that does not open with the signature.
#include "FuzzSupport.h"
#include "PngChunkScan.h"

namespace {

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);

QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char((data.size() >> shift) & 0xff);
    // The CRC is not checked by the walk.
    return bytes + type + data + QByteArray(4, '\0');
}

// A compressed text of a mebibyte in a kilobyte.
QByteArray compressedTextPastTheBound()
{
    // qCompress puts the inflated size ahead of zlib's stream.
    return chunk("zTXt", QByteArray("a\0\0", 3) + qCompress(QByteArray(1 << 20, 'x'), 9).mid(4));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = KelvoFuzz::bytesOf(data, size);
    const bool acceptable = PngChunkScan::acceptable(bytes);
    if (!bytes.startsWith(kSignature)) {
        FUZZ_CHECK(!acceptable);
        return 0;
    }
    if (acceptable)
        FUZZ_CHECK(PngChunkScan::acceptable(bytes + bytes));
    const QByteArray rest = bytes.mid(kSignature.size());
    FUZZ_CHECK(PngChunkScan::acceptable(kSignature + chunk("IEND", QByteArray()) + rest));
    static const QByteArray pastTheBound = compressedTextPastTheBound();
    FUZZ_CHECK(!PngChunkScan::acceptable(kSignature + pastTheBound + rest));
    return 0;
}
