#include "JsonReader.h"

#include <QJsonParseError>
#include <QSet>
#include <QVector>

namespace {

// A key as Qt compares it: its escapes read.
QString keyText(const QByteArray& raw)
{
    QString key;
    QByteArray run;
    for (int i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c != '\\' || i + 1 >= raw.size()) {
            run += c;
            continue;
        }
        key += QString::fromUtf8(run);
        run.clear();
        const char escaped = raw.at(++i);
        switch (escaped) {
        case 'b': key += QLatin1Char('\b'); break;
        case 'f': key += QLatin1Char('\f'); break;
        case 'n': key += QLatin1Char('\n'); break;
        case 'r': key += QLatin1Char('\r'); break;
        case 't': key += QLatin1Char('\t'); break;
        case 'u': {
            bool ok = false;
            const ushort code = raw.mid(i + 1, 4).toUShort(&ok, 16);
            if (ok && i + 4 < raw.size()) {
                key += QChar(code);
                i += 4;
            } else {
                key += QLatin1Char('u');
            }
            break;
        }
        default: key += QLatin1Char(escaped); break;
        }
    }
    return key + QString::fromUtf8(run);
}

// Whether an object of `utf8` holds a key twice. Texts that are no JSON may
// answer either way: Qt's parser refuses them anyhow.
bool repeatsAKey(const QByteArray& utf8)
{
    struct Container
    {
        bool object = false;
        bool keyNext = false;
        QSet<QString> keys;
    };
    QVector<Container> open;
    for (int i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (c == '"') {
            const int start = i + 1;
            for (++i; i < utf8.size() && utf8.at(i) != '"'; ++i) {
                if (utf8.at(i) == '\\')
                    ++i;
            }
            if (open.isEmpty() || !open.last().object || !open.last().keyNext)
                continue;
            Container& object = open.last();
            object.keyNext = false;
            const QString key = keyText(utf8.mid(start, qMin(i, utf8.size()) - start));
            if (object.keys.contains(key))
                return true;
            object.keys.insert(key);
        } else if (c == '{' || c == '[') {
            Container container;
            container.object = c == '{';
            container.keyNext = container.object;
            open.append(container);
        } else if (c == '}' || c == ']') {
            if (!open.isEmpty())
                open.removeLast();
        } else if (c == ',' && !open.isEmpty() && open.last().object) {
            open.last().keyNext = true;
        }
    }
    return false;
}

} // namespace

namespace JsonReader {

QJsonDocument parse(const QByteArray& utf8, QString* error)
{
    if (repeatsAKey(utf8)) {
        if (error)
            *error = QStringLiteral("a key repeated in an object");
        return QJsonDocument();
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &parseError);
    if (error)
        *error = parseError.error == QJsonParseError::NoError ? QString() : parseError.errorString();
    return document;
}

} // namespace JsonReader
