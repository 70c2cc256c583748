/*
 * Converts one wrapped JSON value to text, a number or a boolean on demand, leaving the stored
 * value unchanged. A lookup returns a new JsonField, and a failed one returns an undefined value
 * that the next lookup also accepts, so chained lookups need no checks in between. The integer
 * conversions all start from toNumber(), which passes strings, and arrays first joined by
 * toText(), to textNumber(). numberText() goes the other way and formats numbers for toText().
 */
#include "JsonField.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool isScriptSpace(QChar c)
{
    // isSpace() does not cover U+FEFF, which a script engine also trims around a number.
    return c.isSpace() || c.unicode() == 0xfeff;
}

// Array-index keys ("0", "17", never "017") come first when a script engine
// walks an object's members.
bool arrayIndexOf(const QString& key, quint32* index)
{
    // Ten digits are enough for any 32-bit index and cannot overflow the 64-bit sum below. *index
    // is written only on success.
    if (key.isEmpty() || key.size() > 10 || (key.size() > 1 && key.at(0) == QLatin1Char('0')))
        return false;
    quint64 value = 0;
    for (QChar c : key) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + quint64(c.unicode() - '0');
    }
    // 4294967295 counts as a name: the highest array index is one less, 4294967294.
    if (value >= 0xffffffffull)
        return false;
    *index = quint32(value);
    return true;
}

// The digit's value, 0 to 15, or -1 for any other character.
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Accumulates in a double, so long input loses precision instead of overflowing. "1A" gives 1,
// then 1 * 16 + 10 = 26; one bad digit makes the whole text NaN. The caller makes sure there is at
// least one digit.
double hexNumber(const QStringRef& digits)
{
    double value = 0;
    for (QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::numeric_limits<double>::quiet_NaN();
        value = value * 16 + digit;
    }
    return value;
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Sign, digits with an optional point, an optional exponent; nothing else.
bool isDecimalLiteral(const QString& text)
{
    int i = 0;
    const int n = text.size();
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    // Counted on both sides of the point together, so "5." and ".5" pass but "." does not.
    int digits = 0;
    while (i < n && isDigit(text.at(i))) {
        ++i;
        ++digits;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(text.at(i))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
            ++i;
        int exponentDigits = 0;
        while (i < n && isDigit(text.at(i))) {
            ++i;
            ++exponentDigits;
        }
        // An exponent mark needs digits after it: "1e5" passes, "1e" and "1e+" do not.
        if (exponentDigits == 0)
            return false;
    }
    return i == n;
}

} // namespace

JsonField::JsonField(const QJsonValue& value)
    : m_value(value)
{
}

JsonField JsonField::operator[](const QString& key) const
{
    if (!m_value.isObject())
        return JsonField();
    const QJsonObject object = m_value.toObject();
    const auto it = object.constFind(key);
    // A key that is present with a null value gives a null field, not a missing one.
    return it == object.constEnd() ? JsonField() : JsonField(it.value());
}

JsonField JsonField::at(int i) const
{
    if (!m_value.isArray())
        return JsonField();
    const QJsonArray array = m_value.toArray();
    return i >= 0 && i < array.size() ? JsonField(array.at(i)) : JsonField();
}

QList<JsonField> JsonField::entries() const
{
    QList<JsonField> list;
    if (m_value.isArray()) {
        const QJsonArray array = m_value.toArray();
        for (const QJsonValue& element : array)
            list.append(JsonField(element));
    } else if (m_value.isObject()) {
        const QJsonObject object = m_value.toObject();
        // Index keys are set apart because the object iterates in string order, where "10" comes
        // before "9". Sorting by numeric value puts 9 first. Leading zeros are refused, so two
        // keys cannot share an index and the unstable sort is enough.
        QList<QPair<quint32, QJsonValue>> indexed;
        QList<QJsonValue> named;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            quint32 index = 0;
            if (arrayIndexOf(it.key(), &index))
                indexed.append(qMakePair(index, it.value()));
            else
                named.append(it.value());
        }
        std::sort(indexed.begin(), indexed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : indexed)
            list.append(JsonField(entry.second));
        for (const QJsonValue& value : named)
            list.append(JsonField(value));
    }
    return list;
}

QString JsonField::toText() const
{
    switch (m_value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return m_value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return numberText(m_value.toDouble());
    case QJsonValue::String:
        return m_value.toString();
    case QJsonValue::Array: {
        // Elements joined by ","; null elements stay empty.
        QStringList parts;
        const QJsonArray array = m_value.toArray();
        // Nested arrays flatten through the recursion: [1,[2,null]] gives "1,2,". Only null
        // elements are blanked here; a null value on its own reads as "null".
        for (const QJsonValue& element : array)
            parts.append(element.isNull() ? QString() : JsonField(element).toText());
        return parts.join(QLatin1Char(','));
    }
    case QJsonValue::Object:
        return QStringLiteral("[object Object]");
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}

double JsonField::toNumber() const
{
    switch (m_value.type()) {
    case QJsonValue::Bool:
        return m_value.toBool() ? 1 : 0;
    case QJsonValue::Double:
        return m_value.toDouble();
    case QJsonValue::String:
        return textNumber(m_value.toString());
    case QJsonValue::Array:
        // Goes by way of the joined text: [] is "" and so 0, [5] is 5, and [1,2] is "1,2" and so
        // NaN.
        return textNumber(toText());
    case QJsonValue::Object:
        return std::numeric_limits<double>::quiet_NaN();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return 0;
}

double JsonField::toInteger() const
{
    const double number = toNumber();
    return std::isnan(number) ? 0 : std::trunc(number);
}

qint32 JsonField::toInt32() const
{
    const double number = toNumber();
    if (!std::isfinite(number))
        return 0;
    // fmod keeps the sign of its operand, so a negative remainder is moved up into 0 to 2^32 - 1
    // before the unsigned cast, which is undefined for negative doubles. -1 becomes 4294967295 and
    // casts back to -1; 4294967297 becomes 1.
    double wrapped = std::fmod(std::trunc(number), 4294967296.0);
    if (wrapped < 0)
        wrapped += 4294967296.0;
    return qint32(quint32(wrapped));
}

qint64 JsonField::toInt64() const
{
    // Infinities survive toInteger() and are caught by the clamps below, which must come before
    // the cast because casting an out-of-range double is undefined. -2^63 itself fits and passes
    // through.
    const double number = toInteger();
    // 2^63 is the first double past the range.
    if (number >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (number < -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(number);
}

bool JsonField::toBool() const
{
    switch (m_value.type()) {
    case QJsonValue::Bool:
        return m_value.toBool();
    case QJsonValue::Double: {
        const double number = m_value.toDouble();
        return number != 0 && !std::isnan(number);
    }
    case QJsonValue::String:
        // Only the empty string is false; "0" and "false" are both true.
        return !m_value.toString().isEmpty();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return true;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return false;
}

QString JsonField::numberText(double number)
{
    if (std::isnan(number))
        return QStringLiteral("NaN");
    // Also catches negative zero, which therefore prints without a sign.
    if (number == 0)
        return QStringLiteral("0");
    // From here on the number is positive; -Infinity also gets its sign this way.
    if (number < 0)
        return QLatin1Char('-') + numberText(-number);
    if (std::isinf(number))
        return QStringLiteral("Infinity");

    // The shortest digits that read back as the number, and the decimal
    // exponent n such that the number is 0.digits x 10^n.
    const QString scientific = QString::number(number, 'e', QLocale::FloatingPointShortest);
    const int e = scientific.indexOf(QLatin1Char('e'));
    QString digits = scientific.left(e);
    digits.remove(QLatin1Char('.'));
    const int k = digits.size();
    // For 1500 the text is "1.5e+03", so digits is "15", k is 2 and n is 3 + 1 = 4.
    const int n = scientific.midRef(e + 1).toInt() + 1;

    // A whole number is padded with zeros: 1500 is "15" plus two. 1e21 has n = 22 and falls
    // through to the exponent form.
    if (k <= n && n <= 21)
        return digits + QString(n - k, QLatin1Char('0'));
    // Here k > n, so the point falls inside the digits: 12.5 has digits "125" and n = 2.
    if (0 < n && n <= 21)
        return digits.left(n) + QLatin1Char('.') + digits.mid(n);
    // Small fractions down to 0.000001, where n is -5 and five zeros follow the point. 1e-7 has n
    // = -6 and becomes "1e-7".
    if (-6 < n && n <= 0)
        return QStringLiteral("0.") + QString(-n, QLatin1Char('0')) + digits;
    const int exponent = n - 1;
    // A single digit takes no point: "1e+21", but "1.5e+21".
    const QString mantissa = k == 1 ? digits : digits.left(1) + QLatin1Char('.') + digits.mid(1);
    return mantissa + QLatin1Char('e') + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QString::number(std::abs(exponent));
}

double JsonField::textNumber(const QString& text)
{
    int from = 0;
    int to = text.size();
    while (from < to && isScriptSpace(text.at(from)))
        ++from;
    while (to > from && isScriptSpace(text.at(to - 1)))
        --to;
    const QString literal = text.mid(from, to - from);

    if (literal.isEmpty())
        return 0;
    if (literal == QLatin1String("Infinity") || literal == QLatin1String("+Infinity"))
        return std::numeric_limits<double>::infinity();
    if (literal == QLatin1String("-Infinity"))
        return -std::numeric_limits<double>::infinity();
    // A bare "0x" is too short for this branch and ends as NaN below. So does a signed "-0x10",
    // since the prefix must come first.
    if (literal.size() > 2 && literal.at(0) == QLatin1Char('0')
        && (literal.at(1) == QLatin1Char('x') || literal.at(1) == QLatin1Char('X')))
        return hexNumber(literal.midRef(2));
    // The whole text must match before the locale parser sees it, so "12px" is NaN rather than 12.
    if (!isDecimalLiteral(literal))
        return std::numeric_limits<double>::quiet_NaN();
    // The literal is well formed: a value out of range comes back as an
    // infinity or zero, as the script engine gives it.
    return QLocale::c().toDouble(literal);
}
