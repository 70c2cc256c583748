#include "JsonKeys.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

using Key = JsonKeys::Key;

// What of a key counts when keys are compared, as bytes.
enum class Form {
    // The UTF-16 units Qt's parser keeps of a key with escapes, each as its
    // UTF-8 form (a high and a low surrogate together as their character's,
    // so that the bytes tell the units apart).
    Units,
    // Its characters up to its first NUL, a lone surrogate reading as
    // U+FFFD, in UTF-8. Of a key without escapes: its bytes up to a NUL.
    UpToNul,
};

bool isHighSurrogate(uint unit)
{
    return unit >= 0xd800 && unit < 0xdc00;
}

bool isLowSurrogate(uint unit)
{
    return unit >= 0xdc00 && unit < 0xe000;
}

// Writes `code` (up to U+10FFFF, surrogates included) as UTF-8 at `out`:
// the number of bytes written.
int putUtf8(uint code, uchar* out)
{
    if (code < 0x80) {
        out[0] = uchar(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = uchar(0xc0 | code >> 6);
        out[1] = uchar(0x80 | (code & 0x3f));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = uchar(0xe0 | code >> 12);
        out[1] = uchar(0x80 | (code >> 6 & 0x3f));
        out[2] = uchar(0x80 | (code & 0x3f));
        return 3;
    }
    out[0] = uchar(0xf0 | code >> 18);
    out[1] = uchar(0x80 | (code >> 12 & 0x3f));
    out[2] = uchar(0x80 | (code >> 6 & 0x3f));
    out[3] = uchar(0x80 | (code & 0x3f));
    return 4;
}

// The value of the four hex digits at `at`, a digit a byte at a time.
uint hexValue(const uchar* at)
{
    const quint32 word = qFromLittleEndian<quint32>(at);
    // A letter has bit 6 set and its value less 9 in its low nibble.
    const quint32 digits = (word & 0x0f0f0f0f) + 9 * (word >> 6 & 0x01010101);
    const quint32 pairs = (digits << 4 | digits >> 8) & 0x00ff00ff;
    return (pairs & 0xff) << 8 | pairs >> 16;
}

// The character an escape of one byte after the backslash stands for.
uint named(uchar escaped)
{
    switch (escaped) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return escaped;
    }
}

// The bytes of a key's form, piece by piece: runs without escapes straight
// from the text, each escape decoded as Qt's parser reads it.
class KeyBytes
{
public:
    KeyBytes(const char* text, const Key& key, Form form)
        : m_at(reinterpret_cast<const uchar*>(text) + key.begin)
        , m_end(m_at + key.size)
        , m_form(form)
        , m_escaped(key.escaped)
    {
    }

    // The next piece in [*data, *data + *size); false at the end.
    bool next(const uchar** data, int* size)
    {
        if (m_at == m_end)
            return false;
        if (*m_at != '\\')
            return run(data, size);
        // Escapes that follow each other, decoded together (into locals,
        // which writes to the piece would otherwise make reread).
        const uchar* at = m_at;
        const uchar* const end = m_end;
        const Form form = m_form;
        uchar* out = m_piece;
        uchar* const full = m_piece + sizeof m_piece - kMostPerEscape;
        while (at < end && *at == '\\' && out <= full) {
            const int written = escape(at, end, form, out);
            if (written < 0) {
                at = end;
                break;
            }
            out += written;
        }
        m_at = at;
        *data = m_piece;
        *size = int(out - m_piece);
        return *size > 0;
    }

private:
    bool run(const uchar** data, int* size)
    {
        const void* const backslash = m_escaped ? std::memchr(m_at, '\\', size_t(m_end - m_at)) : nullptr;
        const uchar* stop = backslash ? static_cast<const uchar*>(backslash) : m_end;
        if (m_form == Form::UpToNul) {
            if (const void* const nul = std::memchr(m_at, 0, size_t(stop - m_at))) {
                stop = static_cast<const uchar*>(nul);
                m_end = stop;
            }
        }
        *data = m_at;
        *size = int(stop - m_at);
        m_at = stop;
        return *size > 0;
    }

    // Reads the escape at `at` (in a key ending at `end`) into `out` and
    // moves past it: the bytes written, or -1 where the form ends there.
    static int escape(const uchar*& at, const uchar* end, Form form, uchar* out)
    {
        const uchar escaped = at[1];
        at += 2;
        uint unit;
        if (escaped == 'u') {
            unit = hexValue(at);
            at += 4;
        } else if (escaped >= 0x80) {
            // Qt's parser takes a byte above 0x7F after a backslash for a
            // negative character, which it keeps as U+D7BF and a lone low
            // surrogate.
            const int size = putUtf8(0xd7bf, out);
            return size + lone(0xdc00 + (0x300 | escaped), form, out + size);
        } else {
            unit = named(escaped);
        }
        if (isHighSurrogate(unit) && end - at >= 6 && at[0] == '\\' && at[1] == 'u' && isLowSurrogate(hexValue(at + 2))) {
            const uint low = hexValue(at + 2);
            at += 6;
            return putUtf8(0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00), out);
        }
        if (unit >= 0xd800 && unit < 0xe000)
            return lone(unit, form, out);
        if (unit == 0 && form == Form::UpToNul)
            return -1;
        return putUtf8(unit, out);
    }

    // Writes a lone surrogate as the form has it: the size written.
    static int lone(uint unit, Form form, uchar* out)
    {
        return putUtf8(form == Form::Units ? unit : 0xfffd, out);
    }

    const uchar* m_at;
    const uchar* m_end;
    const Form m_form;
    const bool m_escaped;
    // An escape makes at most two characters of three bytes.
    static constexpr int kMostPerEscape = 6;
    uchar m_piece[256];
};

// A hash of a byte string that one who does not know its key cannot make
// two strings meet in: the string's polynomial, seven bytes a coefficient,
// at a point drawn at random once a run, modulo the prime 2^61 - 1. Two
// strings of n bytes meet at fewer than n/7 + 2 of its 2^61 - 1 points.
class KeyedHash
{
public:
    KeyedHash()
        : m_point(point())
    {
    }

    void add(const uchar* data, int size)
    {
        m_length += quint64(size);
        while (m_filled > 0 && size > 0) {
            addByte(*data++);
            --size;
        }
        // Seven bytes a coefficient, read eight at a time while eight
        // are there.
        while (size >= 15) {
            m_hash = reduce(Wide(m_hash) * m_point.squared + Wide(load(data)) * m_point.value + load(data + 7));
            data += 14;
            size -= 14;
        }
        while (size >= 8) {
            step(load(data));
            data += 7;
            size -= 7;
        }
        while (size-- > 0)
            addByte(*data++);
    }

    quint64 result()
    {
        if (m_filled > 0)
            step(m_word);
        step(m_length);
        return m_hash;
    }

private:
    using Wide = unsigned __int128;

    static constexpr quint64 kPrime = (quint64(1) << 61) - 1;
    static constexpr quint64 kLow56 = (quint64(1) << 56) - 1;

    struct Point
    {
        quint64 value;
        quint64 squared;
    };

    static const Point& point()
    {
        static const Point drawn = [] {
            const quint64 value = 2 + QRandomGenerator::system()->generate64() % (kPrime - 2);
            return Point{value, reduce(Wide(value) * value)};
        }();
        return drawn;
    }

    // `wide` (below 2^123) modulo the prime.
    static quint64 reduce(Wide wide)
    {
        quint64 folded = (quint64(wide) & kPrime) + quint64(wide >> 61);
        folded = (folded & kPrime) + (folded >> 61);
        return folded >= kPrime ? folded - kPrime : folded;
    }

    // The seven bytes at `at` (of eight that may be read).
    static quint64 load(const uchar* at)
    {
        quint64 word;
        std::memcpy(&word, at, 8);
        return word & kLow56;
    }

    void step(quint64 coefficient)
    {
        m_hash = reduce(Wide(m_hash) * m_point.value + coefficient);
    }

    void addByte(uchar byte)
    {
        m_word |= quint64(byte) << (8 * m_filled);
        if (++m_filled == 7) {
            step(m_word);
            m_word = 0;
            m_filled = 0;
        }
    }

    const Point m_point;
    // A leading 1, so that leading zero coefficients count.
    quint64 m_hash = 1;
    quint64 m_word = 0;
    int m_filled = 0;
    quint64 m_length = 0;
};

// The hash of a key's form.
quint64 hashOf(const char* text, const Key& key, Form form)
{
    KeyedHash hash;
    KeyBytes bytes(text, key, form);
    const uchar* data;
    int size;
    while (bytes.next(&data, &size))
        hash.add(data, size);
    return hash.result();
}

// Whether two keys have the same form.
bool sameForm(const char* text, const Key& a, const Key& b, Form form)
{
    KeyBytes x(text, a, form);
    KeyBytes y(text, b, form);
    const uchar* mine = nullptr;
    const uchar* theirs = nullptr;
    int myLeft = 0;
    int theirLeft = 0;
    for (;;) {
        if (myLeft == 0 && !x.next(&mine, &myLeft))
            myLeft = 0;
        if (theirLeft == 0 && !y.next(&theirs, &theirLeft))
            theirLeft = 0;
        if (myLeft == 0 || theirLeft == 0)
            return myLeft == theirLeft;
        const int common = std::min(myLeft, theirLeft);
        if (std::memcmp(mine, theirs, size_t(common)) != 0)
            return false;
        mine += common;
        theirs += common;
        myLeft -= common;
        theirLeft -= common;
    }
}

using KeyIterator = std::vector<Key>::iterator;

// Whether two of the keys, none with escapes, are of one length and alike
// up to a NUL. They are compared as they stand, bytewise up to a NUL and
// then by length (a strict weak order in which such keys are equal), which
// costs no more than hashing them would.
bool repeatsRawKey(const char* text, KeyIterator first, KeyIterator last)
{
    const auto order = [text](const Key& a, const Key& b) {
        const int order = std::strncmp(text + a.begin, text + b.begin, std::min<size_t>(a.size, b.size));
        return order ? order : int(a.size) - int(b.size);
    };
    std::sort(first, last, [&](const Key& a, const Key& b) { return order(a, b) < 0; });
    return std::adjacent_find(first, last, [&](const Key& a, const Key& b) { return order(a, b) == 0; }) != last;
}

// Whether two of the keys have the same form: each key's form is hashed,
// and keys whose hashes meet are compared pair by pair (they are alike but
// where a hash meets by chance).
bool repeatsForm(const char* text, KeyIterator first, KeyIterator last, Form form)
{
    for (auto key = first; key != last; ++key)
        key->hash = hashOf(text, *key, form);
    std::sort(first, last, [](const Key& a, const Key& b) { return a.hash < b.hash; });
    for (auto run = first; run != last;) {
        const auto runEnd = std::find_if(run, last, [run](const Key& key) { return key.hash != run->hash; });
        for (auto a = run; a != runEnd; ++a) {
            if (std::any_of(a + 1, runEnd, [&](const Key& b) { return sameForm(text, *a, b, form); }))
                return true;
        }
        run = runEnd;
    }
    return false;
}

} // namespace

JsonKeys::JsonKeys(const char* text)
    : m_text(text)
{
}

void JsonKeys::open()
{
    m_firstKeys.push_back(int(m_keys.size()));
}

// Qt's parser sorts an object's members by key (stable) and, of keys that
// compare equal and end next to each other, keeps the last. Keys of one kind
// compare in a strict weak order, so it keeps fewer exactly when two of them
// compare equal: keys without escapes (kept as UTF-8) when they are of one
// length and alike up to a NUL, keys with escapes (kept as UTF-16) when
// their units are. Keys of the two kinds compare by characters, a lone
// surrogate reading as U+FFFD, and may compare out of order (a key with
// escapes holding a lone surrogate or a character past U+FFFF, one without
// holding a NUL), so where an object mixes both kinds what Qt's parser
// keeps turns on the steps of its sort: there, any two keys whose
// characters up to a NUL are alike (what every two keys Qt's parser finds
// equal are) count.
bool JsonKeys::closeDropsAKey()
{
    const auto first = m_keys.begin() + m_firstKeys.back();
    const auto last = m_keys.end();
    m_firstKeys.pop_back();
    bool dropped = false;
    if (last - first > 1) {
        const bool escaped = first->escaped;
        if (!std::all_of(first, last, [escaped](const Key& key) { return key.escaped == escaped; }))
            dropped = repeatsForm(m_text, first, last, Form::UpToNul);
        else
            dropped = escaped ? repeatsForm(m_text, first, last, Form::Units) : repeatsRawKey(m_text, first, last);
    }
    m_keys.erase(first, last);
    return dropped;
}
