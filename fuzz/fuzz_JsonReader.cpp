// The JSON reader of server replies (the input, UTF-8 text) against Qt's
// parser: a text Qt's parser refuses is refused; a text it accepts is
// refused when an object of it repeats a key as Qt compares keys, that is
// when it writes more members than Qt keeps keys, and otherwise only when
// an object holds keys alike up to a NUL (see hasAlikeKeys); any other
// reads as Qt reads it. What Qt writes of what it read is checked alike. Qt's
// parser leaks on a repeated key, so it sees the input itself only once
// the reader found no key twice; before, it reads texts that cannot repeat
// one.
#include "FuzzSupport.h"
#include "JsonReader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <vector>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The end of the string whose opening quote is at `quote`: the index of
// its closing quote, or the text's size.
int stringEnd(const QByteArray& text, int quote)
{
    int at = quote + 1;
    while (at < text.size() && text.at(at) != '"')
        at += text.at(at) == '\\' ? 2 : 1;
    return qMin(at, text.size());
}

// `text` with a tag of its own opening every string: no two keys are the
// same, and Qt's parser accepts it exactly when it accepts `text`.
QByteArray withDistinctStrings(const QByteArray& text)
{
    QByteArray tagged;
    int copied = 0;
    for (int at = 0, tag = 0; at < text.size(); ++at) {
        if (text.at(at) != '"')
            continue;
        tagged += text.mid(copied, at + 1 - copied) + QByteArray::number(++tag) + '|';
        copied = at + 1;
        at = stringEnd(text, at);
    }
    return tagged + text.mid(copied);
}

// The keys of every object of `text`, a text Qt's parser accepts, written
// as they stand with 0 for their values: [{"k":0,...},...]. `members`
// counts them; `keys` gets those of each object as Qt reads them.
QByteArray keysOnly(const QByteArray& text, int* members, std::vector<QStringList>* keys)
{
    std::vector<QByteArray> open;
    std::vector<QStringList> openKeys;
    QByteArray objects = "[";
    for (int at = 0; at < text.size(); ++at) {
        const char c = text.at(at);
        if (c == '{') {
            open.push_back("{");
            openKeys.emplace_back();
        } else if (c == '}' && !open.empty()) {
            QByteArray object = open.back();
            open.pop_back();
            keys->push_back(openKeys.back());
            openKeys.pop_back();
            if (object.endsWith(','))
                object.chop(1);
            objects += object + "},";
        } else if (c == '"') {
            const int end = stringEnd(text, at);
            int next = end + 1;
            while (next < text.size() && isSpace(text.at(next)))
                ++next;
            if (next < text.size() && text.at(next) == ':' && !open.empty()) {
                open.back() += text.mid(at, end + 1 - at) + ":0,";
                // Qt drops a leading U+FEFF where it makes a QString of a
                // raw string, so the key goes behind a letter.
                const QByteArray tagged = "[\"x" + text.mid(at + 1, end - at - 1) + "\"]";
                openKeys.back() << QJsonDocument::fromJson(tagged).array().at(0).toString().mid(1);
                ++*members;
            }
            at = end;
        }
    }
    if (objects.endsWith(','))
        objects.chop(1);
    return objects + "]";
}

int keptKeys(const QJsonValue& value)
{
    int kept = 0;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        kept += object.size();
        for (const QJsonValue& member : object)
            kept += keptKeys(member);
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            kept += keptKeys(item);
    }
    return kept;
}

// Whether an object, of the keys of each in `objects`, holds two keys
// alike up to a NUL, a lone surrogate read as U+FFFD: a raw key and an
// escaped one so alike compare out of order, and whether Qt's parser
// keeps both turns on its sort.
bool hasAlikeKeys(const std::vector<QStringList>& objects)
{
    for (const QStringList& object : objects) {
        QSet<QString> alike;
        for (const QString& key : object) {
            QString folded = key.left(key.indexOf(QChar(0)));
            for (int at = 0; at < folded.size(); ++at) {
                if (folded.at(at).isHighSurrogate() && at + 1 < folded.size() && folded.at(at + 1).isLowSurrogate())
                    ++at;
                else if (folded.at(at).isSurrogate())
                    folded[at] = QChar::ReplacementCharacter;
            }
            if (alike.contains(folded))
                return true;
            alike.insert(folded);
        }
    }
    return false;
}

// Checks the reader on `text`; the document read, when it read one.
QJsonDocument check(const QByteArray& text)
{
    QString error;
    const QJsonDocument document = JsonReader::parse(text, &error);
    FUZZ_CHECK(document.isNull() != error.isEmpty());
    if (QJsonDocument::fromJson(withDistinctStrings(text)).isNull()) {
        FUZZ_CHECK(document.isNull());
        return document;
    }
    int written = 0;
    std::vector<QStringList> keysRead;
    const QJsonDocument keys = QJsonDocument::fromJson(keysOnly(text, &written, &keysRead));
    FUZZ_CHECK(keys.isArray());
    const int kept = keptKeys(keys.array());
    FUZZ_CHECK(kept <= written);
    if (kept < written)
        FUZZ_CHECK(document.isNull());
    else
        FUZZ_CHECK(!document.isNull() || hasAlikeKeys(keysRead));
    if (document.isNull())
        return document;
    const QJsonDocument expected = QJsonDocument::fromJson(text);
    FUZZ_CHECK(document == expected);
    FUZZ_CHECK(document.toJson(QJsonDocument::Compact) == expected.toJson(QJsonDocument::Compact));
    return document;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = check(KelvoFuzz::bytesOf(data, size));
    // Qt writes a key's leading U+FEFF nowhere, so what it writes may
    // repeat a key the input did not.
    if (!document.isNull())
        check(document.toJson(QJsonDocument::Compact));
    return 0;
}
