#include "JsonEscaper.h"

#include "GbkCodec.h"

#include <QTextCodec>

namespace JsonEscaper {

namespace {

void appendUnicodeEscape(QString& out, ushort code)
{
    out += QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
}

// Code units at `at` that GBK cannot carry as they are: a surrogate that
// is not half of a pair (no encoding can), or a character outside GBK (a
// pair counts as one). 0 when the character at `at` passes raw.
int unitsGbkCannotCarry(const QString& text, int at)
{
    const QChar c = text.at(at);
    if (c.unicode() < 0x80)
        return 0;
    if (c.isLowSurrogate())
        return 1;
    int size = 1;
    if (c.isHighSurrogate()) {
        if (at + 1 >= text.size() || !text.at(at + 1).isLowSurrogate())
            return 1;
        size = 2;
    }
    return GbkCodec::codec()->canEncode(QStringView(text).mid(at, size).toString()) ? 0 : size;
}

} // namespace

QString escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        // The parser drops a byte order mark that starts a string.
        case 0xfeff:
            appendUnicodeEscape(out, c.unicode());
            break;
        default:
            if (c.unicode() < 0x20) {
                appendUnicodeEscape(out, c.unicode());
                break;
            }
            if (const int units = unitsGbkCannotCarry(text, at)) {
                for (int i = 0; i < units; ++i)
                    appendUnicodeEscape(out, text.at(at + i).unicode());
                at += units - 1;
            } else {
                out += c;
            }
        }
    }
    return out;
}

} // namespace JsonEscaper
