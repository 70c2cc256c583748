#include "TradePara.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

JsonField readPara(const QString& para)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(para.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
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
