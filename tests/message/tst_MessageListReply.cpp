/*
 * Hands texts straight to KelvoMessageListReply::read() and compares the entries it fills in,
 * without a server or a page. Tables supply the texts with the expected ids or bounds. Two rules
 * run through the tests: a text that is not well-formed XML gives false and no entries, and a list
 * that is too long is still read as a success, cut to its first kMaxEntries entries.
 */
#include "KelvoMessageListReply.h"

#include <QtTest>

using Entries = QList<KelvoMessageListReply::Entry>;

// A channel's list reply read into entries: what counts as an item, what
// each field reads as, and replies that are no list.
class tst_MessageListReply : public QObject
{
    Q_OBJECT

private slots:
    void items_data();
    void items();
    void fields();
    void notXml_data();
    void notXml();
    void manyItemsReadUpToTheBound_data();
    void manyItemsReadUpToTheBound();
};

void tst_MessageListReply::items_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("ids");

    // Entries are neither sorted nor merged here; a repeated id stays in the result.
    QTest::newRow("reply order, repeats kept")
        << "<r><item><id>20</id></item><item><id>18</id></item><item><id>20</id></item></r>" << QList<int>{20, 18, 20};
    QTest::newRow("declaration and comment before the list")
        << "<?xml version=\"1.0\"?><!-- list --><r><item><id>7</id></item></r>" << QList<int>{7};
    // Id 1 sits in "items", 2 is one level too deep and 3 has a capital letter, so only 4 counts.
    QTest::newRow("only children named item") << "<r><items><id>1</id></items><x><item><id>2</id></item></x>"
                                                 "<Item><id>3</id></Item><item><id>4</id></item></r>"
                                              << QList<int>{4};
    // An item without a usable id is kept and not skipped, so callers can meet 0 and negative ids.
    QTest::newRow("missing or malformed id reads 0")
        << "<r><item/><item><id>x</id></item><item><id>-5</id></item></r>" << QList<int>{0, 0, -5};
    QTest::newRow("an empty list") << "<r/>" << QList<int>();
}

void tst_MessageListReply::items()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, ids);
    Entries entries;
    QVERIFY(KelvoMessageListReply::read(text, &entries));
    QList<int> read;
    for (const KelvoMessageListReply::Entry& entry : entries)
        read << entry.id;
    QCOMPARE(read, ids);
}

void tst_MessageListReply::fields()
{
    Entries entries;
    QVERIFY(KelvoMessageListReply::read(
        QStringLiteral("<r><item><id>42</id><dt>2014-11-03 09:05:07</dt><url>http://127.0.0.1/m/42.htm</url>"
                       "<md5>0cc175b9c0f1b6a831c399e269772661</md5><title>通知&lt;b&gt;</title>"
                       "<shortmsg>短</shortmsg><title>second</title></item>"
                       "<item><id>43</id><dt>2014-11-03</dt></item></r>"),
        &entries));
    QCOMPARE(entries.size(), 2);
    const KelvoMessageListReply::Entry& first = entries.at(0);
    QCOMPARE(first.dt, QDateTime(QDate(2014, 11, 3), QTime(9, 5, 7)));
    QCOMPARE(first.url, QStringLiteral("http://127.0.0.1/m/42.htm"));
    QCOMPARE(first.md5, QStringLiteral("0cc175b9c0f1b6a831c399e269772661"));
    // The escaped tag is decoded, and of two titles in one item the first wins.
    QCOMPARE(first.title, QStringLiteral("通知<b>"));
    QCOMPARE(first.shortmsg, QStringLiteral("短"));
    // A date without a time does not read as midnight but as an invalid date; the entry itself
    // stays.
    QVERIFY(!entries.at(1).dt.isValid());
    QVERIFY(entries.at(1).url.isEmpty());
}

void tst_MessageListReply::notXml_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    // The first item is complete, yet it is dropped with the rest.
    QTest::newRow("cut short") << "<r><item><id>1</id></item><item><id>2";
    QTest::newRow("html error page") << "<html><body>404<br></body>";
    QTest::newRow("plain text") << "not found";
}

void tst_MessageListReply::notXml()
{
    QFETCH(QString, text);
    // Starts with one entry, so that the emptiness below shows read() clearing the list and not
    // just leaving it alone.
    Entries entries{KelvoMessageListReply::Entry()};
    QVERIFY(!KelvoMessageListReply::read(text, &entries));
    QVERIFY(entries.isEmpty());
}

void tst_MessageListReply::manyItemsReadUpToTheBound_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("cut");
    const int most = KelvoMessageListReply::kMaxEntries;
    QTest::newRow("as many as are read") << most << false;
    QTest::newRow("one more") << most + 1 << true;
    QTest::newRow("ten thousand") << 10000 << true;
}

void tst_MessageListReply::manyItemsReadUpToTheBound()
{
    QFETCH(int, count);
    QFETCH(bool, cut);
    QString text = QStringLiteral("<r>");
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("<item><id>%1</id></item>").arg(i);
    text += QStringLiteral("</r>");
    Entries entries;
    // Starts as the opposite of what is expected, so read() has to write the flag in both cases.
    bool wasCut = !cut;
    QVERIFY(KelvoMessageListReply::read(text, &entries, &wasCut));
    QCOMPARE(wasCut, cut);
    // The first ones, in reply order.
    QCOMPARE(entries.size(), qMin(count, KelvoMessageListReply::kMaxEntries));
    QCOMPARE(entries.first().id, 0);
    // Ids count up from 0, so the last one being size - 1 shows that the entries were taken from
    // the front.
    QCOMPARE(entries.last().id, entries.size() - 1);
    // What follows the last entry read still has to be XML.
    QVERIFY(!KelvoMessageListReply::read(text.chopped(2), &entries, &wasCut));
    QVERIFY(entries.isEmpty() && !wasCut);
}

QTEST_GUILESS_MAIN(tst_MessageListReply)
#include "tst_MessageListReply.moc"
