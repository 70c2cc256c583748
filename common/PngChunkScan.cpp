#include "PngChunkScan.h"

#include <QByteArray>
#include <zlib.h>

namespace {

const char kSignature[] = "\x89PNG\r\n\x1a\n";
const int kSignatureSize = 8;
// Length, type, then the data and a CRC of four bytes.
const int kChunkHeadSize = 8;
const int kChunkCrcSize = 4;
// A chunk's length is at most 2^31 - 1.
const quint32 kMostChunkLength = 0x7fffffff;
// Inflated output is counted through this much room, then dropped.
const int kScratchSize = 16 * 1024;

quint32 bigEndian32(const uchar* at)
{
    return quint32(at[0]) << 24 | quint32(at[1]) << 16 | quint32(at[2]) << 8 | quint32(at[3]);
}

// The bytes `stream` (zlib's format) inflates to, counted until they pass
// `most`; -1 for a stream that is broken, cut short or followed by more.
// Costs at most `most` bytes of output and the stream's own bytes.
qint64 inflatedSize(const QByteArray& stream, qint64 most)
{
    z_stream z = {};
    if (inflateInit(&z) != Z_OK)
        return -1;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    unsigned char scratch[kScratchSize];
    qint64 total = 0;
    int status = Z_OK;
    while (status == Z_OK && total <= most) {
        z.next_out = scratch;
        z.avail_out = kScratchSize;
        status = inflate(&z, Z_NO_FLUSH);
        total += kScratchSize - z.avail_out;
    }
    const bool whole = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (total > most)
        return total;
    return whole ? total : -1;
}

// The compressed part of a compressed ancillary chunk, null for any other
// chunk; `malformed` is set when a compressed chunk's fields do not hold
// together. "zTXt" and "iCCP": a name, its zero, the method, the stream.
// "iTXt": a keyword, its zero, the compression flag and method, a language
// tag and a translated keyword each ended by a zero, then the text.
QByteArray compressedPart(const QByteArray& type, const QByteArray& data, bool* malformed)
{
    *malformed = false;
    const bool international = type == "iTXt";
    if (!international && type != "zTXt" && type != "iCCP")
        return QByteArray();
    int at = data.indexOf('\0');
    const int fields = international ? 2 : 1;
    if (at < 0 || at + fields >= data.size()) {
        *malformed = true;
        return QByteArray();
    }
    if (international && data.at(at + 1) == 0)
        return QByteArray();
    // Deflate is the one method there is.
    if (data.at(at + fields) != 0) {
        *malformed = true;
        return QByteArray();
    }
    at += fields + 1;
    for (int zero = 0; international && zero < 2; ++zero) {
        at = data.indexOf('\0', at);
        if (at < 0) {
            *malformed = true;
            return QByteArray();
        }
        ++at;
    }
    return QByteArray::fromRawData(data.constData() + at, data.size() - at);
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
            ++ancillaryChunks;
            ancillaryBytes += length;
            if (ancillaryChunks > kMostAncillaryChunks || ancillaryBytes > kMostAncillaryBytes)
                return false;
            bool malformed = false;
            const QByteArray compressed
                = compressedPart(type, QByteArray::fromRawData(bytes.constData() + dataAt, int(length)), &malformed);
            if (malformed)
                return false;
            if (!compressed.isNull()) {
                const qint64 inflated = inflatedSize(compressed, kMostAncillaryBytes - ancillaryBytes);
                if (inflated < 0)
                    return false;
                ancillaryBytes += inflated;
                if (ancillaryBytes > kMostAncillaryBytes)
                    return false;
            }
        }
        at = dataAt + qint64(length) + kChunkCrcSize;
    }
    // The bytes end before the end chunk: cut short.
    return false;
}

} // namespace PngChunkScan
