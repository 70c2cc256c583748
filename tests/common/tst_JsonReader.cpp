#include "JsonReader.h"
#include "KelvoTest_HeapCount.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

class tst_JsonReader : public QObject
{
    Q_OBJECT

private slots:
    void readsAsQtReads_data();
    void readsAsQtReads();
    void repeatedKeysAreRefused_data();
    void repeatedKeysAreRefused();
    void keysAreToldApartWhereverTheirEscapesStand_data();
    void keysAreToldApartWhereverTheirEscapesStand();
    void scanCostsLessThanQtsParse_data();
    void scanCostsLessThanQtsParse();
    void numbersAreScannedAsQtReadsThem_data();
    void numbersAreScannedAsQtReadsThem();
    void numbersAndStringsAreScannedWithoutCopies_data();
    void numbersAndStringsAreScannedWithoutCopies();
    void deepNestingIsRefusedWhole_data();
    void deepNestingIsRefusedWhole();
    void deepTextIsRefusedWithoutReadingOn_data();
    void deepTextIsRefusedWithoutReadingOn();
    void textQtRefusesIsNotReadOn_data();
    void textQtRefusesIsNotReadOn();
};

namespace {

// `text` with its NULs: a byte array from a literal stops at the first one.
template <int N>
QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

enum class Filler { Raw, Escaped, Both };

// An object of 40 keys, `first` and `last` among them at either end, the
// rest raw, escaped or of both kinds, and none like them.
QByteArray manyKeys(const QByteArray& first, const QByteArray& last, Filler filler = Filler::Both)
{
    QByteArray text = "{" + first;
    for (int k = 0; k < 40; ++k) {
        const bool escaped = filler == Filler::Escaped || (filler == Filler::Both && k % 2);
        text += (escaped ? ",\"\\u006b" : ",\"k") + QByteArray::number(k) + "\":0";
    }
    return text + "," + last + "}";
}

// `key` in UTF-8 with its character at `escaped` (when in it) written as
// \u escapes.
QByteArray written(const QString& key, int escaped = -1)
{
    const QVector<uint> codes = key.toUcs4();
    QByteArray text;
    for (int at = 0; at < codes.size(); ++at) {
        const QString character = QString::fromUcs4(&codes[at], 1);
        if (at != escaped) {
            text += character.toUtf8();
            continue;
        }
        for (const QChar unit : character)
            text += "\\u" + QByteArray::number(unit.unicode(), 16).rightJustified(4, '0');
    }
    return text;
}

// A text of the largest trade message, `head` and then `unit` over and
// over, of which only the pages holding the first `readable` bytes can be
// read: a reader that reads on faults there.
class GuardedText
{
public:
    GuardedText(const QByteArray& head, const QByteArray& unit, size_t readable)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        readable = (readable + page - 1) / page * page;
        m_mapping = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m_mapping == MAP_FAILED)
            return;
        char* const text = static_cast<char*>(m_mapping);
        std::memcpy(text, head.constData(), size_t(head.size()));
        for (size_t at = size_t(head.size()); at < readable; ++at)
            text[at] = unit.at(int((at - size_t(head.size())) % size_t(unit.size())));
        m_guarded = mprotect(text + readable, kSize - readable, PROT_NONE) == 0;
    }

    ~GuardedText()
    {
        if (m_mapping != MAP_FAILED)
            munmap(m_mapping, kSize);
    }

    bool isGuarded() const { return m_guarded; }

    QByteArray text() const { return QByteArray::fromRawData(static_cast<const char*>(m_mapping), int(kSize)); }

private:
    static constexpr size_t kSize = 4 << 20;
    void* m_mapping = MAP_FAILED;
    bool m_guarded = false;
};

} // namespace

void tst_JsonReader::readsAsQtReads_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("object") << QByteArray(R"({"cmd":102,"name":"x","ok":true,"none":null})");
    QTest::newRow("array at the top") << QByteArray(R"([1,"a",[],{}])");
    QTest::newRow("nested") << QByteArray(R"({"a":{"b":[{"c":[1,{"d":"e"}]}]}})");
    QTest::newRow("numbers") << QByteArray(R"({"i":-42,"r":3512.2999999999997,"e":1.5e-7,"z":-0.0,"big":12345678901234567890})");
    QTest::newRow("largest integers") << QByteArray(R"([9223372036854775807,-9223372036854775808,18446744073709551615])");
    QTest::newRow("escapes") << QByteArray(R"({"s":"a\"b\\c\/d\n\t\u0041\u767d\ud83d\ude00"})");
    QTest::newRow("nul inside a string") << QByteArray(R"({"a\u0000b":"c\u0000d"})");
    QTest::newRow("utf-8 text") << QString::fromUtf8(R"({"名称":"白银"})").toUtf8();
    QTest::newRow("white space around") << QByteArray(" \r\n{ \"a\" : 1 }\n ");
    QTest::newRow("number at the top") << QByteArray("102");
    QTest::newRow("text at the top") << QByteArray(R"("x")");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage after") << QByteArray(R"({"a":1} x)");
    QTest::newRow("second document") << QByteArray(R"({"a":1}{"b":2})");
    QTest::newRow("comment") << QByteArray("{\"a\":1 /* x */}");
    QTest::newRow("slash inside a string") << QByteArray(R"({"url":"http://127.0.0.1/a"})");
    QTest::newRow("single quotes") << QByteArray("{'a':1}");
    QTest::newRow("unquoted key") << QByteArray("{a:1}");
    QTest::newRow("trailing comma") << QByteArray(R"({"a":1,})");
    QTest::newRow("number out of range") << QByteArray(R"({"a":1e400})");
    QTest::newRow("not a number") << QByteArray(R"({"a":NaN})");
    QTest::newRow("cut in the middle") << QByteArray(R"({"cmd":102,"para":{"GIP":"127.)");
}

void tst_JsonReader::readsAsQtReads()
{
    QFETCH(QByteArray, text);
    QJsonParseError qtError;
    const QJsonDocument expected = QJsonDocument::fromJson(text, &qtError);
    QString error;
    const QJsonDocument read = JsonReader::parse(text, &error);
    QCOMPARE(read.isNull(), expected.isNull());
    QCOMPARE(error.isEmpty(), qtError.error == QJsonParseError::NoError);
    QCOMPARE(read, expected);
    QCOMPARE(QString::fromUtf8(read.toJson(QJsonDocument::Compact)),
             QString::fromUtf8(expected.toJson(QJsonDocument::Compact)));
}

void tst_JsonReader::repeatedKeysAreRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    QTest::newRow("an array first, then a number") << QByteArray(R"({"cmd":0,"x":[{}],"x":0})") << false;
    QTest::newRow("an object first") << QByteArray(R"({"a":{"b":7},"a":0})") << false;
    QTest::newRow("two numbers") << QByteArray(R"({"a":1,"a":2})") << false;
    QTest::newRow("the same key escaped") << QByteArray(R"({"ab":[1],"\u0061b":2})") << false;
    QTest::newRow("in an inner object") << QByteArray(R"({"p":[{"k":{"z":1},"k":2}]})") << false;
    QTest::newRow("the same key in two objects") << QByteArray(R"([{"a":[1]},{"a":[2]}])") << true;
    QTest::newRow("the same key inside and outside") << QByteArray(R"({"a":{"a":{"a":1}}})") << true;
    QTest::newRow("a value that reads as a key") << QByteArray(R"({"a":"b","b":"a"})") << true;
    QTest::newRow("keys with quotes and commas") << QByteArray(R"({"a\",\"b":1,"a":2,"b":3})") << true;
    QTest::newRow("keys differing in case") << QByteArray(R"({"A":[],"a":[]})") << true;
    // Qt keeps a leading U+FEFF and a NUL in a key, escaped or raw.
    QTest::newRow("a leading U+FEFF escaped and raw")
        << bytes("{\"\\uFEFFa\":{\"b\":7},\"\xEF\xBB\xBF" "a\":0}") << false;
    QTest::newRow("a NUL escaped and raw") << bytes("{\"a\\u0000\":{\"b\":7},\"a\0\":0}") << false;
    QTest::newRow("a key and the same with a leading U+FEFF")
        << bytes("{\"\xEF\xBB\xBF" "a\":1,\"a\":2}") << true;
    QTest::newRow("a key and the same with a NUL and more") << bytes("{\"ab\":1,\"ab\0z\":2}") << true;
    QTest::newRow("a pair of surrogates escaped and raw")
        << bytes("{\"\\ud83d\\ude00\":[1],\"\xF0\x9F\x98\x80\":2}") << false;
    // Qt reads a backslash before a byte above 0x7F as two UTF-16 units.
    QTest::newRow("a backslash before a byte above 0x7F, as Qt reads it")
        << bytes("{\"\\\xC3\":[1],\"\\ud7bf\\udfc3\":2}") << false;
    QTest::newRow("a backslash before a byte above 0x7F, and that character")
        << bytes("{\"\\\xC3\":[1],\"\xC3\x83\":2}") << true;
    // Qt compares keys without escapes no further than a NUL, but by length.
    QTest::newRow("raw keys alike up to a NUL") << bytes("{\"a\0b\":[1],\"a\0c\":2}") << false;
    QTest::newRow("raw keys alike up to a NUL, of two lengths")
        << bytes("{\"a\0\0b\":[1],\"a\0c\":2}") << true;
    // Qt compares a key with escapes to one without by code points, a
    // lone surrogate reading as U+FFFD.
    QTest::newRow("a lone surrogate escaped and U+FFFD raw") << bytes("{\"\\ud800\":[1],\"\xEF\xBF\xBD\":2}")
                                                              << false;
    QTest::newRow("two lone surrogates escaped") << bytes("{\"\\ud800\":[1],\"\\udc00\":2}") << true;
    // Keys of both kinds compare out of order (U+F800 raw equals it
    // escaped, comes before U+FFFD, which a lone surrogate equals, yet
    // escaped it comes after a lone surrogate), so which Qt keeps depends
    // on the steps of its sort: keys alike that way are refused.
    QTest::newRow("out of order keys, one dropped")
        << bytes("{\"\\uF800\":[1],\"\xEF\xBF\xBD\":[1],\"\\ud800\":[1],\"\\udc00\":2}") << false;
    QTest::newRow("out of order keys, another dropped")
        << bytes("{\"\\ud800\":[1],\"\xEF\xA0\x80\":[1],\"\xEF\xBF\xBD\":[1],\"\\uF800\":[1],\"\\udc00\":2}") << false;
    // Keys written with other escapes, or with and without them.
    QTest::newRow("a named escape and the same by its code") << QByteArray(R"({"a\nb":[1],"a\u000ab":2})")
                                                              << false;
    QTest::newRow("a named escape and the character raw") << bytes("{\"a\\nb\":[1],\"a\nb\":2}") << false;
    QTest::newRow("two named escapes") << QByteArray(R"({"a\nb":[1],"a\tb":2})") << true;
    QTest::newRow("hex digits in either case") << QByteArray(R"({"\u00e9":[1],"\u00E9":2})") << false;
    QTest::newRow("a code escaped and raw") << QString::fromUtf8(R"({"\u00e9":[1],"é":2})").toUtf8() << false;
    QTest::newRow("an escaped slash and a raw one") << QByteArray(R"({"a\/b":[1],"a/b":2})") << false;
    QTest::newRow("an escaped slash and its code") << QByteArray(R"({"a\/b":[1],"a\u002fb":2})") << false;
    QTest::newRow("an escaped quote and its code") << QByteArray(R"({"\"":[1],"\u0022":2})") << false;
    QTest::newRow("keys one escape apart") << QByteArray(R"({"\u0061":[1],"\u0061\u0061":2})") << true;
    QTest::newRow("a key and the same and more, raw and escaped")
        << QByteArray(R"({"ab":[1],"a\u0062c":2})") << true;
    // Surrogates: a pair is its character, a lone one U+FFFD against a key
    // without escapes, itself against one with.
    QTest::newRow("a pair in either case") << QByteArray(R"({"\ud83d\ude00":[1],"\uD83D\uDE00":2})") << false;
    QTest::newRow("two pairs") << QByteArray(R"({"\ud83d\ude00":[1],"\ud83d\ude01":2})") << true;
    QTest::newRow("a high surrogate alone and in a pair")
        << QByteArray(R"({"\ud83d":[1],"\ud83d\ude00":2})") << true;
    QTest::newRow("a lone high surrogate escaped and U+FFFD escaped")
        << QByteArray(R"({"\ud83dx":[1],"\ufffdx":2})") << true;
    QTest::newRow("surrogates out of order and U+FFFD twice raw")
        << bytes("{\"\\ude00\\ud83d\":[1],\"\xEF\xBF\xBD\xEF\xBF\xBD\":2}") << false;
    QTest::newRow("a pair escaped and raw, among more")
        << bytes("{\"x\\ud83d\\ude00y\":[1],\"z\":0,\"x\xF0\x9F\x98\x80y\":2}") << false;
    QTest::newRow("a high surrogate escaped before a raw character and U+FFFD")
        << bytes("{\"\\ud83d\xF0\x9F\x98\x80\":[1],\"\xEF\xBF\xBD\xF0\x9F\x98\x80\":2}") << false;
    QTest::newRow("two bytes above 0x7F after a backslash") << bytes("{\"\\\xC3\":[1],\"\\\xC4\":2}") << true;
    // NUL: keys with escapes compare whole among themselves; against a key
    // without escapes, up to a NUL.
    QTest::newRow("escaped keys alike up to a NUL") << QByteArray(R"({"a\u0000b":[1],"a\u0000c":2})") << true;
    QTest::newRow("a NUL and two") << QByteArray(R"({"\u0000":[1],"\u0000\u0000":2})") << true;
    QTest::newRow("alike up to a NUL, escaped and raw") << bytes("{\"a\\u0000b\":[1],\"a\0c\":2}") << false;
    QTest::newRow("alike up to an escaped NUL, raw without it")
        << bytes("{\"a\\u0000b\":[1],\"a\":2}") << false;
    QTest::newRow("a raw NUL in an escaped key and a raw key")
        << bytes("{\"\\u0061\0b\":[1],\"a\0c\":2}") << false;
    // Objects of many keys, where a repeat may hide among the rest.
    QTest::newRow("many keys, one escaped and raw") << manyKeys(R"("\u0061bc":[1])", R"("abc":2)") << false;
    QTest::newRow("many keys, one twice raw") << manyKeys(R"("abc":[1])", R"("abc":2)") << false;
    QTest::newRow("many keys, one twice escaped") << manyKeys(R"("\u0061bc":[1])", R"("a\u0062c":2)") << false;
    QTest::newRow("many keys, escaped only, one twice")
        << manyKeys(R"("\u0061bc":[1])", R"("a\u0062c":2)", Filler::Escaped) << false;
    QTest::newRow("many keys, raw only, of two lengths alike up to a NUL")
        << manyKeys(bytes("\"a\0b\":[1]"), bytes("\"a\0\":2"), Filler::Raw) << true;
    QTest::newRow("many keys, raw only, of one length alike up to a NUL")
        << manyKeys(bytes("\"a\0b\":[1]"), bytes("\"a\0c\":2"), Filler::Raw) << false;
    QTest::newRow("many keys, all distinct") << manyKeys(R"("\u0061bc":[1])", R"("abd":2)") << true;
    // The reader stops only where Qt's parser refuses: what Qt reads is
    // checked on past forms it reads loosely.
    QTest::newRow("after a number without digits before its point")
        << QByteArray(R"([-.5,{"a":[1],"a":2}])") << false;
    QTest::newRow("after a number ending in its point") << QByteArray(R"([1.,{"a":[1],"a":2}])") << false;
    QTest::newRow("after a number of 20 digits")
        << QByteArray(R"([99999999999999999999,{"a":[1],"a":2}])") << false;
    QTest::newRow("after a raw control character") << bytes("[\"\x01\",{\"a\":[1],\"a\":2}]") << false;
    QTest::newRow("after a backslash before a byte above 0x7F")
        << bytes("[\"\\\xC3\",{\"a\":[1],\"a\":2}]") << false;
    QTest::newRow("after U+FFFE") << bytes("[\"\xEF\xBF\xBE\",{\"a\":[1],\"a\":2}]") << false;
    QTest::newRow("after a byte order mark") << bytes("\xEF\xBB\xBF[{\"a\":[1],\"a\":2}]") << false;
}

void tst_JsonReader::repeatedKeysAreRefused()
{
    // Qt's parser leaks the first value of a repeated key; such a text is
    // refused before it gets there.
    QFETCH(QByteArray, text);
    QFETCH(bool, read);
    QString error;
    const QJsonDocument document = JsonReader::parse(text, &error);
    QCOMPARE(!document.isNull(), read);
    QCOMPARE(error.isEmpty(), read);
    if (read)
        QCOMPARE(document, QJsonDocument::fromJson(text));
}

void tst_JsonReader::keysAreToldApartWhereverTheirEscapesStand_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    // Keys of characters of one to four bytes, short and long, with one
    // character written as an escape here or there: keys are compared by
    // what they read as, wherever their escapes stand.
    const QString kinds = QString::fromUtf8("ab中c😀");
    const QVector<uint> codes = kinds.toUcs4();
    for (const int length : {1, 2, 7, 8, 15, 16, 40, 300}) {
        QVector<uint> key;
        for (int at = 0; at < length; ++at)
            key << codes[at % codes.size()];
        const QString same = QString::fromUcs4(key.constData(), key.size());
        key.back() = key.back() == 'x' ? 'y' : 'x';
        const QString other = QString::fromUcs4(key.constData(), key.size());
        for (const int at : {0, length / 2, length - 1}) {
            const int elsewhere = (at + 1) % length;
            const QByteArray escaped = written(same, at);
            const QByteArray name = QByteArray::number(length) + " characters, escaped at " + QByteArray::number(at);
            const auto pair = [](const QByteArray& a, const QByteArray& b) {
                return "{\"" + a + "\":[1],\"" + b + "\":2}";
            };
            QTest::newRow(name + ", and raw") << pair(escaped, written(same)) << false;
            QTest::newRow(name + ", and raw, the other way") << pair(written(same), escaped) << false;
            QTest::newRow(name + " and elsewhere") << pair(escaped, written(same, elsewhere)) << false;
            QTest::newRow(name + ", and raw with another end") << pair(escaped, written(other)) << true;
            QTest::newRow(name + " and elsewhere with another end")
                << pair(escaped, written(other, elsewhere)) << true;
        }
        QTest::newRow(QByteArray::number(length) + " characters raw twice")
            << "{\"" + written(same) + "\":[1],\"" + written(same) + "\":2}" << false;
        QTest::newRow(QByteArray::number(length) + " characters raw, with another end")
            << "{\"" + written(same) + "\":[1],\"" + written(other) + "\":2}" << true;
    }
}

void tst_JsonReader::keysAreToldApartWhereverTheirEscapesStand()
{
    repeatedKeysAreRefused();
}

void tst_JsonReader::scanCostsLessThanQtsParse_data()
{
    QTest::addColumn<QList<QByteArray>>("keys");
    // As written: each with an escape.
    const auto numbered = [](int count, const QByteArray& head, int digits) {
        QList<QByteArray> keys;
        for (int k = 0; k < count; ++k)
            keys << head + QByteArray::number(k).rightJustified(digits, '0');
        return keys;
    };
    QTest::newRow("long keys alike, a named escape in each")
        << numbered(2000, "\\t" + QByteArray(1000, 'k'), 8);
    QTest::newRow("short keys, a code escape in each") << numbered(100000, "\\u4e2d", 8);
    QTest::newRow("tiny keys, a named escape in each") << numbered(200000, "\\n", 6);
    QTest::newRow("long keys of code escapes") << numbered(4, QByteArray("\\u4e2d").repeated(100000), 1);
    QList<QByteArray> alike = numbered(500, QByteArray(4000, 'a'), 4);
    alike[250].replace(0, 1, "\\u0061");
    QTest::newRow("long keys alike, one escaped") << alike;
}

void tst_JsonReader::scanCostsLessThanQtsParse()
{
    // An object of the keys, and the same with one more key written twice
    // at its end, which the reader refuses once it has read it all: telling
    // its keys apart holds a few words a key, whatever the keys hold, and
    // no more than Qt's parser takes to read them; it takes blocks a few
    // times, not once a key or an escape.
    QFETCH(QList<QByteArray>, keys);
    if (!KelvoTest_HeapCount::isAvailable())
        QSKIP("Under a sanitizer the heap is not counted");
    QByteArray members;
    for (const QByteArray& key : keys)
        members += '"' + key + "\":0,";
    const auto ending = [&](const char* last, const char* other) {
        return '{' + members + '"' + keys.front() + last + "\":0,\"" + keys.front() + other + "\":0}";
    };
    const QByteArray repeating = ending("x", "x");

    KelvoTest_HeapCount qt;
    QVERIFY(!QJsonDocument::fromJson(ending("x", "y")).isNull());
    qt.stop();
    QString error;
    KelvoTest_HeapCount reader;
    const bool read = !JsonReader::parse(repeating, &error).isNull();
    reader.stop();
    QVERIFY(!read);
    QVERIFY2(reader.peakBytes() <= 64 * (keys.size() + 2) + 4096,
             qPrintable(QStringLiteral("%1 bytes held for %2 keys").arg(reader.peakBytes()).arg(keys.size() + 2)));
    QVERIFY2(reader.peakBytes() <= qt.peakBytes(),
             qPrintable(QStringLiteral("%1 bytes held against Qt's %2").arg(reader.peakBytes()).arg(qt.peakBytes())));
    QVERIFY2(reader.allocations() <= 64, qPrintable(QStringLiteral("%1 blocks taken").arg(reader.allocations())));
}

void tst_JsonReader::numbersAreScannedAsQtReadsThem_data()
{
    QTest::addColumn<QByteArray>("number");
    const QList<QByteArray> numbers{
        "1e1", "-0", "0.5e-3", "1E+5", "-01", "00", "12345678901234567890123", "1" + QByteArray(400, '0'),
        "1" + QByteArray(400, '0') + "e-400", "0." + QByteArray(330, '0') + "1", "1e308", "9e307",
        "1.7976931348623157e308", "1.7976931348623159e308", "9e308", "1e309", "1e-323", "2.5e-324", "2.4e-324",
        "1e-325", "1e-400", "0e99999999999", "0.000e-99999", "1e0000000000000000001", "1.", ".5", "-.5", "-", "1e",
        "1e+", "1.e5", "x", "01", "0e0", "0.0000e5", "0.", ".0", ".", "-.", ".e5", ".5e-400", ".5e308", ".18e310",
        "1.5e308", "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809"};
    for (const QByteArray& number : numbers) {
        const QByteArray name =
            number.size() > 30 ? number.left(12) + "... of " + QByteArray::number(number.size()) + " characters" : number;
        QTest::newRow(name.constData()) << number;
    }
}

void tst_JsonReader::numbersAreScannedAsQtReadsThem()
{
    // A number the scan takes for one Qt's parser refuses stops it no
    // earlier than Qt's parser, and one Qt's parser reads does not stop it:
    // the repeated key after it is found.
    QFETCH(QByteArray, number);
    QJsonParseError qtError;
    const bool qtReads = !QJsonDocument::fromJson("[" + number + "]", &qtError).isNull();
    const QByteArray text = "[" + number + R"(,{"a":[1],"a":2}])";
    QString error;
    QVERIFY(JsonReader::parse(text, &error).isNull());
    if (qtReads) {
        QCOMPARE(error, QStringLiteral("a key repeated in an object"));
    } else {
        QJsonDocument::fromJson(text, &qtError);
        QCOMPARE(error, qtError.errorString());
    }
}

void tst_JsonReader::numbersAndStringsAreScannedWithoutCopies_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("numbers with an exponent") << QByteArray("1e1");
    QTest::newRow("numbers of many digits") << QByteArray("-12345678901234567890.123456789e-12");
    QTest::newRow("numbers near the edge of the doubles' range") << QByteArray("1.5e308");
    QTest::newRow("numbers with no digit after the point") << QByteArray("1.");
    QTest::newRow("numbers with no digit before the point") << QByteArray("-.5");
    QTest::newRow("strings of escaped quotes") << '"' + QByteArray(R"(\")").repeated(10) + '"';
}

void tst_JsonReader::numbersAndStringsAreScannedWithoutCopies()
{
    // Ten thousand of them, and a key repeated at the end: the scan reads
    // them all and keeps nothing of them.
    QFETCH(QByteArray, value);
    if (!KelvoTest_HeapCount::isAvailable())
        QSKIP("Under a sanitizer the heap is not counted");
    const QByteArray text = R"({"k":[)" + (value + ',').repeated(10000) + R"(0],"a":0,"a":1})";
    QString error;
    KelvoTest_HeapCount reader;
    const bool read = !JsonReader::parse(text, &error).isNull();
    reader.stop();
    QVERIFY(!read);
    QCOMPARE(error, QStringLiteral("a key repeated in an object"));
    QVERIFY2(reader.allocations() <= 64, qPrintable(QStringLiteral("%1 blocks taken").arg(reader.allocations())));
}

void tst_JsonReader::deepNestingIsRefusedWhole_data()
{
    QTest::addColumn<QByteArray>("opening");
    QTest::addColumn<QByteArray>("closing");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("read");
    const QByteArray object = R"({"k":)";
    QTest::newRow("500 levels") << object << QByteArray("}") << 500 << true;
    QTest::newRow("1024 levels, Qt's limit") << object << QByteArray("}") << 1024 << true;
    QTest::newRow("1025 levels") << object << QByteArray("}") << 1025 << false;
    QTest::newRow("2000 levels") << object << QByteArray("}") << 2000 << false;
    QTest::newRow("a million levels") << object << QByteArray("}") << 1000000 << false;
    QTest::newRow("1024 arrays") << QByteArray("[") << QByteArray("]") << 1024 << true;
    QTest::newRow("1025 arrays") << QByteArray("[") << QByteArray("]") << 1025 << false;
    QTest::newRow("1024 levels of both") << QByteArray(R"([{"k":)") << QByteArray("}]") << 512 << true;
    QTest::newRow("1026 levels of both") << QByteArray(R"([{"k":)") << QByteArray("}]") << 513 << false;
}

void tst_JsonReader::deepNestingIsRefusedWhole()
{
    QFETCH(QByteArray, opening);
    QFETCH(QByteArray, closing);
    QFETCH(int, depth);
    QFETCH(bool, read);
    const QByteArray text = opening.repeated(depth) + "0" + closing.repeated(depth);
    QCOMPARE(QJsonDocument::fromJson(text).isNull(), !read);
    QString error;
    QCOMPARE(!JsonReader::parse(text, &error).isNull(), read);
    QCOMPARE(error.isEmpty(), read);
    // Brackets inside strings do not count.
    const QByteArray quoted = "[\"" + QByteArray(depth, '[') + "\"]";
    QVERIFY(!JsonReader::parse(quoted).isNull());
}

void tst_JsonReader::deepTextIsRefusedWithoutReadingOn_data()
{
    QTest::addColumn<QByteArray>("opening");
    QTest::newRow("objects") << QByteArray(R"({"k":)");
    QTest::newRow("arrays") << QByteArray("[");
    QTest::newRow("objects in arrays") << QByteArray(R"([{"k":)");
    QTest::newRow("objects with more keys") << QByteArray(R"({"a":1,"b":[],"k":)");
}

void tst_JsonReader::deepTextIsRefusedWithoutReadingOn()
{
    // A text of the largest trade message nested far deeper than Qt reads,
    // of which only the pages holding the first 1025 levels can be read: a
    // reader that went on, keeping a record per level, would fault there.
    QFETCH(QByteArray, opening);
    const GuardedText guarded({}, opening, size_t(opening.size()) * 1025);
    QVERIFY(guarded.isGuarded());

    QString error;
    QVERIFY(JsonReader::parse(guarded.text(), &error).isNull());
    QVERIFY(!error.isEmpty());
}

void tst_JsonReader::textQtRefusesIsNotReadOn_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("unit");
    QTest::newRow("a key without its colon") << QByteArray("{") << QByteArray(R"("k",)");
    QTest::newRow("a value that is none") << QByteArray("{") << QByteArray(R"("k":x,)");
    QTest::newRow("a word cut short") << QByteArray("{") << QByteArray(R"("k":tru,)");
    QTest::newRow("a minus alone") << QByteArray("{") << QByteArray(R"("k":-,)");
    QTest::newRow("a number out of range") << QByteArray("{") << QByteArray(R"("k":1e400,)");
    QTest::newRow("a key that is no UTF-8") << QByteArray("{") << QByteArray("\"\xff\":0,");
    QTest::newRow("a text that is no UTF-8") << QByteArray("{") << QByteArray("\"k\":\"\xC3\x28\",");
    QTest::newRow("an escape without its digits") << QByteArray("{") << QByteArray(R"("\u00zz":0,)");
    QTest::newRow("values without commas") << QByteArray("[") << QByteArray("{} ");
    QTest::newRow("an object closed as an array") << QByteArray(R"({"a":{"b":1])") << QByteArray(R"(,"k":{})");
    QTest::newRow("a second text after the first") << QByteArray("{}") << QByteArray(R"({"k":0,)");
}

void tst_JsonReader::textQtRefusesIsNotReadOn()
{
    // Qt's parser refuses these texts at once, in their first unit; the
    // reader keeps up, reading and keeping nothing of the rest.
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, unit);
    const QByteArray start = head + unit;
    QVERIFY(QJsonDocument::fromJson(start + unit).isNull());
    const GuardedText guarded(head, unit, size_t(start.size() + unit.size()));
    QVERIFY(guarded.isGuarded());

    QString error;
    QVERIFY(JsonReader::parse(guarded.text(), &error).isNull());
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_JsonReader)
#include "tst_JsonReader.moc"
