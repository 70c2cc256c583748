/*
 * Builds PNG chunks and splices them into an encoded stream. A chunk is put together from its
 * length, type, data and checksum, with both numbers written highest byte first.
 */
#include "KelvoTest_PngChunks.h"

namespace {

// CRC-32, bit by bit: `0u - (value & 1u)` is all ones when the low bit is set, so the polynomial
// is mixed in only then.
quint32 crc(const QByteArray& bytes)
{
    quint32 value = 0xffffffffu;
    for (const char byte : bytes) {
        value ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            value = (value >> 1) ^ (0xedb88320u & (0u - (value & 1u)));
    }
    return ~value;
}

} // namespace

namespace KelvoTest_PngChunks {

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char((value >> shift) & 0xff);
    return bytes;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    // The length counts the data alone, while the CRC covers type and data.
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc(type + data));
}

QByteArray deflated(const QByteArray& bytes)
{
    // qCompress puts the inflated size ahead of zlib's stream.
    return qCompress(bytes, 9).mid(4);
}

QByteArray compressedText(int size)
{
    // The explicit 9 keeps both zero bytes: the keyword's end and the compression method.
    return chunk("zTXt", QByteArray("Comment\0\0", 9) + deflated(QByteArray(size, 'x')));
}

QByteArray withChunks(const QByteArray& png, const QByteArray& before, const QByteArray& after)
{
    // The signature, then the header's 13 bytes in a chunk of 25.
    const QByteArray head = png.left(8 + 25);
    // A chunk starts with its four length bytes, so the cut falls that far before the type.
    const int pixels = png.indexOf("IDAT") - 4;
    const int end = png.lastIndexOf("IEND") - 4;
    return head + before + png.mid(pixels, end - pixels) + after + png.mid(end);
}

} // namespace KelvoTest_PngChunks
