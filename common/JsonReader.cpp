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
    bool keyNext;
    int firstKey;
    int readSize;
};

bool isHighSurrogate(uint unit)
{
    return unit >= 0xd800 && unit < 0xdc00;
}

bool isLowSurrogate(uint unit)
{
    return unit >= 0xdc00 && unit < 0xe000;
}

// The code point of the UTF-8 sequence at `at`, moved past it; U+FFFD
// (and one byte) where the bytes are no UTF-8.
uint nextUtf8(const uchar*& at, const uchar* end)
{
    const uchar lead = *at++;
    if (lead < 0x80)
        return lead;
    const int more = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : -1;
    if (more < 0 || lead > 0xf4 || end - at < more)
        return kReplacement;
    uint code = lead & (0x3f >> more);
    for (int k = 0; k < more; ++k) {
        if ((at[k] & 0xc0) != 0x80)
            return kReplacement;
        code = code << 6 | (at[k] & 0x3f);
    }
    static const uint least[] = {0, 0x80, 0x800, 0x10000};
    if (code < least[more] || code > 0x10ffff || (code >= 0xd800 && code < 0xe000))
        return kReplacement;
    at += more;
    return code;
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

private:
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

// Walks a text as Qt's parser would nest it, to refuse what Qt's parser
// would nest too deeply or leak on, before Qt builds anything. Texts that
// are no JSON may pass: Qt's parser refuses them anyhow.
class Scan
{
public:
    enum Verdict { Fine, RepeatedKey, TooDeep };

    explicit Scan(const QByteArray& utf8)
        : m_text(utf8.constData())
        , m_size(utf8.size())
    {
    }

    Verdict run()
    {
        for (int i = 0; i < m_size; ++i) {
            switch (m_text[i]) {
            case '"': {
                bool escaped = false;
                const int end = stringEnd(i + 1, &escaped);
                if (!m_levels.empty() && m_levels.back().keyNext) {
                    m_levels.back().keyNext = false;
                    addKey(i + 1, end, escaped);
                }
                i = end;
                break;
            }
            case '{':
            case '[':
                if (int(m_levels.size()) == kDepthLimit) {
                    m_at = i;
                    return TooDeep;
                }
                m_levels.push_back({m_text[i] == '{', m_text[i] == '{', int(m_keys.size()), int(m_read.size())});
                break;
            case '}':
            case ']':
                if (!m_levels.empty() && !close())
                    return RepeatedKey;
                break;
            case ',':
                if (!m_levels.empty() && m_levels.back().object)
                    m_levels.back().keyNext = true;
                break;
            default:
                break;
            }
        }
        return Fine;
    }

    // Where the text went too deep.
    int at() const { return m_at; }

private:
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

    // Whether Qt's parser keeps fewer keys than [first, last). It sorts an
    // object's members by key (stable) and, of keys that compare equal,
    // keeps the last. Keys of one kind compare in a strict weak order, so
    // it keeps fewer exactly when two of them compare equal; a UTF-8 key
    // and a UTF-16 one may compare out of order, so there, the same steps.
    bool dropsAKey(std::vector<Key>::iterator first, std::vector<Key>::iterator last) const
    {
        const KeyOrder order(m_text, m_read);
        const auto less = [&order](const Key& a, const Key& b) { return order(a, b) < 0; };
        const auto equal = [&order](const Key& a, const Key& b) { return order(a, b) == 0; };
        const bool oneKind =
            std::all_of(first, last, [first](const Key& key) { return key.utf16 == first->utf16; });
        if (oneKind && last - first <= 16) {
            for (auto a = first; a != last; ++a) {
                if (std::any_of(a + 1, last, [&](const Key& b) { return equal(*a, b); }))
                    return true;
            }
            return false;
        }
        if (oneKind) {
            std::sort(first, last, less);
            return std::adjacent_find(first, last, equal) != last;
        }
        std::stable_sort(first, last, less);
        const auto end = std::make_reverse_iterator(first);
        return std::unique(std::make_reverse_iterator(last), end, equal) != end;
    }

    const char* const m_text;
    const int m_size;
    std::vector<Level> m_levels;
    // The keys of the open objects, outer ones first.
    std::vector<Key> m_keys;
    std::u16string m_read;
    int m_at = 0;
};

} // namespace

namespace JsonReader {

QJsonDocument parse(const QByteArray& utf8, QString* error)
{
    Scan scan(utf8);
    switch (scan.run()) {
    case Scan::RepeatedKey:
        if (error)
            *error = QStringLiteral("a key repeated in an object");
        return QJsonDocument();
    case Scan::TooDeep:
        if (error) {
            QJsonParseError deep;
            deep.offset = scan.at();
            deep.error = QJsonParseError::DeepNesting;
            *error = deep.errorString();
        }
        return QJsonDocument();
    case Scan::Fine:
        break;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &parseError);
    if (error)
        *error = parseError.error == QJsonParseError::NoError ? QString() : parseError.errorString();
    return document;
}

} // namespace JsonReader
