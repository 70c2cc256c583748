/*
 * Gives the reply readers their way into a Para: the text becomes one JSON field, and a list in it
 * becomes the fields of its object elements.
 */
#include "TradePara.h"

#include "JsonReader.h"

#include <QJsonObject>

JsonField readPara(const QString& para)
{
    const QJsonDocument document = JsonReader::parse(para.toUtf8());
    // A text that fails to parse ends here too, as does valid JSON whose top level is an array.
    if (!document.isObject())
        return JsonField();
    return JsonField(document.object());
}

bool arrayObjects(const JsonField& value, QList<JsonField>* objects)
{
    if (!value.isArray())
        return false;
    objects->clear();
    for (const JsonField& item : value.entries()) {
        if (item.isObject())
            objects->append(item);
    }
    return true;
}
