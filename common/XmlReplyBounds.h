#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <QVector>
#include <QXmlStreamEntityDeclarations>

// What a server's XML reply must keep within before Qt's stream reader
// reads it, so that reading it costs time linear in its size and memory a
// small multiple of it. Qt's reader keeps a few hundred bytes for every
// element open, compares every attribute of a start tag with every other,
// looks every start tag up among the declared attribute lists and adds the
// defaults of its element, keeps every declaration of the document type,
// and expands a declared entity wherever it is referred to. Real replies
// nest a few levels, have few attributes and few declarations, and no
// parameter entity; what they declare expands to about their own size.
namespace XmlReplyBounds {

// Attributes of one start tag.
constexpr int kMaxAttributes = 64;
// Characters of the document type declaration, internal subset included.
constexpr int kMaxDoctypeChars = 64 * 1024;
// Entities expanding through entities: how many deep one reference goes.
constexpr int kMaxEntityDepth = 16;
// The characters a reply may come to once read: its entities expanded, the
// defaults of its attribute lists added to its tags and their lookups
// counted: this many times its own, and never fewer than kLeastExpanded.
constexpr int kMaxExpansionFactor = 4;
constexpr int kLeastExpanded = 64 * 1024;

// A child of the document element nesting too deeply: [begin, end) of the
// text, `name` as its start tag writes it.
struct Cut
{
    int begin = 0;
    int end = 0;
    QStringRef name;
};

struct Shape
{
    // Every start tag holds at most kMaxAttributes attributes, and the
    // document type declaration, if any, is at most kMaxDoctypeChars long
    // and uses no parameter entity.
    bool fits = true;
    // The children of the document element with elements nested more than
    // `maxDepth` levels below them, in text order.
    QVector<Cut> tooDeep;
    // Where the document type declaration ends; 0 without one.
    int bodyBegin = 0;
    // Start tags in the text, and the most elements open at once.
    qint64 startTags = 0;
    int deepest = 0;
    // The attribute lists declared: how many attributes they define, and
    // for each element named, the text of its lists and its start tags.
    qint64 listedAttributes = 0;
    struct Lists
    {
        QString declared;
        qint64 startTags = 0;
    };
    QHash<QString, Lists> attributeLists;
};

// The shape of `text` as its markup shows it, without reading it as XML:
// a text that is no XML passes where the reader is to refuse it. The cuts
// refer to `text`.
Shape shape(const QString& text, int maxDepth);

// Past the end of the CDATA section, comment or instruction at `at` (the
// text's end when it has none), whose references are text; `at` when none
// starts there.
int literalEnd(QStringView text, int at);

// The most characters a reply of `size` characters may come to once read.
qint64 mostExpanded(int size);

// The characters the reader makes of `text` (of that shape, the cuts left
// out or not) beyond `text` itself: each reference in its body to an entity
// of `declared` (as the reader reports them once it has read the document
// type) expanded, each attribute list's text added to its element's tags,
// those of the expansions included, and every start tag looked up among
// the listed attributes. -1 when a reference expands more than
// kMaxEntityDepth entities deep or through itself, or to markup with a
// start tag of more than kMaxAttributes attributes or nesting more than
// `maxNesting` elements. Counted upward: what the reader makes is no more.
qint64 expansion(const QString& text, const Shape& shape, const QXmlStreamEntityDeclarations& declared,
                 int maxNesting);

} // namespace XmlReplyBounds
