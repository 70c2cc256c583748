#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

// Reads a value of a parsed JSON reply with the conversions the servers'
// clients have always applied (those of a script engine), so that every
// reader gets the same answer for odd or missing values:
// - a missing key or index reads as 0, "" or false;
// - a number read as text takes its shortest decimal form (3, 0.1, 1e+21);
// - a text read as a number is parsed as a script number literal
//   ("" is 0, " 12 " is 12, "0x1A" is 26, "12px" is not a number);
// - null reads as 0, false or the text "null";
// - true and false read as 1 and 0, or as "true" and "false".
class JsonField
{
public:
    // A missing value.
    JsonField() = default;
    explicit JsonField(const QJsonValue& value);

    // The member of an object; missing when this is no object or has no such key.
    JsonField operator[](const QString& key) const;
    // The element of an array; missing when this is no array or i is outside it.
    JsonField at(int i) const;
    // The elements of an array, or the member values of an object (keys that
    // are array indexes first in ascending order, then the others by key);
    // empty for anything else.
    QList<JsonField> entries() const;

    bool isMissing() const { return m_value.isUndefined(); }
    bool isNull() const { return m_value.isNull(); }
    bool isObject() const { return m_value.isObject(); }
    bool isArray() const { return m_value.isArray(); }
    const QJsonValue& value() const { return m_value; }

    QString toText() const;
    // May be NaN (a text or object that is no number); missing reads as 0.
    double toNumber() const;
    // The number truncated toward zero; NaN reads as 0, infinities stay.
    double toInteger() const;
    // The number truncated and wrapped modulo 2^32; NaN and infinities read as 0.
    qint32 toInt32() const;
    // The number truncated, clamped to the 64-bit range; NaN reads as 0.
    qint64 toInt64() const;
    bool toBool() const;

    // A number in its shortest decimal form, as the script engine writes it.
    static QString numberText(double number);
    // A text read as a script number literal; NaN when it is none.
    static double textNumber(const QString& text);

private:
    QJsonValue m_value{QJsonValue::Undefined};
};
