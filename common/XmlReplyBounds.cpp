#include "XmlReplyBounds.h"

#include <QStringView>

#include <limits>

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

bool isNameChar(QChar c)
{
    return !c.isSpace() && c != QLatin1Char('>') && c != QLatin1Char('/') && c != QLatin1Char(';')
        && c != QLatin1Char('&') && c != QLatin1Char('<') && c != QLatin1Char('"') && c != QLatin1Char('\'')
        && c != QLatin1Char('%');
}

// Takes in the attribute list declared at `at`, its "<!ATTLIST" read, up
// to `end`, where its ">" is: the element it names, its text and the
// attributes it defines (each has one default: a literal, "#REQUIRED" or
// "#IMPLIED").
void takeAttributeList(const QString& text, int at, int end, Shape* shape)
{
    int i = at + 9;
    while (i < end && text.at(i).isSpace())
        ++i;
    const int name = i;
    while (i < end && isNameChar(text.at(i)))
        ++i;
    const QStringRef declared = text.midRef(i, end - i);
    qint64 defined = declared.count(QLatin1String("#REQUIRED")) + declared.count(QLatin1String("#IMPLIED"));
    for (int q = 0; q < declared.size(); ++q) {
        const QChar c = declared.at(q);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int close = declared.indexOf(c, q + 1);
            q = close < 0 ? declared.size() : close;
            ++defined;
        }
    }
    shape->listedAttributes += defined;
    shape->attributeLists[text.mid(name, i - name)].declared += declared;
}

// The index after the document type declaration at `at`, or -1 when it
// runs past kMaxDoctypeChars or uses a parameter entity; its attribute
// lists are taken into `shape`.
int doctypeEnd(const QString& text, int at, Shape* shape)
{
    const int limit = qMin(text.size(), at + kMaxDoctypeChars);
    // Inside the internal subset; the attribute list open, if any.
    int depth = 0;
    int list = -1;
    int i = at + 2;
    while (i < limit) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int close = text.indexOf(c, i + 1);
            i = close < 0 ? text.size() : close + 1;
        } else if (c == QLatin1Char('<') && depth > 0) {
            if (startsWith(text, i, QLatin1String("<!ATTLIST")))
                list = i++;
            else if (startsWith(text, i, QLatin1String("<!--")))
                i = pastEnd(text, i + 4, QLatin1String("-->"));
            else if (startsWith(text, i, QLatin1String("<?")))
                i = pastEnd(text, i + 2, QLatin1String("?>"));
            else
                ++i;
        } else if (c == QLatin1Char('>') && depth == 0) {
            shape->bodyBegin = i + 1;
            return i + 1;
        } else if (c == QLatin1Char('>') && list >= 0) {
            takeAttributeList(text, list, i, shape);
            list = -1;
            ++i;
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

// What a text's references reach: how many entities deep, how many start
// tags their expansions hold and how many elements those nest.
struct Reach
{
    int height = 0;
    qint64 startTags = 0;
    int nesting = 0;
};

// What the entities of a document type expand to, each worked out once.
class Entities
{
public:
    Entities(const QXmlStreamEntityDeclarations& declared, qint64 cap, int maxNesting)
        : m_declared(declared)
        , m_cap(cap)
        , m_maxNesting(maxNesting)
        , m_length(declared.size(), -1)
        , m_height(declared.size(), 0)
        , m_startTags(declared.size(), 0)
        , m_nesting(declared.size(), 0)
    {
        // The first declaration of a name holds.
        for (int i = declared.size() - 1; i >= 0; --i)
            m_index.insert(declared.at(i).name().toString(), i);
    }

    // The characters `from` grows by once its references are expanded, at
    // most the cap, and in `reach` what those expansions hold; -1 when one
    // expands too deeply or through itself, or its markup is past the
    // bounds. In a body, references in comments, CDATA and instructions
    // are text.
    qint64 growth(const QStringRef& from, bool body, Reach* reach)
    {
        qint64 grown = 0;
        for (int i = 0; i < from.size(); ++i) {
            const QChar c = from.at(i);
            if (body && c == QLatin1Char('<')) {
                i = qMax(i, literalEnd(from, i) - 1);
                continue;
            }
            if (c != QLatin1Char('&'))
                continue;
            int end = i + 1;
            while (end < from.size() && isNameChar(from.at(end)))
                ++end;
            if (end == i + 1 || end == from.size() || from.at(end) != QLatin1Char(';'))
                continue;
            const auto found = m_index.constFind(from.mid(i + 1, end - i - 1).toString());
            const int reference = end + 1 - i;
            i = end;
            if (found == m_index.constEnd())
                continue;
            const int entity = found.value();
            const qint64 length = lengthOf(entity);
            if (length < 0)
                return -1;
            reach->height = qMax(reach->height, m_height.at(entity));
            reach->startTags = qMin(m_cap, reach->startTags + m_startTags.at(entity));
            reach->nesting = qMax(reach->nesting, m_nesting.at(entity));
            grown = qMin(m_cap, grown + qMax<qint64>(0, length - reference));
        }
        return grown;
    }

private:
    // The expanded length of entity `i`, referred to from inside the
    // expansion of m_open others; -1 when that goes more than
    // kMaxEntityDepth entities deep, or through itself, or when its markup
    // holds a start tag of more than kMaxAttributes attributes or nests,
    // with what it refers to, more than m_maxNesting elements.
    qint64 lengthOf(int i)
    {
        if (m_length.at(i) >= 0)
            return m_open + m_height.at(i) > kMaxEntityDepth ? -1 : m_length.at(i);
        // Met again on its own way down, or refused before.
        if (m_height.at(i) != 0 || m_open + 1 > kMaxEntityDepth)
            return -1;
        m_height[i] = -1;
        const QStringRef value = m_declared.at(i).value();
        // The reader reads an expansion's markup as it reads the body's.
        const Shape markup = shape(value.toString(), std::numeric_limits<int>::max());
        if (!markup.fits)
            return -1;
        Reach below;
        ++m_open;
        const qint64 grown = growth(value, false, &below);
        --m_open;
        if (grown < 0 || markup.deepest + below.nesting > m_maxNesting)
            return -1;
        m_height[i] = below.height + 1;
        m_startTags[i] = qMin(m_cap, markup.startTags + below.startTags);
        m_nesting[i] = markup.deepest + below.nesting;
        m_length[i] = qMin(m_cap, value.size() + grown);
        return m_length.at(i);
    }

    const QXmlStreamEntityDeclarations& m_declared;
    const qint64 m_cap;
    const int m_maxNesting;
    QHash<QString, int> m_index;
    QVector<qint64> m_length;
    // How many entities deep each expands, itself included; 0 not yet
    // worked out, -1 on its way or refused.
    QVector<int> m_height;
    // The start tags each expands to, and the most elements they nest.
    QVector<qint64> m_startTags;
    QVector<int> m_nesting;
    // The entities whose expansion is being worked out, one inside another.
    int m_open = 0;
};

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
            i = doctypeEnd(text, i, &shape);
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
            if (i >= 0) {
                ++shape.startTags;
                if (!shape.attributeLists.isEmpty()) {
                    const auto lists = shape.attributeLists.find(tagName(text, start).toString());
                    if (lists != shape.attributeLists.end())
                        ++lists->startTags;
                }
            }
            if (i >= 0 && !empty) {
                if (depth == 1) {
                    child.begin = start;
                    child.name = tagName(text, start);
                }
                ++depth;
                shape.deepest = qMax(shape.deepest, depth);
                // Below the document element and its child.
                deep = deep || depth - 2 > maxDepth;
            }
        }
        if (i < 0) {
            Shape refused;
            refused.fits = false;
            return refused;
        }
    }
    if (deep) {
        // Unended where the text ends: the reader refuses what is left.
        child.end = text.size();
        shape.tooDeep.append(child);
    }
    return shape;
}

int literalEnd(QStringView text, int at)
{
    const QStringView from = text.mid(at);
    QLatin1String end;
    if (from.startsWith(QLatin1String("<![CDATA[")))
        end = QLatin1String("]]>");
    else if (from.startsWith(QLatin1String("<!--")))
        end = QLatin1String("-->");
    else if (from.startsWith(QLatin1String("<?")))
        end = QLatin1String("?>");
    else
        return at;
    const int found = text.indexOf(end, at);
    return found < 0 ? text.size() : found + end.size();
}

qint64 mostExpanded(int size)
{
    return qMax<qint64>(qint64(kMaxExpansionFactor) * size, kLeastExpanded);
}

namespace {

// a × b, or `cap` when that is more.
qint64 cappedProduct(qint64 a, qint64 b, qint64 cap)
{
    return a != 0 && b > cap / a ? cap : qMin(cap, a * b);
}

} // namespace

qint64 expansion(const QString& text, const Shape& shape, const QXmlStreamEntityDeclarations& declared,
                 int maxNesting)
{
    // Past this, how far past matters not.
    const qint64 cap = mostExpanded(text.size()) + 1;
    Entities entities(declared, cap, maxNesting);
    Reach reach;
    qint64 grown = entities.growth(text.midRef(shape.bodyBegin), true, &reach);
    if (grown < 0)
        return -1;
    // The start tags of the expansions are looked up and given defaults as
    // the body's are; any of them may be of the element whose lists are
    // the longest.
    const qint64 startTags = qMin(cap, shape.startTags + reach.startTags);
    if (shape.listedAttributes > 0)
        grown = qMin(cap, grown + cappedProduct(startTags, shape.listedAttributes, cap));
    qint64 longestList = 0;
    for (const Shape::Lists& lists : shape.attributeLists) {
        Reach inList;
        const qint64 listGrowth = entities.growth(QStringRef(&lists.declared), false, &inList);
        if (listGrowth < 0)
            return -1;
        const qint64 listed = lists.declared.size() + listGrowth;
        longestList = qMax(longestList, listed);
        grown = qMin(cap, grown + cappedProduct(lists.startTags, listed, cap));
    }
    return qMin(cap, grown + cappedProduct(reach.startTags, longestList, cap));
}

} // namespace XmlReplyBounds
