#include "JsonReader.h"

#include <QJsonParseError>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Qt's parser refuses a text whose arrays and objects nest deeper.
constexpr int kDepthLimit = 1024;

constexpr uint kReplacement = 0xfffd;

// A key of an open object as Qt's parser keeps it: a key without escapes
// as its UTF-8 bytes (here in the text), any other as UTF-16 units (here in
// the scan's store of read keys).
struct Key
{
    int offset;
    int size;
    bool utf16;
};

struct Level
{
    bool object;
    int firstKey;
    int readSize;
};

bool isHexDigit(uchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isHighSurrogate(uint unit)
{
    return unit >= 0xd800 && unit < 0xdc00;
}

bool isLowSurrogate(uint unit)
{
    return unit >= 0xdc00 && unit < 0xe000;
}

// Reads the UTF-8 sequence at `at` into `code` and moves past it; false,
// leaving `at`, where the bytes are no UTF-8 as Qt's parser reads it.
bool decodeUtf8(const uchar*& at, const uchar* end, uint* code)
{
    const uchar lead = *at;
    if (lead < 0x80) {
        *code = lead;
        ++at;
        return true;
    }
    const int more = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : -1;
    if (more < 0 || lead > 0xf4 || end - at <= more)
        return false;
    uint read = lead & (0x3f >> more);
    for (int k = 1; k <= more; ++k) {
        if ((at[k] & 0xc0) != 0x80)
            return false;
        read = read << 6 | (at[k] & 0x3f);
    }
    static const uint least[] = {0, 0x80, 0x800, 0x10000};
    if (read < least[more] || read > 0x10ffff || (read >= 0xd800 && read < 0xe000))
        return false;
    *code = read;
    at += more + 1;
    return true;
}

// The code point of the UTF-8 sequence at `at`, moved past it; U+FFFD
// (and one byte) where the bytes are no UTF-8.
uint nextUtf8(const uchar*& at, const uchar* end)
{
    uint code;
    if (decodeUtf8(at, end, &code))
        return code;
    ++at;
    return kReplacement;
}

// Past the bytes from `at` that are ASCII and no backslash, eight at a
// time: where one of another kind may start.
const uchar* plainEnd(const uchar* at, const uchar* end)
{
    constexpr quint64 ones = 0x0101010101010101;
    constexpr quint64 highs = 0x8080808080808080;
    while (end - at >= 8) {
        quint64 word;
        std::memcpy(&word, at, 8);
        const quint64 backslashes = word ^ ('\\' * ones);
        if ((word | ((backslashes - ones) & ~backslashes)) & highs)
            break;
        at += 8;
    }
    return at;
}

// Appends a character as Qt's parser stores it in a key with escapes: an
// escape's value or a code point, above U+FFFF as two surrogates (Qt
// splits the negative value of a backslash before a byte above 0x7F so
// too).
void appendUnits(std::u16string& out, uint code)
{
    if (code >= 0x10000) {
        out += char16_t((code >> 10) + 0xd7c0);
        out += char16_t(code % 0x400 + 0xdc00);
    } else {
        out += char16_t(code);
    }
}

// Appends the key text in [begin, end), which holds escapes, as the UTF-16
// units Qt's parser makes of it.
void appendReadKey(std::u16string& out, const char* text, int begin, int end)
{
    const uchar* at = reinterpret_cast<const uchar*>(text) + begin;
    const uchar* const stop = reinterpret_cast<const uchar*>(text) + end;
    while (at < stop) {
        if (*at != '\\') {
            appendUnits(out, nextUtf8(at, stop));
            continue;
        }
        if (stop - at < 2)
            return;
        const char escaped = char(at[1]);
        at += 2;
        switch (escaped) {
        case 'b': appendUnits(out, '\b'); break;
        case 'f': appendUnits(out, '\f'); break;
        case 'n': appendUnits(out, '\n'); break;
        case 'r': appendUnits(out, '\r'); break;
        case 't': appendUnits(out, '\t'); break;
        case 'u':
            // Qt refuses the text unless four hex digits follow.
            if (stop - at >= 4) {
                appendUnits(out, QByteArray::fromRawData(reinterpret_cast<const char*>(at), 4).toUShort(nullptr, 16));
                at += 4;
            }
            break;
        default: appendUnits(out, uint(int(escaped))); break;
        }
    }
}

int lengthOrder(int a, int b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// Keys compared as Qt's parser compares them when it sorts an object's
// members: UTF-8 keys bytewise up to the shorter length but no further than
// a NUL, then by length; UTF-16 keys unit by unit, then by length; a UTF-8
// key with a UTF-16 one by code points, a lone surrogate reading as U+FFFD.
class KeyOrder
{
public:
    KeyOrder(const char* text, const std::u16string& read)
        : m_text(text)
        , m_read(read)
    {
    }

    int operator()(const Key& a, const Key& b) const
    {
        if (!a.utf16 && !b.utf16) {
            if (a.size == 0)
                return lengthOrder(0, b.size);
            const int order = std::strncmp(m_text + a.offset, m_text + b.offset, size_t(std::min(a.size, b.size)));
            return order ? order : lengthOrder(a.size, b.size);
        }
        if (a.utf16 && b.utf16) {
            const char16_t* x = m_read.data() + a.offset;
            const char16_t* y = m_read.data() + b.offset;
            const auto differ = std::mismatch(x, x + std::min(a.size, b.size), y);
            if (differ.first != x + std::min(a.size, b.size))
                return *differ.first < *differ.second ? -1 : 1;
            return lengthOrder(a.size, b.size);
        }
        return a.utf16 ? -utf8Order(b, a) : utf8Order(a, b);
    }

    // Keys of either kind by their code points up to their first NUL, a
    // lone surrogate reading as U+FFFD: a strict weak order in which keys
    // Qt's parser finds equal are equal.
    int beforeNul(const Key& a, const Key& b) const
    {
        CodePoints x(*this, a);
        CodePoints y(*this, b);
        for (;;) {
            const uint mine = x.next();
            const uint theirs = y.next();
            if (mine != theirs || mine == 0)
                return int(mine) - int(theirs);
        }
    }

private:
    // The code points of a key, then 0.
    class CodePoints
    {
    public:
        CodePoints(const KeyOrder& order, const Key& key)
            : m_utf8(reinterpret_cast<const uchar*>(order.m_text) + key.offset)
            , m_utf16(order.m_read.data() + key.offset)
            , m_left(key.size)
            , m_isUtf16(key.utf16)
        {
        }

        uint next()
        {
            if (m_left == 0)
                return 0;
            if (!m_isUtf16) {
                const uchar* const start = m_utf8;
                const uint code = nextUtf8(m_utf8, m_utf8 + m_left);
                m_left -= int(m_utf8 - start);
                return code;
            }
            const uint unit = *m_utf16++;
            --m_left;
            if (isHighSurrogate(unit) && m_left > 0 && isLowSurrogate(*m_utf16)) {
                --m_left;
                return 0x10000 + ((unit - 0xd800) << 10) + (*m_utf16++ - 0xdc00);
            }
            return unit >= 0xd800 && unit < 0xe000 ? kReplacement : unit;
        }

    private:
        const uchar* m_utf8;
        const char16_t* m_utf16;
        int m_left;
        const bool m_isUtf16;
    };

    int utf8Order(const Key& utf8, const Key& utf16) const
    {
        const uchar* at = reinterpret_cast<const uchar*>(m_text) + utf8.offset;
        const uchar* const end = at + utf8.size;
        const char16_t* unit = m_read.data() + utf16.offset;
        const char16_t* const units = unit + utf16.size;
        while (at < end && unit < units) {
            const uint mine = nextUtf8(at, end);
            uint theirs = *unit++;
            if (isHighSurrogate(theirs) && unit < units && isLowSurrogate(*unit))
                theirs = 0x10000 + ((theirs - 0xd800) << 10) + (*unit++ - 0xdc00);
            else if (theirs >= 0xd800 && theirs < 0xe000)
                theirs = kReplacement;
            if (mine != theirs)
                return int(mine) - int(theirs);
        }
        return int(at < end) - int(unit < units);
    }

    const char* const m_text;
    const std::u16string& m_read;
};

// Walks a text as Qt's parser reads it, to refuse what Qt's parser would
// nest too deeply or leak on, before Qt builds anything. It stops where
// Qt's parser refuses the text, reading and keeping nothing of what
// follows: Qt's parser then refuses the text itself.
class Scan
{
public:
    enum Verdict { Readable, RepeatedKey, TooDeep };

    explicit Scan(const QByteArray& utf8)
        : m_text(utf8.constData())
        , m_size(utf8.size())
    {
    }

    // Why Qt's parser must not read the text, or nothing.
    QString refusal()
    {
        // Qt's parser skips a byte order mark before the text.
        int at = m_size > 3 && std::memcmp(m_text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        while (at >= 0)
            at = value(at);
        switch (m_verdict) {
        case RepeatedKey:
            return QStringLiteral("a key repeated in an object");
        case TooDeep: {
            QJsonParseError deep;
            deep.offset = m_at;
            deep.error = QJsonParseError::DeepNesting;
            return deep.errorString();
        }
        case Readable:
            break;
        }
        return QString();
    }

private:
    // Reads the value at `at` (after white space): the index where the
    // next value starts, or -1 where the scan stops (`m_verdict` says why).
    int value(int at)
    {
        at = skipSpace(at);
        if (at == m_size)
            return -1;
        const char c = m_text[at];
        if (c != '{' && c != '[') {
            const int end = scalarEnd(at);
            return end < 0 ? -1 : next(end);
        }
        if (int(m_levels.size()) == kDepthLimit) {
            m_at = at;
            m_verdict = TooDeep;
            return -1;
        }
        m_levels.push_back({c == '{', int(m_keys.size()), int(m_read.size())});
        at = skipSpace(at + 1);
        if (at < m_size && m_text[at] == (c == '{' ? '}' : ']')) {
            close();
            return next(at + 1);
        }
        return c == '{' ? member(at) : at;
    }

    // After a value at `at`: closes the levels it ends; the index where
    // the next value starts, or -1.
    int next(int at)
    {
        while (!m_levels.empty()) {
            at = skipSpace(at);
            if (at == m_size)
                return -1;
            const bool object = m_levels.back().object;
            if (m_text[at] == ',')
                return object ? member(at + 1) : at + 1;
            if (m_text[at] != (object ? '}' : ']'))
                return -1;
            if (!close()) {
                m_verdict = RepeatedKey;
                return -1;
            }
            ++at;
        }
        // Qt's parser reads one value.
        return -1;
    }

    // Reads a key and its colon at `at` (after white space): the index
    // where its value starts, or -1.
    int member(int at)
    {
        at = skipSpace(at);
        if (at == m_size || m_text[at] != '"')
            return -1;
        bool escaped = false;
        const int end = stringEnd(at + 1, &escaped);
        if (!isReadableString(at + 1, end))
            return -1;
        addKey(at + 1, end, escaped);
        at = skipSpace(end + 1);
        return at < m_size && m_text[at] == ':' ? at + 1 : -1;
    }

    // The index after the string, literal or number at `at`, or -1 where
    // Qt's parser refuses it.
    int scalarEnd(int at) const
    {
        static const char* const literals[] = {"true", "false", "null"};
        for (const char* literal : literals) {
            if (m_text[at] != literal[0])
                continue;
            const int size = int(std::strlen(literal));
            return m_size - at >= size && std::memcmp(m_text + at, literal, size_t(size)) == 0 ? at + size : -1;
        }
        if (m_text[at] != '"')
            return numberEnd(at);
        bool escaped = false;
        const int end = stringEnd(at + 1, &escaped);
        return isReadableString(at + 1, end) ? end + 1 : -1;
    }

    // The index after the number at `at`, or -1: Qt's parser takes the
    // longest run of the form -?(0|[0-9]*)(.[0-9]*)?([eE][+-]?[0-9]*)? and
    // refuses it unless it reads as a 64-bit integer or as a double.
    int numberEnd(int at) const
    {
        const int start = at;
        if (at < m_size && m_text[at] == '-')
            ++at;
        const int integer = at;
        at = at < m_size && m_text[at] == '0' ? at + 1 : digitsEnd(at);
        // Of the usual form, short, so read by Qt's parser without fail.
        bool plain = at > integer;
        if (at < m_size && m_text[at] == '.') {
            const int fraction = at + 1;
            at = digitsEnd(fraction);
            plain = plain && at > fraction;
        }
        if (at < m_size && (m_text[at] == 'e' || m_text[at] == 'E')) {
            plain = false;
            ++at;
            if (at < m_size && (m_text[at] == '-' || m_text[at] == '+'))
                ++at;
            at = digitsEnd(at);
        }
        if (at == m_size)
            return -1;
        if (plain && at - start <= 18)
            return at;
        const QByteArray number = QByteArray::fromRawData(m_text + start, at - start);
        bool read = false;
        number.toLongLong(&read);
        if (!read)
            number.toDouble(&read);
        return read ? at : -1;
    }

    int digitsEnd(int at) const
    {
        while (at < m_size && m_text[at] >= '0' && m_text[at] <= '9')
            ++at;
        return at;
    }

    int skipSpace(int at) const
    {
        while (at < m_size && (m_text[at] == ' ' || m_text[at] == '\t' || m_text[at] == '\n' || m_text[at] == '\r'))
            ++at;
        return at;
    }

    // Whether Qt's parser reads the string text in [begin, end), `end`
    // being where stringEnd() found its closing quote: UTF-8, with a
    // byte after each backslash and four hex digits after a backslash u.
    bool isReadableString(int begin, int end) const
    {
        if (end == m_size)
            return false;
        const uchar* at = reinterpret_cast<const uchar*>(m_text) + begin;
        const uchar* const stop = reinterpret_cast<const uchar*>(m_text) + end;
        while ((at = plainEnd(at, stop)) < stop) {
            if (*at >= 0x80) {
                uint code;
                if (!decodeUtf8(at, stop, &code))
                    return false;
            } else if (*at != '\\') {
                ++at;
            } else if (at[1] != 'u') {
                at += 2;
            } else {
                if (stop - at < 6 || !std::all_of(at + 2, at + 6, isHexDigit))
                    return false;
                at += 6;
            }
        }
        return true;
    }

    // The index of the quote ending the string that starts at `from`, or
    // the text's size: the first quote after an even run of backslashes,
    // as an escape takes the byte after its backslash whatever it is.
    int stringEnd(int from, bool* escaped) const
    {
        int quote = find('"', from, m_size);
        for (;;) {
            int run = quote;
            while (run > from && m_text[run - 1] == '\\')
                --run;
            if ((quote - run) % 2 == 0 || quote == m_size)
                break;
            quote = find('"', quote + 1, m_size);
        }
        *escaped = find('\\', from, quote) != quote;
        return quote;
    }

    // The index of the first `c` in [from, to), or `to`.
    int find(char c, int from, int to) const
    {
        const void* found = from < to ? std::memchr(m_text + from, c, size_t(to - from)) : nullptr;
        return found ? int(static_cast<const char*>(found) - m_text) : to;
    }

    void addKey(int begin, int end, bool escaped)
    {
        if (!escaped) {
            m_keys.push_back({begin, end - begin, false});
            return;
        }
        const int offset = int(m_read.size());
        appendReadKey(m_read, m_text, begin, end);
        m_keys.push_back({offset, int(m_read.size()) - offset, true});
    }

    // Closes the innermost level; false when it is an object of which Qt's
    // parser would drop a member.
    bool close()
    {
        const Level level = m_levels.back();
        m_levels.pop_back();
        const auto first = m_keys.begin() + level.firstKey;
        const bool dropped = dropsAKey(first, m_keys.end());
        m_keys.erase(first, m_keys.end());
        m_read.resize(size_t(level.readSize));
        return !dropped;
    }

    // Whether Qt's parser may keep fewer keys than [first, last). It sorts
    // an object's members by key (stable) and, of keys that compare equal
    // and end next to each other, keeps the last. Keys of one kind compare
    // in a strict weak order, so it keeps fewer exactly when two of them
    // compare equal. A UTF-8 key and a UTF-16 one may compare out of order
    // (a UTF-16 key with a lone surrogate or a character past U+FFFF, a
    // UTF-8 key with a NUL), so where it keeps fewer turns on the steps of
    // its sort: there, any two keys whose characters up to a NUL are alike
    // (what every two keys Qt's parser finds equal are) count.
    bool dropsAKey(std::vector<Key>::iterator first, std::vector<Key>::iterator last) const
    {
        const KeyOrder order(m_text, m_read);
        const bool oneKind =
            std::all_of(first, last, [first](const Key& key) { return key.utf16 == first->utf16; });
        const auto less = [&](const Key& a, const Key& b) {
            return (oneKind ? order(a, b) : order.beforeNul(a, b)) < 0;
        };
        const auto equal = [&](const Key& a, const Key& b) {
            return (oneKind ? order(a, b) : order.beforeNul(a, b)) == 0;
        };
        if (last - first <= 16) {
            for (auto a = first; a != last; ++a) {
                if (std::any_of(a + 1, last, [&](const Key& b) { return equal(*a, b); }))
                    return true;
            }
            return false;
        }
        std::sort(first, last, less);
        return std::adjacent_find(first, last, equal) != last;
    }

    const char* const m_text;
    const int m_size;
    std::vector<Level> m_levels;
    // The keys of the open objects, outer ones first.
    std::vector<Key> m_keys;
    std::u16string m_read;
    int m_at = 0;
    Verdict m_verdict = Readable;
};

} // namespace

namespace JsonReader {

QJsonDocument parse(const QByteArray& utf8, QString* error)
{
    // The scan and what it kept end before Qt's parser starts.
    const QString refusal = Scan(utf8).refusal();
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return QJsonDocument();
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &parseError);
    if (error)
        *error = parseError.error == QJsonParseError::NoError ? QString() : parseError.errorString();
    return document;
}

} // namespace JsonReader
