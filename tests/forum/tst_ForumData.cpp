/*
 * Tests how forum replies are parsed, how the shown boards and news categories are chosen, and how
 * values are stored on disk. Small helpers build XML replies and raw selection files, including
 * malformed ones, and the tests compare the ids that come out. Qt Test runs a function once for
 * each row of its "_data" partner. Tests that touch files first create a KelvoTest_DataHome, which
 * gives KelvoAnalystForum_Data::folder() a place; one test checks the behaviour without such a
 * folder.
 */
#include "KelvoAnalystForum_Data.h"
#include "KelvoTest_DataHome.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QtTest>
#include <algorithm>

namespace {

// The head goes in front of the root element, where an XML declaration or a comment belongs.
QByteArray items(const QByteArray& body, const QByteArray& head = QByteArray())
{
    return head + "<list>" + body + "</list>";
}

// Name and privacy are inserted as they are, so a row can pass odd spellings such as " TRUE ".
QByteArray board(int id, const QByteArray& name, const QByteArray& privacy = "false", int order = 0)
{
    return "<item><id>" + QByteArray::number(id) + "</id><displayorder>" + QByteArray::number(order)
        + "</displayorder><name>" + name + "</name><path></path><isprivacy>" + privacy + "</isprivacy></item>";
}

// The title is "c" and the id; newsChoice relies on this when it names its default "c9".
QByteArray category(const QByteArray& id, const QByteArray& parent, const QByteArray& url = QByteArray())
{
    return "<item><ID>" + id + "</ID><Title>c" + id + "</Title><Url>" + url + "</Url><ParentID>" + parent
        + "</ParentID></item>";
}

// Map keys come out ascending, so expected lists are written in that order, whatever the order of
// the reply.
QList<int> keys(const ForumBoardMap& map)
{
    return map.keys();
}

// The name is appended to folder() without a separator. A failing QVERIFY leaves only this helper,
// not the test that called it. The file is closed on return, so the bytes are there for the next
// reader.
void writeRaw(const QString& name, const QByteArray& bytes)
{
    QFile file(KelvoAnalystForum_Data::folder() + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Writes big-endian 32-bit numbers: version in bytes 0 to 3, count in 4 to 7, then four bytes for
// each id. The count is a separate argument so that it can disagree with the ids.
QByteArray selectionBytes(qint32 version, quint32 count, const QList<qint32>& ids)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_6);
    stream << version << count;
    for (qint32 id : ids)
        stream << id;
    return bytes;
}

// Each entry is id, name, display order. Inside the test class the member boards() hides this
// function, hence the calls as ::boards.
ForumBoardMap boards(const QList<std::tuple<int, QString, int>>& list)
{
    ForumBoardMap map;
    for (const auto& entry : list) {
        auto one = ForumBoardPtr::create();
        one->id = std::get<0>(entry);
        one->name = std::get<1>(entry);
        one->displayorder = std::get<2>(entry);
        map.insert(one->id, one);
    }
    return map;
}

// Keeps the order of the list, which is what the choice tests check.
template <class Ptr>
QList<int> idsOf(const QList<Ptr>& list)
{
    QList<int> ids;
    for (const Ptr& one : list)
        ids.append(one->id);
    return ids;
}

} // namespace

class tst_ForumData : public QObject
{
    Q_OBJECT

private slots:
    void boards_data();
    void boards();
    void badRepliesLeaveOldRecords();
    void categories();
    void categoryUrls_data();
    void categoryUrls();
    void topicFlags_data();
    void topicFlags();
    void manyItemsReadUpToTheBound_data();
    void manyItemsReadUpToTheBound();
    void forumChoice_data();
    void forumChoice();
    void newsChoice();
    void filesWithoutDataFolder();
    void valueFilesRoundTrip();
};

void tst_ForumData::boards_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QList<int>>("publicIds");
    QTest::addColumn<QList<int>>("privateIds");
    QTest::addColumn<QString>("nameOf3");

    QTest::newRow("board 1 is dropped") << items(board(1, "a") + board(2, "b") + board(3, "c")) << QList<int>{2, 3}
                                        << QList<int>{} << "c";
    // The privacy text is trimmed and compared without regard to case, but only the word "true"
    // makes a board private.
    QTest::newRow("privacy TRUE with blanks, yes and 1 are public")
        << items(board(2, "a", " TRUE ") + board(3, "b", "yes") + board(4, "c", "1")) << QList<int>{3, 4}
        << QList<int>{2} << "b";
    QTest::newRow("a repeated id keeps the later") << items(board(3, "old") + board(3, "new")) << QList<int>{3}
                                                   << QList<int>{} << "new";
    // One id may be in only one of the two maps: the later, private record also removes the
    // earlier public one.
    QTest::newRow("a repeated id that turned private leaves the public map")
        << items(board(3, "old") + board(3, "new", "true")) << QList<int>{} << QList<int>{3} << "new";
    QTest::newRow("declaration and comment before the records")
        << items(board(3, "c"), "<?xml version=\"1.0\" encoding=\"utf-8\"?><!-- list -->") << QList<int>{3}
        << QList<int>{} << "c";
    // The first item has no id and becomes board 0. The second shows that tag names match in
    // either case; it has no name, so the name of board 3 is empty.
    QTest::newRow("missing fields read as 0 and empty") << items("<item><name>c</name></item><ITEM><id>3</id></ITEM>")
                                                        << QList<int>{0, 3} << QList<int>{} << "";
}

void tst_ForumData::boards()
{
    QFETCH(QByteArray, reply);
    ForumBoardMap publicBoards;
    ForumBoardMap privateBoards;
    QVERIFY(KelvoAnalystForum_Data::parseBoards(reply, publicBoards, privateBoards));
    QTEST(keys(publicBoards), "publicIds");
    QTEST(keys(privateBoards), "privateIds");
    // Looks in the public map, then in the private one. A board in neither gives a null pointer,
    // which the next line turns into an empty name.
    const ForumBoardPtr three = publicBoards.value(3, privateBoards.value(3));
    QTEST(three ? three->name : QString(), "nameOf3");
}

void tst_ForumData::badRepliesLeaveOldRecords()
{
    // A failed parse treats its outputs differently: the board maps keep what they held, while the
    // topic list and the category map are emptied.
    ForumBoardMap publicBoards = ::boards({{7, "kept", 1}});
    ForumBoardMap privateBoards;
    QVERIFY(!KelvoAnalystForum_Data::parseBoards("not xml <", publicBoards, privateBoards));
    QCOMPARE(keys(publicBoards), QList<int>{7});

    QList<ForumTopicPtr> topics{ForumTopicPtr::create()};
    QVERIFY(!KelvoAnalystForum_Data::parseTopics("<list><item>", topics));
    QVERIFY(topics.isEmpty());
    ForumCategoryMap categories{{1, ForumCategoryPtr::create()}};
    QVERIFY(!KelvoAnalystForum_Data::parseCategories("", categories, nullptr));
    QVERIFY(categories.isEmpty());
    // A list without items is a success, unlike the empty reply above, so the return value tells
    // "nothing there" from "unreadable".
    QVERIFY(KelvoAnalystForum_Data::parseTopics("<list/>", topics));
    QVERIFY(topics.isEmpty());
}

void tst_ForumData::categories()
{
    ForumCategoryMap map;
    QSet<int> top;
    QVERIFY(KelvoAnalystForum_Data::parseCategories(
        items(category("5", "0") + category("6", "5") + category("7", "9") + category("8", "8") + "<item/>"), map,
        &top));
    // Parent 0 makes a category top-level: 5 says so, and the empty item reads as id 0 with parent
    // 0. 7 names parent 9, which the reply lacks, so it is not in the set.
    QCOMPARE(top, (QSet<int>{0, 5}));
    QCOMPARE(map.value(5)->children, QSet<int>{6});
    QVERIFY(map.value(7)->children.isEmpty());
    // Neither a category of parent 8 nor one without ID and ParentID is its
    // own child.
    QVERIFY(map.value(8)->children.isEmpty());
    // 5 names parent 0 and a record 0 exists, yet 5 is not linked below it: a top-level category
    // is nobody's child.
    QVERIFY(map.value(0)->children.isEmpty());

    // Without a top-level set nothing is linked.
    QVERIFY(KelvoAnalystForum_Data::parseCategories(items(category("5", "0") + category("6", "5")), map, nullptr));
    // The map still held a 5 with child 6 from the first parse, so this also shows that old
    // records are replaced.
    QVERIFY(map.value(5)->children.isEmpty());
}

void tst_ForumData::categoryUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("escaped slashes, either case") << "a%2Fb%2fc" << "a/b/c";
    // D6 D0 is one character in GBK and not valid UTF-8, so the escapes have to be decoded as GBK.
    QTest::newRow("GBK bytes") << "%D6%D0" << "中";
    // Only percent escapes are decoded; the form rule that turns a plus into a blank does not
    // apply.
    QTest::newRow("plus stays") << "a+b" << "a+b";
    QTest::newRow("a cut escape stays") << "a%2" << "a%2";
    QTest::newRow("not hexadecimal stays") << "%zz%" << "%zz%";
}

void tst_ForumData::categoryUrls()
{
    QFETCH(QString, url);
    ForumCategoryMap map;
    QVERIFY(KelvoAnalystForum_Data::parseCategories(items(category("5", "0", url.toUtf8())), map, nullptr));
    QTEST(map.value(5)->url, "decoded");
}

void tst_ForumData::topicFlags_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("attachment");
    const QByteArray dt = "<dt>2014/11/03 09:30:00</dt>";
    // Bit 0x08 marks a replied topic. It is clear here because lastpost equals dt, and set in the
    // next two rows, where lastpost is missing or later.
    QTest::newRow("every mark, not replied")
        << dt + "<lastpost>2014/11/03 09:30:00</lastpost><istop>2</istop><isnew>New</isnew><isdigest>3</isdigest>"
                "<attachment>6</attachment>"
        << 0x63 << 2;
    QTest::newRow("no lastpost is replied") << dt << 0x08 << 0;
    QTest::newRow("a later post") << dt + "<lastpost>2014/11/03 10:00:00</lastpost><isnew>old</isnew>" << 0x08 << 0;
    // A text that is not wholly a number counts as 0, so "1a" does not count as 1.
    QTest::newRow("numbers that are no numbers")
        << dt + "<lastpost>2014/11/03 09:30:00</lastpost><istop>x</istop><isdigest>1a</isdigest>" << 0 << 0;
}

void tst_ForumData::topicFlags()
{
    QFETCH(QByteArray, fields);
    QList<ForumTopicPtr> topics;
    QVERIFY(KelvoAnalystForum_Data::parseTopics(items("<item><id>4</id>" + fields + "</item>"), topics));
    QCOMPARE(topics.size(), 1);
    // The casts give both sides the int type of the columns, which the comparison needs.
    QTEST(int(topics.first()->flags), "flags");
    QTEST(int(topics.first()->attachment), "attachment");
    QCOMPARE(topics.first()->dt, QDateTime(QDate(2014, 11, 3), QTime(9, 30)));
}

void tst_ForumData::manyItemsReadUpToTheBound_data()
{
    // Ids count down from the count: the first item read has the highest.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("cut");
    // The rows follow the parser's own limit. Only the ten thousand row assumes that the limit is
    // below that number.
    const int most = KelvoAnalystForum_Data::kMaxRecords;
    const char* const kinds[] = {"boards", "categories", "topics", "news"};
    for (int kind = 0; kind < 4; ++kind) {
        QTest::addRow("%s: as many as are read", kinds[kind]) << kind << most << false;
        QTest::addRow("%s: one more", kinds[kind]) << kind << most + 1 << true;
        QTest::addRow("%s: ten thousand", kinds[kind]) << kind << 10000 << true;
    }
}

void tst_ForumData::manyItemsReadUpToTheBound()
{
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(bool, cut);
    QByteArray body;
    // Ids run from count + 1 down to 2, because board 1 would be dropped and spoil the number. A
    // count of 3 gives 4, 3, 2.
    for (int id = count + 1; id > 1; --id) {
        const QByteArray number = QByteArray::number(id);
        switch (kind) {
        case 0:
            body += board(id, "b" + number);
            break;
        case 1:
            body += category(number, "0");
            break;
        // Topics and news share one item form; creattime is checked only for news.
        default:
            body += "<item><id>" + number + "</id><title>t</title><creattime>2014/11/03 09:30:00</creattime></item>";
            break;
        }
    }
    const QByteArray reply = items(body, "<?xml version=\"1.0\"?>");
    QList<int> read;
    // Starts as the wrong answer, so the test fails if the parser does not set it.
    bool wasCut = !cut;
    switch (kind) {
    case 0: {
        ForumBoardMap publicBoards;
        ForumBoardMap privateBoards;
        QVERIFY(KelvoAnalystForum_Data::parseBoards(reply, publicBoards, privateBoards, &wasCut));
        read = publicBoards.keys();
        // The map sorts ascending while the ids of the reply fall, so reversing restores the order
        // of the reply.
        std::reverse(read.begin(), read.end());
        break;
    }
    case 1: {
        ForumCategoryMap categories;
        QSet<int> top;
        QVERIFY(KelvoAnalystForum_Data::parseCategories(reply, categories, &top, &wasCut));
        read = categories.keys();
        std::reverse(read.begin(), read.end());
        // Each category has parent 0, so the top-level set must be as large as the map, without
        // ids from beyond the bound.
        QCOMPARE(top.size(), read.size());
        break;
    }
    case 2: {
        QList<ForumTopicPtr> topics;
        QVERIFY(KelvoAnalystForum_Data::parseTopics(reply, topics, &wasCut));
        for (const ForumTopicPtr& topic : topics)
            read.append(topic->id);
        break;
    }
    default: {
        QList<ForumNewsPtr> news;
        QVERIFY(KelvoAnalystForum_Data::parseNews(reply, news, &wasCut));
        for (const ForumNewsPtr& one : news)
            read.append(one->id);
        // The date is the last field of its item, so the last item kept was read to its end.
        QCOMPARE(news.last()->creattime, QDateTime(QDate(2014, 11, 3), QTime(9, 30)));
        break;
    }
    }
    QCOMPARE(wasCut, cut);
    // The first ones of the reply, in its order.
    const int kept = qMin(count, KelvoAnalystForum_Data::kMaxRecords);
    QCOMPARE(read.size(), kept);
    QCOMPARE(read.first(), count + 1);
    // With nothing cut, kept equals count and the last id is 2. With a count of 10 and a bound of
    // 4, ids 11, 10, 9, 8 would be read, and 10 + 2 - 4 is 8.
    QCOMPARE(read.last(), count + 2 - kept);

    // Bytes after the last item read still have to be XML.
    QList<ForumTopicPtr> none;
    // Dropping three bytes leaves "</li" at the end. The parse must fail even where the bound was
    // reached long before, and must reset the cut mark.
    QVERIFY(!KelvoAnalystForum_Data::parseTopics(reply.chopped(3), none, &wasCut));
    QVERIFY(!wasCut && none.isEmpty());
}

void tst_ForumData::forumChoice_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("defaults");
    QTest::addColumn<bool>("withBoard5");
    QTest::addColumn<QList<int>>("chosen");
    // Boards 2, 3 and 4 are named A, B and C with display orders 3, 2 and 1. The file's choice of
    // 4 is not used: the defaults give 2 and 3, and 4 fills the third place.
    QTest::newRow("version 2 is ignored") << selectionBytes(2, 1, {4}) << "A||B" << false << QList<int>{2, 3, 4};
    QTest::newRow("no file: defaults by id, then by display order")
        << QByteArray() << "A||B" << false << QList<int>{2, 3, 4};
    QTest::newRow("no file, no defaults: display order") << QByteArray() << "" << false << QList<int>{4, 3, 2};
    // Three is the number to fill up to, not a limit: four known ids from the file are all kept.
    QTest::newRow("four known ids, in file order")
        << selectionBytes(1, 4, {5, 2, 4, 3}) << "A" << true << QList<int>{5, 2, 4, 3};
    // 9 is no board, so only 3 remains. Boards 5 and 4, with display orders 0 and 1, fill up to
    // three; the default A is not used once the file gives a board.
    QTest::newRow("unknown ids are dropped, then topped up")
        << selectionBytes(1, 2, {9, 3}) << "A" << true << QList<int>{3, 5, 4};
    // Reading ends with the data, not with the count, so a huge count does no harm.
    QTest::newRow("a count beyond the ids")
        << selectionBytes(1, 0x7fffffff, {5, 2, 4}) << "" << true << QList<int>{5, 2, 4};
    // 18 bytes are the 8 of version and count, two whole ids and half of the third. Filling up
    // starts at the lowest display order without looking for repeats, so 5 comes twice.
    QTest::newRow("cut in the middle of an id: topped up, 5 again")
        << selectionBytes(1, 3, {5, 2, 4}).left(18) << "" << true << QList<int>{5, 2, 5};
    // 6 bytes end inside the count, so no id is read and the default B, board 3, comes first.
    QTest::newRow("cut before the count") << selectionBytes(1, 3, {5}).left(6) << "B" << true << QList<int>{3, 5, 4};
}

void tst_ForumData::forumChoice()
{
    QFETCH(QByteArray, file);
    KelvoTest_DataHome home;
    KelvoAnalystForum_Data data;
    QFETCH(QString, defaults);
    data.defaultforum = defaults;
    // An empty column stands for no file at all. The data home has to exist by now, because the
    // file is written into its folder.
    if (!file.isEmpty())
        writeRaw("forumselect.data", file);
    ForumBoardMap map = ::boards({{2, "A", 3}, {3, "B", 2}, {4, "C", 1}});
    QFETCH(bool, withBoard5);
    if (withBoard5)
        map.insert(5, ::boards({{5, "E", 0}}).value(5));
    QList<ForumBoardPtr> chosen;
    data.readForumSelection(map, chosen);
    QTEST(idsOf(chosen), "chosen");
}

void tst_ForumData::newsChoice()
{
    KelvoTest_DataHome home;
    KelvoAnalystForum_Data data;
    ForumCategoryMap map;
    QVERIFY(KelvoAnalystForum_Data::parseCategories(items(category("3", "0") + category("7", "3") + category("9", "0")),
                                                    map, nullptr));
    QList<ForumCategoryPtr> chosen;
    QVERIFY(KelvoAnalystForum_Data::writeSelection("newsselect.data", {7}));
    data.readNewsSelection(map, chosen);
    // News are filled up to two, beginning with the lowest id: 7 is followed by 3. As with boards,
    // a repeat is possible, so a stored 3 gives 3 and 3 below.
    QCOMPARE(idsOf(chosen), (QList<int>{7, 3}));

    QVERIFY(KelvoAnalystForum_Data::writeSelection("newsselect.data", {3}));
    data.readNewsSelection(map, chosen);
    QCOMPARE(idsOf(chosen), (QList<int>{3, 3}));

    QVERIFY(QFile::remove(KelvoAnalystForum_Data::folder() + "newsselect.data"));
    data.defaultnews = "c9";
    data.readNewsSelection(map, chosen);
    // With no file the default is matched by title: "c9" is category 9, and 3 fills the second
    // place.
    QCOMPARE(idsOf(chosen), (QList<int>{9, 3}));
}

void tst_ForumData::filesWithoutDataFolder()
{
    const QVariant previous = qApp->property("DIRBASE");
    // An invalid QVariant removes the property, which leaves folder() empty. A file name alone
    // would then be relative to the current directory, so the test moves to an empty scratch
    // folder where a stray file would show.
    qApp->setProperty("DIRBASE", QVariant());
    const QString cwd = QDir::currentPath();
    QTemporaryDir scratch;
    QDir::setCurrent(scratch.path());
    {
        KelvoAnalystForum_Data data;
        QVERIFY(KelvoAnalystForum_Data::folder().isEmpty());
        QVERIFY(!KelvoAnalystForum_Data::writeSelection("forumselect.data", {2}));
        QVERIFY(!KelvoAnalystForum_Data::saveValue("forumvalue.data", "<list/>"));
        QVERIFY(KelvoAnalystForum_Data::readValue("forumvalue.data").isEmpty());
    }
    // Checked after the block, so anything written while the data object is destroyed would be
    // found too.
    QVERIFY(QDir(scratch.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // Leave the scratch folder before it is deleted, and put the property back, as both hold for
    // the whole process and would affect later tests.
    QDir::setCurrent(cwd);
    qApp->setProperty("DIRBASE", previous);
}

void tst_ForumData::valueFilesRoundTrip()
{
    KelvoTest_DataHome home;
    KelvoAnalystForum_Data data;
    // The constructor registers the object as the shared instance.
    QCOMPARE(KelvoAnalystForum_Data::instance, &data);
    QVERIFY(KelvoAnalystForum_Data::saveValue("forumvalue.data", items(board(2, "A"))));
    QFile file(KelvoAnalystForum_Data::folder() + "forumvalue.data");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // A stream byte array: big-endian length, then the bytes.
    QCOMPARE(stored.left(4), QByteArray::fromHex("00000079"));
    QCOMPARE(KelvoAnalystForum_Data::readValue("forumvalue.data"), items(board(2, "A")));
    // A file cut short reads as nothing.
    QCOMPARE(KelvoAnalystForum_Data::decodeValue(stored.left(20)), QByteArray());
    QVERIFY(!data.icons.at(KelvoAnalystForum_Data::IconReply).isNull());
}

// Creates the application object that qApp refers to. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_ForumData)
#include "tst_ForumData.moc"
