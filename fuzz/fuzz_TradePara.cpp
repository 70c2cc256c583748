// The Para of a trade reply (the input, UTF-8 text): read as an object
// exactly when the JSON reader takes it as one, every member as the parser gave
// it, and the objects of every array member in array order. A Para that is
// no object reads every key as missing.
#include "FuzzSupport.h"
#include "JsonReader.h"
#include "TradePara.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

void checkMissing(const JsonField& field)
{
    FUZZ_CHECK(field.isMissing());
    FUZZ_CHECK(field.toText().isEmpty() && field.toNumber() == 0 && field.toInt32() == 0 && !field.toBool());
    FUZZ_CHECK(field.entries().isEmpty());
}

void checkArrayObjects(const JsonField& member, const QJsonValue& value)
{
    // A list that is no array leaves what the caller held.
    QList<JsonField> objects{JsonField(QJsonValue(1))};
    const bool isArray = arrayObjects(member, &objects);
    FUZZ_CHECK(isArray == value.isArray());
    if (!isArray) {
        FUZZ_CHECK(objects.size() == 1 && objects.first().value() == QJsonValue(1));
        return;
    }
    int at = 0;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            continue;
        FUZZ_CHECK(at < objects.size());
        FUZZ_CHECK(objects[at].value() == element);
        ++at;
    }
    FUZZ_CHECK(at == objects.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString para = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const JsonField object = readPara(para);

    const QJsonDocument document = JsonReader::parse(para.toUtf8());
    if (!document.isObject()) {
        checkMissing(object);
        for (const char* key : {"orderlist", "positionlist", "result", "rst"})
            checkMissing(object[QString::fromLatin1(key)]);
        QList<JsonField> objects;
        FUZZ_CHECK(!arrayObjects(object["orderlist"], &objects));
        return 0;
    }

    FUZZ_CHECK(object.isObject());
    const QJsonObject members = document.object();
    for (auto member = members.constBegin(); member != members.constEnd(); ++member) {
        // Qt's objects never find a key that holds a NUL; no reader asks
        // for one.
        if (member.key().contains(QChar(0)))
            continue;
        FUZZ_CHECK(object[member.key()].value() == member.value());
        checkArrayObjects(object[member.key()], member.value());
    }
    // A key the object lacks reads missing.
    QString absent = QStringLiteral("absent");
    while (members.contains(absent))
        absent += QLatin1Char('_');
    checkMissing(object[absent]);
    return 0;
}
