#pragma once

#include <QString>
#include <QVector>
#include <QXmlStreamEntityDeclarations>

// What a server's XML reply must keep within before Qt's stream reader
// reads it, so that reading it costs time linear in its size and memory a
// small multiple of it. Qt's reader keeps a few hundred bytes for every
// element open, compares every attribute of a start tag with every other,
// adds the defaults of a declared attribute list to every tag of its
// element, keeps every declaration of the document type, and expands a
// declared entity however large it grows. Real replies nest a few levels,
// have few attributes, no attribute list, no parameter entity and at most a
// few entities that stand for a character.
namespace XmlReplyBounds {

// Attributes of one start tag.
constexpr int kMaxAttributes = 64;
// Characters of the document type declaration, internal subset included.
constexpr int kMaxDoctypeChars = 64 * 1024;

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
    // and declares no attribute list and no parameter entity.
    bool fits = true;
    // The children of the document element with elements nested more than
    // `maxDepth` levels below them, in text order.
    QVector<Cut> tooDeep;
};

// The shape of `text` as its markup shows it, without reading it as XML:
// a text that is no XML passes where the reader is to refuse it. The cuts
// refer to `text`.
Shape shape(const QString& text, int maxDepth);

// Whether no entity of `declared` (as the reader reports them once it has
// read the document type) expands to markup, to more characters than a
// reference to it takes, or through another declared entity.
bool entitiesFit(const QXmlStreamEntityDeclarations& declared);

} // namespace XmlReplyBounds
