#include "JsonReader.h"

#include "JsonKeys.h"

#include <QJsonParseError>

#include <algorithm>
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

// Past the bytes from `at` that are ASCII and neither a backslash nor a
// quote, eight at a time: where one of another kind may start.
const uchar* plainEnd(const uchar* at, const uchar* end)
{
    constexpr quint64 ones = 0x0101010101010101;
    constexpr quint64 highs = 0x8080808080808080;
    while (end - at >= 8) {
        quint64 word;
        std::memcpy(&word, at, 8);
        const quint64 backslashes = word ^ ('\\' * ones);
        const quint64 quotes = word ^ ('"' * ones);
        if ((word | ((backslashes - ones) & ~backslashes) | ((quotes - ones) & ~quotes)) & highs)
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
        if (end < 0)
            return -1;
        m_keys.add(at + 1, end, escaped);
        at = skipSpace(end + 1);
        return at < m_size && m_text[at] == ':' ? at + 1 : -1;
    }

    // The index after the string, literal or number at `at`, or -1 where
    // Qt's parser refuses it.
    int scalarEnd(int at)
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
        return end < 0 ? -1 : end + 1;
    }

    // The index after the number at `at`, or -1: Qt's parser takes the
    // longest run of the form -?(0|[0-9]*)(.[0-9]*)?([eE][+-]?[0-9]*)? and
    // refuses it unless it reads as a 64-bit integer or as a finite double
    // that is 0 only when its digits are; every run a 64-bit integer reads
    // also reads so as a double. Most are told by where their first digit
    // other than 0 stands; only the rest are converted as Qt does.
    int numberEnd(int at)
    {
        const int start = at;
        if (at < m_size && m_text[at] == '-')
            ++at;
        const int integer = at;
        at = at < m_size && m_text[at] == '0' ? at + 1 : digitsEnd(at);
        const int integerEnd = at;
        int fraction = at;
        int fractionEnd = at;
        if (at < m_size && m_text[at] == '.') {
            fraction = at + 1;
            at = fractionEnd = digitsEnd(fraction);
        }
        int exponent = at;
        int exponentEnd = at;
        bool negative = false;
        if (at < m_size && (m_text[at] == 'e' || m_text[at] == 'E')) {
            ++at;
            if (at < m_size && (m_text[at] == '-' || m_text[at] == '+'))
                negative = m_text[at++] == '-';
            exponent = at;
            at = exponentEnd = digitsEnd(at);
        }
        const bool hasExponent = exponent > fractionEnd;
        if (at == m_size)
            return -1;
        const bool hasDigits = integerEnd > integer || fractionEnd > fraction;
        if (hasDigits && (!hasExponent || exponentEnd > exponent)) {
            // The power of ten of the first digit other than 0.
            int power = integerEnd - integer - 1;
            if (integerEnd == integer || m_text[integer] == '0') {
                const char* const digits = m_text + fraction;
                const char* const first = std::find_if(digits, m_text + fractionEnd, [](char c) { return c != '0'; });
                if (first == m_text + fractionEnd)
                    return at;
                power = -int(first - digits) - 1;
            }
            const char* const exponentDigits =
                std::find_if(m_text + exponent, m_text + exponentEnd, [](char c) { return c != '0'; });
            if (m_text + exponentEnd - exponentDigits <= 6) {
                int written = 0;
                for (const char* digit = exponentDigits; digit < m_text + exponentEnd; ++digit)
                    written = written * 10 + (*digit - '0');
                power += negative ? -written : written;
                // Doubles run from about 4.9e-324 to 1.8e308.
                if (power >= -323 && power <= 307)
                    return at;
                if (power <= -325 || power >= 309)
                    return -1;
            }
        }
        // Copied into a buffer kept from number to number: one of its own
        // would cost a block each.
        m_number.resize(at - start);
        std::memcpy(m_number.data(), m_text + start, size_t(at - start));
        bool read = false;
        m_number.toDouble(&read);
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

    // The index of the quote ending the string that starts at `from`, or
    // -1 where Qt's parser refuses the string: it is no UTF-8, a backslash
    // u is not followed by four hex digits, or the text ends first. A
    // backslash takes the byte after it whatever it is. `escaped` says
    // whether the string holds a backslash.
    int stringEnd(int from, bool* escaped) const
    {
        const uchar* const text = reinterpret_cast<const uchar*>(m_text);
        const uchar* const end = text + m_size;
        const uchar* at = text + from;
        bool backslash = false;
        for (;;) {
            at = plainEnd(at, end);
            if (at == end)
                return -1;
            if (*at == '"') {
                *escaped = backslash;
                return int(at - text);
            }
            if (*at >= 0x80) {
                uint code;
                if (!decodeUtf8(at, end, &code))
                    return -1;
                continue;
            }
            if (*at != '\\') {
                ++at;
                continue;
            }
            backslash = true;
            // Escapes often follow each other.
            do {
                if (end - at < 2)
                    return -1;
                if (at[1] != 'u') {
                    at += 2;
                    continue;
                }
                if (end - at < 6 || !isHexDigit(at[2]) || !isHexDigit(at[3]) || !isHexDigit(at[4])
                    || !isHexDigit(at[5]))
                    return -1;
                at += 6;
            } while (at < end && *at == '\\');
        }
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
    QByteArray m_number;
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
