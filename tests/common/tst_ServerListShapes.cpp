#include "GbkCodec.h"
#include "KelvoAnalystForum_Data.h"
#include "KelvoMessageListReply.h"
#include "KelvoTest_HeapCount.h"

#include <QtTest>

#include <ctime>

namespace {

enum Reader { Boards, Categories, Topics, News, Messages };

const char* const kReaderNames[] = {"board list", "categories", "topics", "news", "message list"};

// The records of a reader's reply, the one given a title of `title`.
QByteArray item(Reader reader, int id, const QByteArray& title = "t")
{
    const QByteArray number = QByteArray::number(id);
    switch (reader) {
    case Boards:
        return "<item><id>" + number + "</id><name>" + title + "</name></item>";
    case Categories:
        return "<item><ID>" + number + "</ID><Title>" + title + "</Title><ParentID>0</ParentID></item>";
    default:
        return "<item><id>" + number + "</id><title>" + title + "</title></item>";
    }
}

// Records 11 and 13 plain, record 12 with `title`, behind `head`.
QByteArray amidPlainRecords(Reader reader, const QByteArray& title, const QByteArray& head = QByteArray())
{
    return head + "<list>" + item(reader, 11) + item(reader, 12, title) + item(reader, 13) + "</list>";
}

// A list of plain records as long as `size`.
QByteArray plainList(Reader reader, int size)
{
    QByteArray list = "<list>";
    for (int id = 1; list.size() < size; ++id)
        list += item(reader, id);
    return list + "</list>";
}

struct Read
{
    bool ok = false;
    // In reply order, by id for the board and category maps.
    QList<int> ids;
    QStringList titles;
};

template <class Ptr>
void take(const QList<Ptr>& list, Read* read)
{
    for (const Ptr& one : list) {
        read->ids << one->id;
        read->titles << one->title;
    }
}

// The reader's reading of `reply`; a message list is the download's GBK
// text, decoded before it is read.
Read readWith(Reader reader, const QByteArray& reply, const QString& text)
{
    Read read;
    switch (reader) {
    case Boards: {
        ForumBoardMap publicBoards;
        ForumBoardMap privateBoards;
        read.ok = KelvoAnalystForum_Data::parseBoards(reply, publicBoards, privateBoards);
        publicBoards.insert(privateBoards);
        for (const ForumBoardPtr& board : qAsConst(publicBoards)) {
            read.ids << board->id;
            read.titles << board->name;
        }
        break;
    }
    case Categories: {
        ForumCategoryMap categories;
        QSet<int> topLevel;
        read.ok = KelvoAnalystForum_Data::parseCategories(reply, categories, &topLevel);
        take(categories.values(), &read);
        break;
    }
    case Topics: {
        QList<ForumTopicPtr> topics;
        read.ok = KelvoAnalystForum_Data::parseTopics(reply, topics);
        take(topics, &read);
        break;
    }
    case News: {
        QList<ForumNewsPtr> news;
        read.ok = KelvoAnalystForum_Data::parseNews(reply, news);
        take(news, &read);
        break;
    }
    case Messages: {
        QList<KelvoMessageListReply::Entry> entries;
        read.ok = KelvoMessageListReply::read(text, &entries);
        for (const KelvoMessageListReply::Entry& entry : entries) {
            read.ids << entry.id;
            read.titles << entry.title;
        }
        break;
    }
    }
    return read;
}

// The processor time this thread has taken, in ms: what a busy machine
// leaves it does not count.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Measured
{
    Read read;
    double ms = 0;
    qint64 peakBytes = 0;
};

Measured measure(Reader reader, const QByteArray& reply)
{
    const QString text = reader == Messages ? GbkCodec::toUnicode(reply) : QString();
    Measured measured;
    const double start = threadMs();
    KelvoTest_HeapCount heap;
    measured.read = readWith(reader, reply, text);
    heap.stop();
    measured.ms = threadMs() - start;
    measured.peakBytes = heap.peakBytes();
    return measured;
}

enum Shape {
    Nested,
    Wide,
    UndeclaredEntities,
    Controls,
    LongEntity,
    Laughs,
    ManyAttributes,
    AttributeDefaults,
    ManyDeclarations
};

// Shapes of one record, or of the reply around it.
QByteArray nestedTitle(int levels)
{
    return QByteArray("<b>").repeated(levels) + "x" + QByteArray("</b>").repeated(levels);
}

QByteArray attributeDefaults(int count)
{
    QByteArray list = "<!DOCTYPE list [<!ATTLIST item";
    for (int i = 0; i < count; ++i)
        list += " a" + QByteArray::number(i) + " CDATA 'x'";
    return list + ">]>";
}

QByteArray entityDeclarations(int count)
{
    QByteArray list = "<!DOCTYPE list [";
    for (int i = 0; i < count; ++i)
        list += "<!ENTITY e" + QByteArray::number(i) + " 'x'>";
    return list + "]>";
}

QByteArray laughs()
{
    QByteArray list = "<!DOCTYPE list [<!ENTITY l0 'lollollollollol'>";
    for (int i = 1; i < 10; ++i)
        list += "<!ENTITY l" + QByteArray::number(i) + " '" + ("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "'>";
    return list + "]>";
}

QByteArray manyAttributes(int count)
{
    QByteArray tag = "<b";
    for (int i = 0; i < count; ++i)
        tag += " a" + QByteArray::number(i) + "=''";
    return tag + "/>";
}

// The reply of `shape` for `reader`, built when its row runs.
QByteArray reply(Reader reader, Shape shape)
{
    switch (shape) {
    case Nested:
        // Seven bytes a level: 145,000 levels make the largest message list.
        return amidPlainRecords(reader, nestedTitle(145000));
    case Wide:
        return amidPlainRecords(reader, QByteArray("<b/>").repeated(2000000));
    case UndeclaredEntities:
        return amidPlainRecords(reader, QByteArray("&nbsp;").repeated(1000000));
    case Controls:
        return amidPlainRecords(reader, QByteArray("\x01<b/>&#1;").repeated(400000));
    case LongEntity:
        return amidPlainRecords(reader, QByteArray("&a;").repeated(250000),
                                "<!DOCTYPE list [<!ENTITY a '" + QByteArray(4000, 'a') + "'>]>");
    case Laughs:
        return amidPlainRecords(reader, "&l9;", laughs());
    case ManyAttributes:
        return amidPlainRecords(reader, manyAttributes(200000));
    case AttributeDefaults:
        return attributeDefaults(3000) + plainList(reader, 4 << 20);
    case ManyDeclarations:
        return amidPlainRecords(reader, "x", entityDeclarations(300000));
    }
    return QByteArray();
}

} // namespace

// Every list reader of a server's XML (the forum's four, the message
// list's) on replies built to cost: nested without bound, wide, laden with
// entities or attributes. Each reads in processor time and heap a small
// multiple of what a plain list of its size takes, and reads the records
// beside what it cannot read.
class tst_ServerListShapes : public QObject
{
    Q_OBJECT

private slots:
    void undeclaredEntitiesReadAsNoText_data();
    void undeclaredEntitiesReadAsNoText();
    void controlCharactersReadAsThemselves_data();
    void controlCharactersReadAsThemselves();
    void costsAsAPlainListOfItsSize_data();
    void costsAsAPlainListOfItsSize();
};

void tst_ServerListShapes::undeclaredEntitiesReadAsNoText_data()
{
    // As the whole-document read read them: servers write HTML's names.
    QTest::addColumn<int>("reader");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("read");
    for (const Reader reader : {Boards, Categories, Topics, News, Messages}) {
        const auto row = [reader](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(kReaderNames[reader], name))) << int(reader);
        };
        row("between words") << QByteArray("A&nbsp;B") << QStringLiteral("AB");
        row("alone") << QByteArray("&nbsp;") << QString();
        row("beside declared ones") << QByteArray("&lt;&copy;&amp;&#20013;&gt;") << QStringLiteral("<&中>");
    }
}

void tst_ServerListShapes::undeclaredEntitiesReadAsNoText()
{
    QFETCH(int, reader);
    QFETCH(QByteArray, title);
    QFETCH(QString, read);
    const QByteArray reply = amidPlainRecords(Reader(reader), title);
    const Read expected{true, {11, 12, 13}, {QStringLiteral("t"), read, QStringLiteral("t")}};
    const Read list = readWith(Reader(reader), reply, GbkCodec::toUnicode(reply));
    QCOMPARE(list.ok, expected.ok);
    QCOMPARE(list.ids, expected.ids);
    QCOMPARE(list.titles, expected.titles);
}

void tst_ServerListShapes::controlCharactersReadAsThemselves_data()
{
    // As the whole-document read read them, though XML refuses them: titles
    // pasted from elsewhere hold them.
    QTest::addColumn<int>("reader");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("read");
    for (const Reader reader : {Boards, Categories, Topics, News, Messages}) {
        const auto row = [reader](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(kReaderNames[reader], name))) << int(reader);
        };
        row("written") << QByteArray("A\x01" "B\x0b") << QStringLiteral("A\x01" "B\x0b");
        row("referred to") << QByteArray("A&#1;B&#x1f;") << QStringLiteral("A\x01" "B\x1f");
    }
}

void tst_ServerListShapes::controlCharactersReadAsThemselves()
{
    undeclaredEntitiesReadAsNoText();
}

void tst_ServerListShapes::costsAsAPlainListOfItsSize_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<int>>("ids");
    const QList<int> beside{11, 13};
    const QList<int> all{11, 12, 13};
    for (const Reader reader : {Boards, Categories, Topics, News, Messages}) {
        const auto row = [reader](Shape shape, const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(kReaderNames[reader], name))) << int(reader)
                                                                                                     << int(shape);
        };
        row(Nested, "a title nested 145,000 levels") << true << beside;
        row(Wide, "a title of 2,000,000 empty elements") << true << all;
        row(UndeclaredEntities, "a title of 1,000,000 undeclared entities") << true << all;
        row(Controls, "a title of 800,000 control characters, written and referred to") << true << all;
        row(LongEntity, "an entity of 4,000 characters, 250,000 times") << false << QList<int>();
        row(Laughs, "entities of entities to a billion characters") << false << QList<int>();
        row(ManyAttributes, "a tag of 200,000 attributes") << false << QList<int>();
        row(AttributeDefaults, "3,000 attribute defaults for every tag of 4 MB") << false << QList<int>();
        row(ManyDeclarations, "300,000 entity declarations") << false << QList<int>();
    }
}

void tst_ServerListShapes::costsAsAPlainListOfItsSize()
{
    QFETCH(int, reader);
    QFETCH(int, shape);
    QFETCH(bool, ok);
    QFETCH(QList<int>, ids);
    const QByteArray shapedReply = reply(Reader(reader), Shape(shape));
    const Measured shaped = measure(Reader(reader), shapedReply);
    QCOMPARE(shaped.read.ok, ok);
    QCOMPARE(shaped.read.ids, ids);

    const Measured plain = measure(Reader(reader), plainList(Reader(reader), shapedReply.size()));
    QVERIFY(plain.read.ok);
    qInfo("%.0f ms against %.0f ms for a plain list; %.1f bytes of heap a byte of the reply", shaped.ms, plain.ms,
          double(shaped.peakBytes) / shapedReply.size());
    // Room for what a plain list does not hold, such as a tag every four
    // bytes; a whole-document read took minutes on some of them.
    QVERIFY2(shaped.ms <= 10 * plain.ms + 200, qPrintable(QStringLiteral("%1 ms").arg(shaped.ms)));
    if (!KelvoTest_HeapCount::isAvailable())
        QSKIP("Under a sanitizer the heap is not counted");
    // The reply decoded, the stream reader's copy and buffers, the longest
    // text twice, and the reader itself; a whole-document read held a
    // hundred times the reply.
    QVERIFY2(shaped.peakBytes <= 16 * qint64(shapedReply.size()) + 64 * 1024,
             qPrintable(QStringLiteral("%1 bytes held").arg(shaped.peakBytes)));
}

QTEST_GUILESS_MAIN(tst_ServerListShapes)
#include "tst_ServerListShapes.moc"
