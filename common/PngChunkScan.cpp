#include "PngChunkScan.h"

#include <QByteArray>

namespace {

const char kSignature[] = "\x89PNG\r\n\x1a\n";
const int kSignatureSize = 8;
// Length, type, then the data and a CRC of four bytes.
const int kChunkHeadSize = 8;
const int kChunkCrcSize = 4;
// A chunk's length is at most 2^31 - 1.
const quint32 kMostChunkLength = 0x7fffffff;

quint32 bigEndian32(const uchar* at)
{
    return quint32(at[0]) << 24 | quint32(at[1]) << 16 | quint32(at[2]) << 8 | quint32(at[3]);
}

// Whether an "iTXt" chunk's data has its compression flag set: the flag
// follows the keyword's terminating zero. A chunk without that zero or
// flag counts as compressed: nothing readable of it would be shown.
bool compressedInternationalText(const QByteArray& data)
{
    const int end = data.indexOf('\0');
    return end < 0 || end + 1 >= data.size() || data.at(end + 1) != 0;
}

} // namespace

namespace PngChunkScan {

bool acceptable(const QByteArray& bytes)
{
    if (!bytes.startsWith(QByteArray::fromRawData(kSignature, kSignatureSize)))
        return false;
    const uchar* const data = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    qint64 at = kSignatureSize;
    int ancillaryChunks = 0;
    qint64 ancillaryBytes = 0;
    while (at + kChunkHeadSize <= size) {
        const quint32 length = bigEndian32(data + at);
        const QByteArray type = bytes.mid(int(at) + 4, 4);
        const qint64 dataAt = at + kChunkHeadSize;
        if (length > kMostChunkLength || dataAt + qint64(length) + kChunkCrcSize > size)
            return false;
        if (type == "IEND")
            return true;
        // Bit 5 of the first letter: lower case for an ancillary chunk.
        if (type.at(0) & 0x20) {
            if (type == "zTXt" || type == "iCCP")
                return false;
            if (type == "iTXt"
                && compressedInternationalText(QByteArray::fromRawData(bytes.constData() + dataAt, int(length))))
                return false;
            ++ancillaryChunks;
            ancillaryBytes += length;
            if (ancillaryChunks > kMostAncillaryChunks || ancillaryBytes > kMostAncillaryBytes)
                return false;
        }
        at = dataAt + qint64(length) + kChunkCrcSize;
    }
    // The bytes end before the end chunk: cut short.
    return false;
}

} // namespace PngChunkScan
