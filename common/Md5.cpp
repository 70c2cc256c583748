/*
 * Hashes bytes in 64-byte blocks, holding an incomplete block in the context until more input or
 * the padding fills it. A digest needs md5Init, then md5Update for each piece of input in order,
 * then md5Final once. md5Final wipes the context, so it must be initialised again before reuse.
 * The two text functions run that sequence through digestOf and differ in the bytes they hash and
 * in how they write the digest.
 */
#include "Md5.h"

#include <cstring>

namespace {

// `n` must be 1 to 31, as a shift by 32 is undefined; kShift holds 4 to 23.
inline uint32_t rotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Bit by bit, takes y where x is 1 and z where x is 0.
inline uint32_t f(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & y) | (~x & z);
}
// The same choice with z as the selector: x where z is 1, y where it is 0.
inline uint32_t g(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & z) | (y & ~z);
}
inline uint32_t h(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}
inline uint32_t i(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}

// Per-step left rotations, four per round.
const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// T[k] = floor(abs(sin(k + 1)) * 2^32).
const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

void transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t x[16];
    for (int k = 0; k < 16; ++k) {
        // Assembled low byte first whatever the host's byte order: 01 02 03 04 becomes 0x04030201.
        x[k] = uint32_t(block[4 * k]) | (uint32_t(block[4 * k + 1]) << 8) | (uint32_t(block[4 * k + 2]) << 16)
            | (uint32_t(block[4 * k + 3]) << 24);
    }

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int step = 0; step < 64; ++step) {
        const int round = step / 16;
        uint32_t mixed;
        int word;
        switch (round) {
        case 0:
            mixed = f(b, c, d);
            word = step;
            break;
        case 1:
            mixed = g(b, c, d);
            // The odd multiplier makes the round read each of the sixteen words once: steps 16, 17
            // and 18 take words 1, 6 and 11.
            word = (5 * step + 1) % 16;
            break;
        case 2:
            mixed = h(b, c, d);
            word = (3 * step + 5) % 16;
            break;
        default:
            mixed = i(b, c, d);
            word = (7 * step) % 16;
            break;
        }
        const uint32_t next = b + rotateLeft(a + mixed + x[word] + kSine[step], kShift[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Added to the old state rather than replacing it, so each block's result depends on the
    // blocks before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    std::memset(x, 0, sizeof x);
}

QByteArray digestOf(const QByteArray& bytes)
{
    Md5Context context;
    md5Init(&context);
    md5Update(&context, reinterpret_cast<const unsigned char*>(bytes.constData()), unsigned(bytes.size()));
    unsigned char digest[16];
    md5Final(digest, &context);
    return QByteArray(reinterpret_cast<const char*>(digest), 16);
}

} // namespace

void md5Init(Md5Context* context)
{
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->count[0] = context->count[1] = 0;
}

void md5Update(Md5Context* context, const unsigned char* input, unsigned int length)
{
    // Bits to bytes, modulo the block size: a count of 800 bits is 100 bytes, so 36 are waiting in
    // the buffer.
    unsigned int used = (context->count[0] >> 3) & 0x3f;

    const uint32_t bits = uint32_t(length) << 3;
    context->count[0] += bits;
    // An unsigned sum smaller than what was added has wrapped, so one is carried into the high
    // word.
    if (context->count[0] < bits)
        ++context->count[1];
    // The three top bits lost in the shift above: a length of 0x20000000 gives `bits` 0 and adds 1
    // here.
    context->count[1] += uint32_t(length) >> 29;

    unsigned int consumed = 0;
    const unsigned int room = 64 - used;
    // With 60 bytes waiting and 100 new ones, 4 complete the buffer, 64 are hashed straight from
    // the input and 32 are kept.
    if (length >= room) {
        std::memcpy(context->buffer + used, input, room);
        transform(context->state, context->buffer);
        for (consumed = room; consumed + 63 < length; consumed += 64)
            transform(context->state, input + consumed);
        used = 0;
    }
    std::memcpy(context->buffer + used, input + consumed, length - consumed);
}

void md5Final(unsigned char digest[16], Md5Context* context)
{
    unsigned char bitCount[8];
    // Taken before padding, because the md5Update calls below also advance the count.
    for (int k = 0; k < 8; ++k)
        bitCount[k] = static_cast<unsigned char>(context->count[k / 4] >> (8 * (k % 4)));

    static const unsigned char padding[64] = {0x80};
    const unsigned int used = (context->count[0] >> 3) & 0x3f;
    // Pads to 56 bytes modulo 64, leaving room for the bit count. With 55 used, one byte is
    // enough; with 56, all 64 are added and spill into another block.
    md5Update(context, padding, used < 56 ? 56 - used : 120 - used);
    md5Update(context, bitCount, 8);

    for (int k = 0; k < 16; ++k)
        digest[k] = static_cast<unsigned char>(context->state[k / 4] >> (8 * (k % 4)));
    std::memset(context, 0, sizeof *context);
}

QString md5HexLower(const QByteArray& bytes)
{
    return QString::fromLatin1(digestOf(bytes).toHex());
}

QString md5HexDashed(const QString& text)
{
    // Split by hand so the bytes do not depend on the host: "A" gives 41 00, and a character
    // stored as a surrogate pair gives four bytes.
    QByteArray units;
    units.reserve(text.size() * 2);
    for (const QChar ch : text) {
        units.append(char(ch.unicode() & 0xff));
        units.append(char(ch.unicode() >> 8));
    }
    return QString::fromLatin1(digestOf(units).toHex('-').toUpper());
}
