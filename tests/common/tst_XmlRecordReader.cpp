/*
 * Checks the record reader against two kinds of expectation. For ordinary and malformed replies,
 * the same bytes are also read through a QDom tree, and both readings must agree on success and on
 * the texts. For nesting, attributes, document types and entities that go up to or past a bound,
 * the rows state the result themselves, mostly in pairs of the last input accepted and the first
 * refused. Small builders make the replies, and bounds taken from the reader's constants move with
 * them. The last test compares the decoding of bytes with that of QXmlStreamReader.
 */
#include "GbkCodec.h"
#include "XmlRecordReader.h"
#include "XmlReplyBounds.h"

#include <QDomDocument>
#include <QTextCodec>
#include <QtTest>

namespace {

// The order matters: streamRead lists the id before the title by hand, while the tree reading
// follows this list, and the two results are compared as lists.
const QStringList kFields = {QStringLiteral("id"), QStringLiteral("title")};

// The two readings of lists: the forum's, of bytes, with namespaces, items
// in any letter case, fields named without their prefix; the message
// channels', of GBK text, without namespaces, names as written.
enum Reading { Forum, Messages };

// A default Read stands for a refused reply: not ok, no records, none counted as too deep. Rows
// use it as such.
struct Read
{
    bool ok = false;
    // The texts of the fields of each record taken.
    QList<QStringList> records;
    // Records left out because they nest too deeply. The tree reading leaves it at 0, so it is
    // compared only where a row states the expected value.
    int tooDeep = 0;
};

Read streamRead(const QByteArray& reply, Reading reading = Forum)
{
    Read read;
    const XmlRecordReader reader(QStringLiteral("item"), reading == Forum ? Qt::CaseInsensitive : Qt::CaseSensitive,
                                 kFields, 500, reading == Forum ? XmlRecordReader::Local : XmlRecordReader::Qualified);
    // The stream reader is given text and not bytes, so decoding happens before it: the forum's
    // way works out the encoding from the reply, the other takes GBK whatever the reply declares.
    const QString text = reading == Forum ? XmlRecordReader::decoded(reply) : GbkCodec::toUnicode(reply);
    const XmlRecordReader::Outcome outcome = reader.read(text, [&read](const XmlRecordReader::Record& record) {
        read.records << QStringList{record.text(QLatin1String("id")), record.text(QLatin1String("title"))};
    });
    read.ok = outcome.ok;
    read.tooDeep = outcome.tooDeep;
    // Records are handed over while the reply is still being read, so some may have arrived before
    // an error further on. They are dropped because the tree reading gives none for a malformed
    // reply.
    if (!read.ok)
        read.records.clear();
    return read;
}

// The read the stream reader replaced: the whole reply as a QDom tree, its
// document element's children named item, the text of the first child
// element of each field.
Read wholeDocumentRead(const QByteArray& reply, Reading reading)
{
    Read read;
    QDomDocument document;
    read.ok = reading == Forum ? document.setContent(reply, true) : document.setContent(GbkCodec::toUnicode(reply), false);
    if (!read.ok)
        return read;
    const Qt::CaseSensitivity sensitivity = reading == Forum ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (QDomElement item = document.documentElement().firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
        if (item.nodeName().compare(QLatin1String("item"), sensitivity) != 0)
            continue;
        QStringList texts;
        // A missing field gives a null element, whose text is empty, so an absent field and an
        // empty one read alike and each record keeps its two texts.
        for (const QString& field : kFields)
            texts << item.firstChildElement(field).text();
        read.records << texts;
    }
    return read;
}

// Leaves out the byte order mark that Qt's codecs otherwise write for the UTF-16 and UTF-32
// families. Rows that want the mark call the codec directly.
QByteArray encoded(const char* codec, const QString& text)
{
    QTextEncoder encoder(QTextCodec::codecForName(codec), QTextCodec::IgnoreHeader);
    return encoder.fromUnicode(text);
}

// Opens all levels before closing them: nested("x", 2) is <b><b>x</b></b>.
QByteArray nested(const QByteArray& inner, int levels)
{
    return QByteArray("<b>").repeated(levels) + inner + QByteArray("</b>").repeated(levels);
}

// The title goes in unescaped, so callers can pass markup, entity references or CDATA.
QByteArray record(int id, const QByteArray& title = "t")
{
    return "<item><id>" + QByteArray::number(id) + "</id><title>" + title + "</title></item>";
}

// Two attributes are written as a0="=" a1="=", each with a space before it. The equals sign as the
// value means that counting these signs would give twice the number of attributes. Rows below also
// swap this value for a declaration, so its exact spelling matters to them.
QByteArray attributes(int count)
{
    QByteArray written;
    for (int i = 0; i < count; ++i)
        written += " a" + QByteArray::number(i) + "=\"=\"";
    return written;
}

} // namespace

// Lets a test table hold a Read column. It has to stand outside the unnamed namespace, as the
// macro works at global scope.
Q_DECLARE_METATYPE(Read)

// A server's list read record by record from the stream: what a field reads
// as, nesting, and what a reply must keep within to be read at all.
class tst_XmlRecordReader : public QObject
{
    Q_OBJECT

private slots:
    void readsAsTheWholeDocumentRead_data();
    void readsAsTheWholeDocumentRead();
    void recordsNestedTooDeeplyAreSkipped_data();
    void recordsNestedTooDeeplyAreSkipped();
    void repliesBeyondTheBounds_data();
    void repliesBeyondTheBounds();
    void decodesAsTheStreamReader_data();
    void decodesAsTheStreamReader();
};

// The rows carry no expected result, as the tree reading supplies it; a row may well be one that
// both readings refuse. Each is read in both ways, so a row written for one of them must hold in
// the other as well.
void tst_XmlRecordReader::readsAsTheWholeDocumentRead_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("an undeclared entity in a title, the rest of the list standing")
        << QByteArray("<list><item><title>A&nbsp;B</title><id>1</id></item><item><id>2</id><title>C</title></item></list>");
    QTest::newRow("undeclared entities alone, in an id and in an attribute")
        << QByteArray("<list><item a=\"x&nbsp;y\"><id>1&x;2</id><title>&nbsp;</title></item></list>");
    QTest::newRow("an undeclared entity beside a document type of its own")
        << QByteArray("<!DOCTYPE list SYSTEM \"list.dtd\"><list><item><title>A&nbsp;B</title></item></list>");
    QTest::newRow("a declared entity beside an undeclared one")
        << QByteArray("<!DOCTYPE list [<!ENTITY nbsp \"&#160;\">]><list><item><title>A&nbsp;B&copy;C</title></item>"
                      "</list>");
    QTest::newRow("references to characters")
        << QByteArray("<list><item><title>&lt;b&gt;&amp;&quot;&#20013;&#x6587;</title></item></list>");
    QTest::newRow("markup inside a field")
        << QByteArray("<list><item><title>a<b>b<i>c</i></b>d</title></item></list>");
    QTest::newRow("white space alone between markup is no text")
        << QByteArray("<list><item><title><b>x</b> <b>y</b></title><id> 7 </id></item></list>");
    QTest::newRow("full-width and no-break spaces alone are no text")
        << QString::fromUtf8("<list><item><title>\u3000</title><id>&#160;</id></item></list>").toUtf8();
    QTest::newRow("CDATA, white space alone included")
        << QByteArray("<list><item><title><![CDATA[ ]]>a<![CDATA[<b>]]></title></item></list>");
    QTest::newRow("comments and instructions inside a field")
        << QByteArray("<list><item><title>A<!-- c -->B<?p x?>C</title></item></list>");
    // Only direct children of the item count, and the first of a name wins: the title is yes,
    // neither the no inside x nor the later one. The id is absent and reads as empty.
    QTest::newRow("the first child of a name, none nested deeper")
        << QByteArray("<list><item><x><title>no</title></x><title>yes</title><title>later</title></item></list>");
    // Ignoring case, the records 1 and 3 are taken, while a match of names as written takes none.
    // The element items is another name in both readings.
    QTest::newRow("items in any letter case, other children skipped")
        << QByteArray("<list><ITEM><id>1</id></ITEM><items><id>2</id></items>text<!--c--><Item><id>3</id></Item>"
                      "</list>");
    QTest::newRow("prefixed names, declared or not")
        << QByteArray("<list><x:item xmlns:x=\"urn:x\"><id>1</id></x:item><item><x:id>2</x:id><y:title>3</y:title>"
                      "</item></list>");
    QTest::newRow("declaration, comment and instruction before the list")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><!-- c --><?p?><list><item><id>1</id></item></list>");
    QTest::newRow("GBK as declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"gb2312\"?><list><item><title>\xD6\xD0\xCE\xC4</title></item>"
                      "</list>");
    // The literals are split after \x01 because a hex escape takes in every hex digit that
    // follows, and B is one. The same holds for the row of bytes that are no UTF-8.
    QTest::newRow("control characters XML refuses, in text, CDATA, attributes, comments and instructions")
        << QByteArray("<list><item a=\"\x01\"><id>1\x1f</id><title>A\x01" "B<![CDATA[\x02]]><!--\x03--><?p \x04?>\x7f</title>"
                      "</item><item><id>2</id><title>C</title></item></list>");
    // The NUL is added as a single character: inside the literal it would end the QByteArray
    // early.
    QTest::newRow("control characters alone, a NUL among them")
        << QByteArray("<list><item><id>\x0b\x0c</id><title>") + '\0'
               + QByteArray("</title></item><item><title><b/>\x0b<b/>\x1c</title></item></list>");
    QTest::newRow("references to control characters, as written in CDATA")
        << QByteArray("<list><item a=\"&#1;\"><id>1&#0;</id><title>A&#1;B&#x1f;C&#0009;<![CDATA[&#2;]]><!--&#3;-->"
                      "</title></item><item><id>2</id><title>&#011;</title></item></list>");
    QTest::newRow("a control character in a name")
        << QByteArray("<list><item><ti\x01tle>A</ti\x01tle></item></list>");
    QTest::newRow("bytes that are no UTF-8")
        << QByteArray("<list><item><title>A\xFF\xFE" "B</title></item></list>");
    QTest::newRow("UTF-16 without a byte order mark")
        << encoded("UTF-16LE", QString::fromUtf8("<list><item><title>中文</title></item></list>"));
    QTest::newRow("an empty list") << QByteArray("<list/>");
    QTest::newRow("cut short") << QByteArray("<list><item><id>1</id></item><item><id>2");
    QTest::newRow("a reference without its semicolon")
        << QByteArray("<list><item><title>A&nbsp</title></item></list>");
    QTest::newRow("a second document element") << QByteArray("<list><item><id>1</id></item></list><list/>");
    QTest::newRow("the predefined entities declared as XML recommends")
        << QByteArray("<!DOCTYPE list [<!ENTITY lt \"&#38;#60;\"><!ENTITY gt \"&#62;\"><!ENTITY amp \"&#38;#38;\">"
                      "<!ENTITY apos \"&#39;\"><!ENTITY quot \"&#34;\">]><list><item><id>1</id>"
                      "<title>&lt;b&gt;&amp;&apos;&quot;</title></item></list>");
    QTest::newRow("a declared entity longer than its reference, in text and in an attribute")
        << QByteArray("<!DOCTYPE list [<!ENTITY co \"Kelvo Trading Centre\">]><list><item a=\"&co;\"><id>1</id>"
                      "<title>&co;, &co;</title></item></list>");
    // The reference e reads as xyz!xyz. The entity f is declared after e, which names it, so names
    // inside an entity can be looked up only when it is referred to.
    QTest::newRow("an entity of entities and characters")
        << QByteArray("<!DOCTYPE list [<!ENTITY e \"&f;&#33;&f;\"><!ENTITY f \"xyz\">]><list><item>"
                      "<title>&e;</title></item></list>");
    QTest::newRow("an entity of markup")
        << QByteArray("<!DOCTYPE list [<!ENTITY e \"<b>x</b>y\">]><list><item><title>&e;&e;</title></item></list>");
    QTest::newRow("an entity declared twice: the first holds")
        << QByteArray("<!DOCTYPE list [<!ENTITY e \"first\"><!ENTITY e \"second\">]><list><item><title>&e;</title>"
                      "</item></list>");
    // The circle does no harm as long as nothing refers to it. Its counterpart with a reference is
    // among the replies beyond the bounds and is refused.
    QTest::newRow("entities through each other, none referred to")
        << QByteArray("<!DOCTYPE list [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><list><item><title>t</title></item>"
                      "</list>");
    // 100 characters, ten times over in b and ten times again in c: 100 * 10 * 10 = 10,000.
    QTest::newRow("an entity of 10,000 characters through three")
        << "<!DOCTYPE list [<!ENTITY a \"" + QByteArray(100, 'x') + "\"><!ENTITY b \"" + QByteArray("&a;").repeated(10)
               + "\"><!ENTITY c \"" + QByteArray("&b;").repeated(10) + "\">]><list><item><title>&c;</title></item></list>";
    QTest::newRow("attribute lists, their defaults and enumerations")
        << QByteArray("<!DOCTYPE list [<!ATTLIST item k CDATA 'v' j (a|b) #IMPLIED><!ATTLIST title l CDATA #FIXED 'w'"
                      " m CDATA #REQUIRED>]><list><item><id>1</id><title m='1'>T</title></item></list>");
    QTest::newRow("an attribute list's default of a declared entity")
        << QByteArray("<!DOCTYPE list [<!ENTITY co \"Kelvo\"><!ATTLIST item k CDATA '&co;'>]><list><item><title>&co;"
                      "</title></item></list>");
    QTest::newRow("an error page") << QByteArray("<html><body>404<br></body>");
}

void tst_XmlRecordReader::readsAsTheWholeDocumentRead()
{
    QFETCH(QByteArray, reply);
    for (const Reading reading : {Forum, Messages}) {
        // Success is compared before the records, since a refused reply has none in either reading
        // and the lists alone would agree.
        const Read expected = wholeDocumentRead(reply, reading);
        const Read read = streamRead(reply, reading);
        QCOMPARE(read.ok, expected.ok);
        QCOMPARE(read.records, expected.records);
    }
}

void tst_XmlRecordReader::recordsNestedTooDeeplyAreSkipped_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Read>("expected");
    const int most = XmlRecordReader::kMaxDepth;
    // A title is one level below its record.
    QTest::newRow("as deep as is read")
        << "<list>" + record(1, nested("x", most - 1)) + "</list>" << Read{true, {{"1", "x"}}, 0};
    QTest::newRow("a level deeper, amid other records")
        << "<list>" + record(1) + record(2, nested("x", most)) + record(3) + "</list>"
        << Read{true, {{"1", "t"}, {"3", "t"}}, 1};
    // One record too deep counts once, however many levels it has, and the records around it are
    // still taken.
    QTest::newRow("145,000 levels deep, amid other records")
        << "<list>" + record(1) + record(2, nested("x", 145000)) + record(3) + "</list>"
        << Read{true, {{"1", "t"}, {"3", "t"}}, 1};
    // The rows that write out 40 levels rely on kMaxDepth staying below 40; a higher limit would
    // change what they show.
    QTest::newRow("every record too deep")
        << "<list>" + record(1, nested("x", most)) + record(2, nested("x", 40)) + "</list>" << Read{true, {}, 2};
    QTest::newRow("another child too deep is skipped unsaid")
        << "<list>" + record(1) + "<other>" + nested("x", 1000) + "</other>" + record(3) + "</list>"
        << Read{true, {{"1", "t"}, {"3", "t"}}, 0};
    // The reply is malformed, so it fails as a whole and the deep record is not counted.
    QTest::newRow("too deep and cut short") << "<list>" + record(1) + "<item>" + QByteArray("<b>").repeated(40)
                                             << Read{false, {}, 0};
    QTest::newRow("empty elements do not nest")
        << "<list>" + record(1, QByteArray("<b/>").repeated(1000) + "x" + QByteArray("<b />").repeated(1000))
               + "</list>"
        << Read{true, {{"1", "x"}}, 0};
    // What looks like a tag here is content, and the > inside the quotes must not end the start
    // tag. The CDATA remains as text, so the title is forty times <b> followed by y.
    QTest::newRow("tags in comments, CDATA, instructions and quotes do not nest")
        << "<list>" + record(1, "<!--" + QByteArray("<b>").repeated(40) + "--><![CDATA[" + QByteArray("<b>").repeated(40)
                                    + "]]><?p " + QByteArray("<b>").repeated(40) + "?><b a=\">\" c='>'>y</b>")
               + "</list>"
        << Read{true, {{"1", QString(QStringLiteral("<b>")).repeated(40) + "y"}}, 0};
}

void tst_XmlRecordReader::recordsNestedTooDeeplyAreSkipped()
{
    QFETCH(QByteArray, reply);
    QFETCH(Read, expected);
    const Read read = streamRead(reply);
    QCOMPARE(read.ok, expected.ok);
    QCOMPARE(read.records, expected.records);
    QCOMPARE(read.tooDeep, expected.tooDeep);
}

void tst_XmlRecordReader::repliesBeyondTheBounds_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Read>("expected");
    const Read one{true, {{"1", "AB"}}, 0};
    // The bounds below are read from the constants, so each pair keeps testing the last value
    // allowed and the first one refused when a constant changes. A reply past a bound is refused
    // whole, unlike a single record nested too deeply.
    const int most = XmlReplyBounds::kMaxAttributes;
    QTest::newRow("as many attributes as are read")
        << "<list><item" + attributes(most) + "><id>1</id><title>AB</title></item></list>" << one;
    QTest::newRow("one attribute more") << "<list><item" + attributes(most + 1) + "><id>1</id></item></list>" << Read();
    QTest::newRow("an attribute list in a parameter entity")
        << "<!DOCTYPE list [<!ENTITY % p \"<!ATTLIST item a CDATA 'x'>\"> %p;]><list>" + record(1) + "</list>"
        << Read();
    const QByteArray doctypeHead = "<!DOCTYPE list [<!--";
    const QByteArray doctypeTail = "-->]>";
    // Fills the comment so that the declaration from <!DOCTYPE to its closing > has exactly the
    // allowed length. The head takes 20 characters and the tail 5, which leaves the maximum less
    // 25.
    const int padding = XmlReplyBounds::kMaxDoctypeChars - doctypeHead.size() - doctypeTail.size();
    QTest::newRow("a document type as long as is read")
        << doctypeHead + QByteArray(padding, 'x') + doctypeTail + "<list><item><id>1</id><title>AB</title></item></list>"
        << one;
    QTest::newRow("a document type a character longer")
        << doctypeHead + QByteArray(padding + 1, 'x') + doctypeTail + "<list><item><id>1</id></item></list>" << Read();
    // The reply's expansion is bounded as a whole: entity "a" of 1,000
    // characters grows the reply by 997 at each of `references`.
    const auto expanding = [](int references) {
        return "<!DOCTYPE list [<!ENTITY a \"" + QByteArray(1000, 'a') + "\">]><list><item><id>1</id><title>"
            + QByteArray("&a;").repeated(references) + "</title></item></list>";
    };
    // Finds the largest number of references that still fits, always trying one more than is known
    // to fit. The allowance is asked for anew each time because the reply grows by 3 characters
    // with each reference. The loop ends only if the allowance grows by less than 1,000 for those
    // 3 characters.
    int fitting = 0;
    while (expanding(fitting + 1).size() + 997 * qint64(fitting + 1)
           <= XmlReplyBounds::mostExpanded(expanding(fitting + 1).size()))
        ++fitting;
    QTest::newRow("references that expand as far as the bound")
        << expanding(fitting) << Read{true, {{"1", QString(1000 * fitting, QLatin1Char('a'))}}, 0};
    QTest::newRow("one reference more") << expanding(fitting + 1) << Read();
    // Each entity is ten times the one before, so l9 stands for 10^9 copies of lol in a reply of
    // less than 1,000 characters. It has to be refused without being written out.
    QTest::newRow("entities of entities to a billion characters")
        << "<!DOCTYPE list [<!ENTITY l0 'lol'>" + [] {
               QByteArray declared;
               for (int i = 1; i < 10; ++i)
                   declared += "<!ENTITY l" + QByteArray::number(i) + " '"
                       + ("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "'>";
               return declared;
           }() + "]><list>" + record(1, "&l9;") + "</list>"
        << Read();
    // chain(3) declares e1 as x, e2 as &e1; and e3 as &e2;, and puts &e3; in the title. The text
    // stays a single x at any depth, so here it is the depth of the chain that is tested and not
    // the growth of the text.
    const auto chain = [](int deep) {
        QByteArray declared = "<!ENTITY e1 'x'>";
        for (int i = 2; i <= deep; ++i)
            declared += "<!ENTITY e" + QByteArray::number(i) + " '&e" + QByteArray::number(i - 1) + ";'>";
        return "<!DOCTYPE list [" + declared + "]><list>" + record(1, "&e" + QByteArray::number(deep) + ";") + "</list>";
    };
    QTest::newRow("entities as deep as are expanded")
        << chain(XmlReplyBounds::kMaxEntityDepth) << Read{true, {{"1", "x"}}, 0};
    QTest::newRow("an entity deeper") << chain(XmlReplyBounds::kMaxEntityDepth + 1) << Read();
    QTest::newRow("entities 2,500 deep") << chain(2500) << Read();
    QTest::newRow("an entity through itself, referred to")
        << QByteArray("<!DOCTYPE list [<!ENTITY a '&b;'><!ENTITY b '&a;'>]><list><item><id>1</id><title>&a;</title>"
                      "</item></list>")
        << Read();
    // The default is 1,000 characters and 100 tags are given it, so a reply of under 2,000
    // characters would grow by 100,000.
    QTest::newRow("an attribute list's default added to every tag past the bound")
        << "<!DOCTYPE list [<!ATTLIST b a CDATA '" + QByteArray(1000, 'v') + "'>]><list>"
               + record(1, QByteArray("<b/>").repeated(100)) + "</list>"
        << Read();
    // The list belongs to another element and gives no defaults, so no text is added. What counts
    // here is the looking up: 1,000 listed attributes for 100 tags. The replacement turns the
    // attributes written by the builder into declarations.
    QTest::newRow("many attributes listed, looked up for every tag past the bound")
        << "<!DOCTYPE list [<!ATTLIST other" + attributes(1000).replace("=\"=\"", " CDATA #IMPLIED") + ">]><list>"
               + record(1, QByteArray("<b/>").repeated(100)) + "</list>"
        << Read();
    // The markup an entity expands to is read as the body's is: its start
    // tags are bounded in attributes, looked up among the listed ones and
    // given their defaults, and it nests no deeper than a record may.
    const auto ofMarkup = [](const QByteArray& declarations, const QByteArray& markup) {
        // The markup is put between single quotes, so it must not contain one itself; the builders
        // used here write double quotes.
        return "<!DOCTYPE list [" + declarations + "<!ENTITY m '" + markup + "'>]><list>" + record(1, "&m;")
            + "</list>";
    };
    QTest::newRow("an entity's start tag of as many attributes as are read")
        << ofMarkup("", "<b" + attributes(most) + "/>AB") << one;
    QTest::newRow("an entity's start tag of one attribute more")
        << ofMarkup("", "<b" + attributes(most + 1) + "/>AB") << Read();
    // Levels inside an entity are counted from the entity itself: kMaxDepth of them pass here,
    // though written straight into a title they would be one too many.
    QTest::newRow("an entity's markup nesting as deep as a record may")
        << ofMarkup("", nested("AB", XmlRecordReader::kMaxDepth)) << one;
    QTest::newRow("an entity's markup nesting deeper")
        << ofMarkup("", nested("AB", XmlRecordReader::kMaxDepth + 1)) << Read();
    // Each entity alone is within the limit, and only together do they pass it: with an even
    // kMaxDepth such as 32 it is 17 + 16 = 33. An odd one would add up to the limit exactly, and
    // the row would no longer show this.
    QTest::newRow("entities of markup nesting deeper together")
        << "<!DOCTYPE list [<!ENTITY n '" + nested("AB", XmlRecordReader::kMaxDepth / 2 + 1) + "'><!ENTITY m '"
               + nested("&n;", XmlRecordReader::kMaxDepth / 2) + "'>]><list>" + record(1, "&m;") + "</list>"
        << Read();
    QTest::newRow("an entity's tags given a listed default past the bound")
        << ofMarkup("<!ATTLIST b a CDATA '" + QByteArray(1000, 'v') + "'>", QByteArray("<b/>").repeated(100))
        << Read();
    QTest::newRow("an entity's tags looked up among many listed attributes past the bound")
        << ofMarkup("<!ATTLIST other" + attributes(1000).replace("=\"=\"", " CDATA #IMPLIED") + ">",
                    QByteArray("<b/>").repeated(100))
        << Read();
    // The reference adds nothing to the title, so A&e;B reads as AB and the reply is otherwise
    // accepted.
    QTest::newRow("an external entity, read as no text")
        << QByteArray("<!DOCTYPE list [<!ENTITY e SYSTEM 'http://127.0.0.1/e'>]><list><item><id>1</id>"
                      "<title>A&e;B</title></item></list>")
        << one;
}

void tst_XmlRecordReader::repliesBeyondTheBounds()
{
    // Called directly, the other test fetches the columns of the row now running. This works
    // because both tables name them reply and expected, so renaming one means renaming the other.
    recordsNestedTooDeeplyAreSkipped();
}

void tst_XmlRecordReader::decodesAsTheStreamReader_data()
{
    QTest::addColumn<QByteArray>("reply");
    // The last character lies outside the basic plane, so it takes a surrogate pair in UTF-16 and
    // shows whether decoding keeps such pairs whole.
    const QString text = QString::fromUtf8("<list>中文😀</list>");
    const QString declared = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>");
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with a byte order mark") << "\xEF\xBB\xBF" + text.toUtf8();
    QTest::newRow("UTF-16LE") << encoded("UTF-16LE", text);
    QTest::newRow("UTF-16BE") << encoded("UTF-16BE", text);
    QTest::newRow("UTF-16 with a byte order mark") << QTextCodec::codecForName("UTF-16")->fromUnicode(text);
    QTest::newRow("UTF-32LE") << encoded("UTF-32LE", text);
    QTest::newRow("UTF-32BE") << encoded("UTF-32BE", text);
    QTest::newRow("UTF-32 with a byte order mark") << QTextCodec::codecForName("UTF-32")->fromUnicode(text);
    // The declaration is plain ASCII, which GB18030 encodes the same way, so the two parts join
    // into one valid reply.
    QTest::newRow("GB18030 as declared") << declared.arg("GB18030").toLatin1() + encoded("GB18030", text);
    QTest::newRow("UTF-16 declared in UTF-16") << encoded("UTF-16LE", declared.arg("UTF-16") + text);
}

void tst_XmlRecordReader::decodesAsTheStreamReader()
{
    QFETCH(QByteArray, reply);
    // Given bytes, this reader works out the encoding itself, while the second one below is given
    // text already decoded. Both must first be moved to the start tag, as readElementText works
    // only from there.
    QXmlStreamReader reader(reply);
    reader.readNextStartElement();
    const QString expected = reader.readElementText();
    QVERIFY(!reader.hasError());
    QXmlStreamReader readerOfText(XmlRecordReader::decoded(reply));
    readerOfText.readNextStartElement();
    QCOMPARE(readerOfText.readElementText(), expected);
    // Also compares with the literal text, or two decodings wrong in the same way would pass.
    QCOMPARE(expected, QString::fromUtf8("中文😀"));
}

QTEST_GUILESS_MAIN(tst_XmlRecordReader)
#include "tst_XmlRecordReader.moc"
