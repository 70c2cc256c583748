/*
 * Checks how JSON values convert to text, numbers and booleans, how members and elements are
 * reached, and how text is escaped for a JSON string. The conversion and access tests build their
 * fields by parsing small JSON fixtures, so they cover the path from raw bytes to converted value.
 * Number formatting is tested directly on doubles. The escaping test compares the exact spelling
 * first, then parses the result back from UTF-8 bytes and from bytes that went through GBK. The
 * tests share no state and can run in any order.
 */
#include "GbkCodec.h"
#include "JsonEscaper.h"
#include "JsonField.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {

// NaN compares unequal even to itself, so rows that expect it are checked through sameNumber()
// rather than a plain comparison.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The member "v" of {"v": json}; missing when json is empty.
JsonField valueOf(const QByteArray& json)
{
    // QJsonDocument holds an object or an array at its top, so a bare value such as 12 is wrapped
    // as {"v":12}. The bytes are pasted in as they are: a text fixture must bring its own quotes,
    // as "\"12\"" does.
    const QByteArray document = json.isEmpty() ? QByteArray("{}") : "{\"v\":" + json + "}";
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(document, &error).object();
    // A mistyped fixture would otherwise parse to an empty object and read as missing, and a test
    // that expects a missing or empty value would pass for the wrong reason.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture %s", document.constData());
    return JsonField(object)[QStringLiteral("v")];
}

bool sameNumber(double a, double b)
{
    // The NaN pair needs its own test because a == b is false for it. Otherwise the match is
    // exact, except that 0.0 and -0.0 count as equal, so the sign of a zero result goes unchecked.
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

QStringList textsOf(const QList<JsonField>& fields)
{
    // Going through toText() drops the type: the number 3 and the text "3" give the same entry in
    // the list.
    QStringList texts;
    for (const JsonField& field : fields)
        texts.append(field.toText());
    return texts;
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// _data, which fills its table. Renaming one of a pair without the other leaves the test without
// its rows.
class tst_JsonField : public QObject
{
    Q_OBJECT

private slots:
    void conversions_data();
    void conversions();
    void shortestNumberText_data();
    void shortestNumberText();
    void entriesInScriptOrder();
    void accessOutsideContainersReadsMissing();
    void escaperKeepsTextAndRoundTrips_data();
    void escaperKeepsTextAndRoundTrips();
};

void tst_JsonField::conversions_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<double>("integer");
    QTest::addColumn<int>("int32");
    // The row values must have exactly the column's type, which is why the rows spell out
    // qint64(...) where a plain literal would be an int.
    QTest::addColumn<qint64>("int64");
    QTest::addColumn<bool>("boolean");

    QTest::newRow("missing") << QByteArray() << "" << 0.0 << 0.0 << 0 << qint64(0) << false;
    QTest::newRow("null") << QByteArray("null") << "null" << 0.0 << 0.0 << 0 << qint64(0) << false;
    QTest::newRow("true") << QByteArray("true") << "true" << 1.0 << 1.0 << 1 << qint64(1) << true;
    QTest::newRow("false") << QByteArray("false") << "false" << 0.0 << 0.0 << 0 << qint64(0) << false;
    QTest::newRow("zero") << QByteArray("0") << "0" << 0.0 << 0.0 << 0 << qint64(0) << false;
    QTest::newRow("negative zero") << QByteArray("-0.0") << "0" << 0.0 << 0.0 << 0 << qint64(0) << false;
    QTest::newRow("integral double") << QByteArray("3.0") << "3" << 3.0 << 3.0 << 3 << qint64(3) << true;
    QTest::newRow("fraction") << QByteArray("123.456") << "123.456" << 123.456 << 123.0 << 123 << qint64(123) << true;
    // Rounding down would give -3 here; dropping the fraction gives -2 in all the integer
    // conversions.
    QTest::newRow("negative fraction truncates toward zero")
        << QByteArray("-2.5") << "-2.5" << -2.5 << -2.0 << -2 << qint64(-2) << true;
    // The 32-bit result is taken modulo 2^32 into the signed range: 2147483648 - 4294967296 =
    // -2147483648. That is written as -2147483647 - 1 because 2147483648 does not fit an int
    // literal.
    QTest::newRow("int32 wraps past 2^31") << QByteArray("2147483648") << "2147483648" << 2147483648.0 << 2147483648.0
                                           << int(-2147483647 - 1) << qint64(2147483648LL) << true;
    // 4294967297 - 4294967296 leaves 1 in 32 bits, while the 64-bit result keeps the whole value.
    QTest::newRow("int32 wraps past 2^32") << QByteArray("4294967297") << "4294967297" << 4294967297.0 << 4294967297.0
                                           << 1 << qint64(4294967297LL) << true;
    // A double this large is a multiple of 2^32, so its 32-bit remainder is 0. The 64-bit
    // conversion does not wrap but stops at the largest qint64.
    QTest::newRow("huge number") << QByteArray("1e300") << "1e+300" << 1e300 << 1e300 << 0
                                 << std::numeric_limits<qint64>::max() << true;
    QTest::newRow("text number") << QByteArray("\"12\"") << "12" << 12.0 << 12.0 << 12 << qint64(12) << true;
    QTest::newRow("text number with spaces")
        << QByteArray("\" 12 \"") << " 12 " << 12.0 << 12.0 << 12 << qint64(12) << true;
    // The boolean of a text depends on whether it has characters, not on its number: "0" and
    // blanks are true, and only the empty text is false.
    QTest::newRow("text zero is true") << QByteArray("\"0\"") << "0" << 0.0 << 0.0 << 0 << qint64(0) << true;
    QTest::newRow("empty text") << QByteArray("\"\"") << "" << 0.0 << 0.0 << 0 << qint64(0) << false;
    QTest::newRow("blank text") << QByteArray("\"  \"") << "  " << 0.0 << 0.0 << 0 << qint64(0) << true;
    // Text that is not wholly a number gives NaN from toNumber(), which the integer conversions
    // turn into 0. Reading just the leading digits, as in "12px" below, is not accepted.
    QTest::newRow("word") << QByteArray("\"abc\"") << "abc" << kNaN << 0.0 << 0 << qint64(0) << true;
    QTest::newRow("number with unit") << QByteArray("\"12px\"") << "12px" << kNaN << 0.0 << 0 << qint64(0) << true;
    QTest::newRow("grouped digits") << QByteArray("\"1,000\"") << "1,000" << kNaN << 0.0 << 0 << qint64(0) << true;
    QTest::newRow("hex text") << QByteArray("\"0x1A\"") << "0x1A" << 26.0 << 26.0 << 26 << qint64(26) << true;
    QTest::newRow("bad hex text") << QByteArray("\"0x1G\"") << "0x1G" << kNaN << 0.0 << 0 << qint64(0) << true;
    QTest::newRow("exponent text") << QByteArray("\"1e3\"") << "1e3" << 1000.0 << 1000.0 << 1000 << qint64(1000)
                                   << true;
    // Truncating -0.5 may leave a negative zero; sameNumber() accepts it as the 0.0 expected here.
    QTest::newRow("leading point") << QByteArray("\"-.5\"") << "-.5" << -0.5 << 0.0 << 0 << qint64(0) << true;
    QTest::newRow("trailing point") << QByteArray("\"5.\"") << "5." << 5.0 << 5.0 << 5 << qint64(5) << true;
    QTest::newRow("sign alone") << QByteArray("\"+\"") << "+" << kNaN << 0.0 << 0 << qint64(0) << true;
    // toInteger() passes an infinity through, the 32-bit conversion makes it 0, and the 64-bit one
    // stops at the limit on its side.
    QTest::newRow("infinity text") << QByteArray("\"-Infinity\"") << "-Infinity" << -kInf << -kInf << 0
                                   << std::numeric_limits<qint64>::min() << true;
    QTest::newRow("overflowing text") << QByteArray("\"1e400\"") << "1e400" << kInf << kInf << 0
                                      << std::numeric_limits<qint64>::max() << true;
    // An array converts to a number by way of its text: [] gives "" and so 0, [7] gives "7" and so
    // 7, and "1,a,,true" gives NaN. Its boolean is true even when it is empty.
    QTest::newRow("empty array") << QByteArray("[]") << "" << 0.0 << 0.0 << 0 << qint64(0) << true;
    QTest::newRow("one element array") << QByteArray("[7]") << "7" << 7.0 << 7.0 << 7 << qint64(7) << true;
    // A null inside an array joins as nothing, although a null on its own reads as "null".
    QTest::newRow("array joined") << QByteArray("[1,\"a\",null,true]") << "1,a,,true" << kNaN << 0.0 << 0 << qint64(0)
                                  << true;
    QTest::newRow("object") << QByteArray("{\"a\":1}") << "[object Object]" << kNaN << 0.0 << 0 << qint64(0) << true;
}

void tst_JsonField::conversions()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(double, integer);
    QFETCH(int, int32);
    QFETCH(qint64, int64);
    QFETCH(bool, boolean);

    const JsonField field = valueOf(json);
    // Only the row without JSON may be missing; a JSON null is a present value.
    QCOMPARE(field.isMissing(), json.isEmpty());
    QCOMPARE(field.toText(), text);
    // QCOMPARE matches doubles approximately, so the exact sameNumber() is used, with the actual
    // value printed on failure.
    QVERIFY2(sameNumber(field.toNumber(), number), qPrintable(QString::number(field.toNumber())));
    QVERIFY2(sameNumber(field.toInteger(), integer), qPrintable(QString::number(field.toInteger())));
    QCOMPARE(field.toInt32(), int32);
    QCOMPARE(field.toInt64(), int64);
    QCOMPARE(field.toBool(), boolean);
}

void tst_JsonField::shortestNumberText_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");

    QTest::newRow("integer") << 42.0 << "42";
    QTest::newRow("negative") << -7.25 << "-7.25";
    QTest::newRow("tenth") << 0.1 << "0.1";
    // The text has just enough digits to read back as the same double. The sum is not the double
    // nearest 0.3, so it needs all 17 digits.
    QTest::newRow("sum not representable") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("millionth stays fixed") << 0.000001 << "0.000001";
    // Fixed notation ends below 0.000001. The exponent is not padded: e-7, not e-07.
    QTest::newRow("below a millionth") << 0.00000015 << "1.5e-7";
    QTest::newRow("21 digits stay fixed") << 1e20 << "100000000000000000000";
    // Below 1e21 the significant digits are filled up with zeros, here 17 digits and four zeros;
    // from 1e21 on an exponent is used.
    QTest::newRow("rounded large") << 123456789012345680000.0 << "123456789012345680000";
    QTest::newRow("22 digits take an exponent") << 1e21 << "1e+21";
    QTest::newRow("mantissa with exponent") << 1.5e300 << "1.5e+300";
    QTest::newRow("largest") << 1.7976931348623157e308 << "1.7976931348623157e+308";
    QTest::newRow("smallest") << 5e-324 << "5e-324";
    QTest::newRow("not a number") << kNaN << "NaN";
    QTest::newRow("infinity") << -kInf << "-Infinity";
}

void tst_JsonField::shortestNumberText()
{
    QFETCH(double, number);
    QFETCH(QString, text);
    QCOMPARE(JsonField::numberText(number), text);
}

void tst_JsonField::entriesInScriptOrder()
{
    // Keys that are plain integers come first in numeric order, so 2 precedes 10 although it sorts
    // after it as text. "01" has a leading zero and counts as a name. The names follow sorted,
    // "01", "a", "x", not in the order written.
    const JsonField object = valueOf(R"({"x":"named","10":"ten","2":"two","a":"first","01":"zero-one"})");
    QCOMPARE(textsOf(object.entries()), QStringList({"two", "ten", "zero-one", "first", "named"}));

    const JsonField array = valueOf(R"([3,"b",{"k":1}])");
    QCOMPARE(textsOf(array.entries()), QStringList({"3", "b", "[object Object]"}));

    QVERIFY(valueOf("12").entries().isEmpty());
    QVERIFY(valueOf(QByteArray()).entries().isEmpty());
}

void tst_JsonField::accessOutsideContainersReadsMissing()
{
    // The last valid index is 1; one past the end and a negative index both read as missing. A
    // string key does not index an array, even when it spells a number.
    const JsonField array = valueOf("[1,2]");
    QCOMPARE(array.at(1).toInt32(), 2);
    QVERIFY(array.at(2).isMissing());
    QVERIFY(array.at(-1).isMissing());
    QVERIFY(array[QStringLiteral("0")].isMissing());

    const JsonField text = valueOf("\"abc\"");
    QVERIFY(text[QStringLiteral("length")].isMissing());
    QVERIFY(text.at(0).isMissing());

    // Deep paths through missing members stay missing and read as empty.
    const JsonField deep = valueOf("{\"a\":null}")[QStringLiteral("a")][QStringLiteral("b")][QStringLiteral("c")];
    // The null at "a" has no members, so the step to "b" is already missing and the step to "c"
    // starts from a missing field. Such a field is distinct from null: its text is empty, not
    // "null".
    QVERIFY(deep.isMissing());
    QVERIFY(!deep.isNull());
    QCOMPARE(deep.toText(), QString());

    QVERIFY(valueOf("{\"a\":null}")[QStringLiteral("a")].isNull());
}

void tst_JsonField::escaperKeepsTextAndRoundTrips_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("plain") << "user_01 pw!#$%&'()*+,-./:;<=>?@[]^`{|}~"
                           << "user_01 pw!#$%&'()*+,-./:;<=>?@[]^`{|}~";
    QTest::newRow("chinese") << "张三丰"
                             << "张三丰";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("quote") << "a\"b"
                           << "a\\\"b";
    QTest::newRow("quote closing the string") << "x\",\"admin\":true,\"y\":\""
                                              << "x\\\",\\\"admin\\\":true,\\\"y\\\":\\\"";
    QTest::newRow("backslash") << "c:\\dir\\"
                               << "c:\\\\dir\\\\";
    // With CR and LF escaped, the blank line that ends a frame cannot occur inside the escaped
    // text.
    QTest::newRow("frame terminator") << "a\r\n\r\nb"
                                      << "a\\r\\n\\r\\nb";
    QTest::newRow("tab and others") << QString("\t\b\f") << "\\t\\b\\f";
    QTest::newRow("other control") << QString(QChar(0x01)) + QChar(0x1f) << "\\u0001\\u001f";
    QTest::newRow("slash and delete stay") << QString("/") + QChar(0x7f) << QString("/") + QChar(0x7f);
    QTest::newRow("byte order mark first") << QString(QChar(0xfeff)) + "a"
                                           << "\\ufeffa";
    QTest::newRow("byte order mark inside") << "a" + QString(QChar(0xfeff)) << "a\\ufeff";
    // Half a surrogate pair has no valid UTF-8 form, so it comes through the round trip intact
    // only as an escape.
    QTest::newRow("lone high surrogate") << "a" + QString(QChar(0xd83d)) + "b"
                                         << "a\\ud83db";
    QTest::newRow("lone low surrogate") << "a" + QString(QChar(0xde00)) << "a\\ude00";
    QTest::newRow("high surrogate last") << QString(QChar(0xdbff)) << "\\udbff";
    QTest::newRow("low before high") << QString(QChar(0xdc00)) + QChar(0xd800) << "\\udc00\\ud800";
    // GBK has no such characters: they would reach the server as "?".
    QTest::newRow("pair outside GBK") << QString::fromUtf8("a😀") << "a\\ud83d\\ude00";
    // The first high surrogate is followed by another high one and stays alone; the second forms
    // the pair with the low one.
    QTest::newRow("two high then a low") << QString(QChar(0xd83d)) + QString::fromUtf8("😀") << "\\ud83d\\ud83d\\ude00";
    QTest::newRow("character outside GBK") << QString::fromUtf8("한") << "\\ud55c";
}

void tst_JsonField::escaperKeepsTextAndRoundTrips()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);

    QCOMPARE(JsonEscaper::escape(text), escaped);
    // escape() returns only the inside of the string, so the quotes around it are added here.
    const QString document = "{\"v\":\"" + JsonEscaper::escape(text) + "\"}";
    // Through UTF-8, and through GBK as the wire carries it.
    for (const QByteArray& bytes : {document.toUtf8(), GbkCodec::toUnicode(GbkCodec::fromUnicode(document)).toUtf8()}) {
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(bytes, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // A quote left unescaped could end the value early and add members: the "admin" row would
        // then parse without error but give three members instead of one.
        QCOMPARE(object.size(), 1);
        QCOMPARE(object.value("v").toString(), text);
    }
}

QTEST_GUILESS_MAIN(tst_JsonField)
#include "tst_JsonField.moc"
