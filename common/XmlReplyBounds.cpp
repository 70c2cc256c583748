#include "XmlReplyBounds.h"

#include <QSet>
#include <QStringView>

namespace XmlReplyBounds {

namespace {

bool startsWith(const QString& text, int at, QLatin1String what)
{
    return QStringView(text).mid(at).startsWith(what);
}

// The index after the first `end` from `from`, or the text's size.
int pastEnd(const QString& text, int from, QLatin1String end)
{
    const int found = text.indexOf(end, from);
    return found < 0 ? text.size() : found + end.size();
}

// The index after the start tag at `at`, or -1 when it holds more than
// kMaxAttributes attributes: each has its one "=" outside quotes.
int startTagEnd(const QString& text, int at)
{
    int attributes = 0;
    for (int i = at + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            i = text.indexOf(c, i + 1);
            if (i < 0)
                return text.size();
        } else if (c == QLatin1Char('=')) {
            if (++attributes > kMaxAttributes)
                return -1;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        } else if (c == QLatin1Char('<')) {
            return i;
        }
    }
    return text.size();
}

// The name a start tag at `at` writes.
QStringRef tagName(const QString& text, int at)
{
    int end = at + 1;
    while (end < text.size() && !text.at(end).isSpace() && text.at(end) != QLatin1Char('/')
           && text.at(end) != QLatin1Char('>'))
        ++end;
    return text.midRef(at + 1, end - at - 1);
}

// The index after the document type declaration at `at`, or -1 when it
// runs past kMaxDoctypeChars, declares an attribute list or uses a
// parameter entity.
int doctypeEnd(const QString& text, int at)
{
    const int limit = qMin(text.size(), at + kMaxDoctypeChars);
    // Inside the internal subset.
    int depth = 0;
    int i = at + 2;
    while (i < limit) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int close = text.indexOf(c, i + 1);
            i = close < 0 ? text.size() : close + 1;
        } else if (c == QLatin1Char('<') && depth > 0) {
            if (startsWith(text, i, QLatin1String("<!ATTLIST")))
                return -1;
            if (startsWith(text, i, QLatin1String("<!--")))
                i = pastEnd(text, i + 4, QLatin1String("-->"));
            else if (startsWith(text, i, QLatin1String("<?")))
                i = pastEnd(text, i + 2, QLatin1String("?>"));
            else
                ++i;
        } else if (c == QLatin1Char('>') && depth == 0) {
            return i + 1;
        } else if (c == QLatin1Char('%') && depth > 0) {
            // A parameter entity, whose text the reader reads as
            // declarations this scan does not see.
            return -1;
        } else {
            if (c == QLatin1Char('['))
                ++depth;
            else if (c == QLatin1Char(']') && depth > 0)
                --depth;
            ++i;
        }
    }
    // Unended where the text ends: the reader refuses it.
    return limit == text.size() ? text.size() : -1;
}

} // namespace

Shape shape(const QString& text, int maxDepth)
{
    Shape shape;
    // Elements open; the child of the document element open, and whether
    // it nests too deeply.
    int depth = 0;
    Cut child;
    bool deep = false;
    for (int i = text.indexOf(QLatin1Char('<')); i >= 0; i = text.indexOf(QLatin1Char('<'), i)) {
        if (startsWith(text, i, QLatin1String("<!--"))) {
            i = pastEnd(text, i + 4, QLatin1String("-->"));
        } else if (startsWith(text, i, QLatin1String("<![CDATA["))) {
            i = pastEnd(text, i + 9, QLatin1String("]]>"));
        } else if (startsWith(text, i, QLatin1String("<?"))) {
            i = pastEnd(text, i + 2, QLatin1String("?>"));
        } else if (startsWith(text, i, QLatin1String("<!"))) {
            i = doctypeEnd(text, i);
        } else if (startsWith(text, i, QLatin1String("</"))) {
            i = pastEnd(text, i + 2, QLatin1String(">"));
            depth = qMax(0, depth - 1);
            if (depth == 1 && deep) {
                child.end = i;
                shape.tooDeep.append(child);
                deep = false;
            }
        } else {
            const int start = i;
            i = startTagEnd(text, start);
            const bool empty = i - start >= 3 && text.at(i - 1) == QLatin1Char('>') && text.at(i - 2) == QLatin1Char('/');
            if (i >= 0 && !empty) {
                if (depth == 1) {
                    child.begin = start;
                    child.name = tagName(text, start);
                }
                ++depth;
                // Below the document element and its child.
                deep = deep || depth - 2 > maxDepth;
            }
        }
        if (i < 0)
            return Shape{false, {}};
    }
    if (deep) {
        // Unended where the text ends: the reader refuses what is left.
        child.end = text.size();
        shape.tooDeep.append(child);
    }
    return shape;
}

bool entitiesFit(const QXmlStreamEntityDeclarations& declared)
{
    QSet<QStringRef> names;
    for (const QXmlStreamEntityDeclaration& entity : declared)
        names.insert(entity.name());
    for (const QXmlStreamEntityDeclaration& entity : declared) {
        const QStringRef value = entity.value();
        // "&" + name + ";": a longer replacement makes the text grow.
        if (value.size() > entity.name().size() + 2 || value.contains(QLatin1Char('<')))
            return false;
        for (int at = value.indexOf(QLatin1Char('&')); at >= 0; at = value.indexOf(QLatin1Char('&'), at + 1)) {
            const int end = value.indexOf(QLatin1Char(';'), at);
            if (end > at + 1 && names.contains(value.mid(at + 1, end - at - 1)))
                return false;
        }
    }
    return true;
}

} // namespace XmlReplyBounds
