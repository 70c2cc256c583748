#include "JsonReader.h"

#include "JsonKeys.h"

#include <QJsonParseError>

#include <cstring>
#include <vector>

namespace {

// Qt's parser refuses a text whose arrays and objects nest deeper.
constexpr int kDepthLimit = 1024;

struct Level
{
    bool object;
};

bool isHexDigit(uchar c)
{
    return uint(c - '0') < 10 || uint((c | 0x20) - 'a') < 6;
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
        , m_keys(m_text)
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
        m_levels.push_back({c == '{'});
        if (c == '{')
            m_keys.open();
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
        m_keys.add(at + 1, end, escaped);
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
                // Such escapes often follow each other.
                do {
                    if (stop - at < 6 || !isHexDigit(at[2]) || !isHexDigit(at[3]) || !isHexDigit(at[4])
                        || !isHexDigit(at[5]))
                        return false;
                    at += 6;
                } while (stop - at >= 2 && at[0] == '\\' && at[1] == 'u');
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

    // Closes the innermost level; false when it is an object of which Qt's
    // parser would drop a member.
    bool close()
    {
        const bool object = m_levels.back().object;
        m_levels.pop_back();
        return !object || !m_keys.closeDropsAKey();
    }

    const char* const m_text;
    const int m_size;
    std::vector<Level> m_levels;
    JsonKeys m_keys;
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
