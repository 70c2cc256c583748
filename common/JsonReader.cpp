#include "JsonReader.h"

#include <QJsonParseError>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Qt's parser refuses a text whose arrays and objects nest deeper.
constexpr int kDepthLimit = 1024;

// A key of an open object: its bytes in the text, or, when it holds escapes,
// in the scan's store of read keys.
struct Key
{
    int offset;
    int size;
    bool read;
};

struct Level
{
    bool object;
    bool keyNext;
    int firstKey;
    int readSize;
};

// Appends `code` as UTF-8, surrogates included (generalized UTF-8), so that
// equal UTF-16 texts give equal bytes and a raw UTF-8 key its own bytes.
void appendCodePoint(std::string& out, uint code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xc0 | code >> 6);
        out += char(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += char(0xe0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3f));
        out += char(0x80 | (code & 0x3f));
    } else {
        out += char(0xf0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3f));
        out += char(0x80 | (code >> 6 & 0x3f));
        out += char(0x80 | (code & 0x3f));
    }
}

// UTF-16 units written as code points: a high surrogate waits for a low one
// to make a pair with.
class UnitWriter
{
public:
    explicit UnitWriter(std::string& out) : m_out(out) {}
    ~UnitWriter() { flush(); }

    void unit(uint unit)
    {
        if (m_high && unit >= 0xdc00 && unit < 0xe000) {
            appendCodePoint(m_out, 0x10000 + ((m_high - 0xd800) << 10) + (unit - 0xdc00));
            m_high = 0;
            return;
        }
        flush();
        if (unit >= 0xd800 && unit < 0xdc00)
            m_high = unit;
        else
            appendCodePoint(m_out, unit);
    }
    void raw(char byte)
    {
        flush();
        m_out += byte;
    }

private:
    void flush()
    {
        if (m_high)
            appendCodePoint(m_out, m_high);
        m_high = 0;
    }

    std::string& m_out;
    uint m_high = 0;
};

// Appends the key text in [begin, end) as the UTF-16 units Qt's parser makes
// of it. Raw bytes are kept: Qt refuses any text that is no valid UTF-8.
void appendReadKey(std::string& out, const char* text, int begin, int end)
{
    UnitWriter writer(out);
    for (int i = begin; i < end;) {
        if (text[i] != '\\') {
            writer.raw(text[i++]);
            continue;
        }
        if (i + 1 >= end)
            return;
        const uchar escaped = uchar(text[i + 1]);
        i += 2;
        switch (escaped) {
        case 'b': writer.unit('\b'); break;
        case 'f': writer.unit('\f'); break;
        case 'n': writer.unit('\n'); break;
        case 'r': writer.unit('\r'); break;
        case 't': writer.unit('\t'); break;
        case 'u':
            // Qt refuses the text unless four hex digits follow.
            if (end - i >= 4) {
                writer.unit(QByteArray::fromRawData(text + i, 4).toUShort(nullptr, 16));
                i += 4;
            }
            break;
        default:
            if (escaped < 0x80) {
                writer.unit(escaped);
            } else {
                // Qt takes the byte as a negative code point and splits it
                // into these two units.
                writer.unit(0xd7bf);
                writer.unit(0xdf00 + escaped);
            }
            break;
        }
    }
}

// Walks a text as Qt's parser would nest it, to refuse what Qt's parser
// would nest too deeply or leak on, before Qt builds anything. Texts that
// are no JSON may pass: Qt's parser refuses them anyhow.
class Scan
{
public:
    enum Verdict { Fine, RepeatedKey, TooDeep };

    explicit Scan(const QByteArray& utf8) : m_text(utf8.constData()), m_size(utf8.size()) {}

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
    // the text's size. Escapes are skipped whole, so a quote they hold
    // ends nothing.
    int stringEnd(int from, bool* escaped) const
    {
        int quote = find('"', from, m_size);
        for (int i = from;;) {
            const int backslash = find('\\', i, quote);
            if (backslash == quote)
                return quote;
            *escaped = true;
            i = backslash + 2;
            if (i > quote) {
                if (i >= m_size)
                    return m_size;
                quote = find('"', i, m_size);
            }
        }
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

    const char* bytes(const Key& key) const { return (key.read ? m_read.data() : m_text) + key.offset; }

    // Closes the innermost level; false when it is an object that holds a
    // key twice.
    bool close()
    {
        const Level level = m_levels.back();
        m_levels.pop_back();
        const auto first = m_keys.begin() + level.firstKey;
        const auto less = [this](const Key& a, const Key& b) {
            return a.size != b.size ? a.size < b.size : std::memcmp(bytes(a), bytes(b), size_t(a.size)) < 0;
        };
        const auto equal = [this](const Key& a, const Key& b) {
            return a.size == b.size && std::memcmp(bytes(a), bytes(b), size_t(a.size)) == 0;
        };
        std::sort(first, m_keys.end(), less);
        const bool repeated = std::adjacent_find(first, m_keys.end(), equal) != m_keys.end();
        m_keys.erase(first, m_keys.end());
        m_read.resize(size_t(level.readSize));
        return !repeated;
    }

    const char* const m_text;
    const int m_size;
    std::vector<Level> m_levels;
    // The keys of the open objects, outer ones first.
    std::vector<Key> m_keys;
    std::string m_read;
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
