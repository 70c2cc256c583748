/*
 * Runs the message page, its channel lists, its viewer and their text helpers under Qt Test
 * against a local HTTP responder. A test that needs a page makes the data home first and the site
 * second, so on leaving the site is destroyed before its home. It then stores messages or sets a
 * reply, takes the page from the site and usually lets the getter request a list and waits for it,
 * since items and rows come from that reply. Slots ending in _data fill the tables their namesakes
 * read row by row. Widgets are found by object name, so renaming one in the page breaks the
 * lookups here.
 */
#include "ItemGetter.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoMessageBody.h"
#include "KelvoMessageForm.h"
#include "KelvoMessageNotifyHelper.h"
#include "KelvoMessageNotifyRightBottomWidget.h"
#include "KelvoMessageNotifyWidget.h"
#include "KelvoAnalystUi_SafeRichText.h"
#include "KelvoMessageWidget.h"
#include "KelvoMessageWidgetItem.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_WaitFor.h"
#include "ServerText.h"
#include "MessageTestSite.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The ids of the channel list's rows from the top, then "btn_new" as 0
// while it shows.
QList<int> rowsFromTop(KelvoMessageWidget* channel)
{
    QList<int> ids;
    auto* layout = channel->findChild<QWidget*>("content")->layout();
    for (int i = 0; i < layout->count(); ++i) {
        // A layout entry that is a spacer or a nested layout has no widget. qobject_cast passes
        // the null on, and the second branch tests for it before reading the object name, which is
        // why the order of its conditions matters.
        QWidget* widget = layout->itemAt(i)->widget();
        if (auto* row = qobject_cast<KelvoMessageWidgetItem*>(widget))
            ids.append(row->item()->id);
        else if (widget && widget->objectName() == "btn_new" && !widget->isHidden())
            ids.append(0);
    }
    return ids;
}

// The busy wheel is the library's own class: found by its name.
bool hasSpinner(QWidget* widget)
{
    // Searches at any depth below the widget but does not count the widget itself. The name must
    // match exactly, so a class derived from the wheel would not be found.
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        if (QLatin1String(child->metaObject()->className()) == QLatin1String("QProgressIndicator"))
            return true;
    }
    return false;
}

// A failed QVERIFY returns from this helper only: the test is marked as failed, but the caller
// carries on. The bytes are flushed and the file closed when the QFile goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One class with two channels that share the same url and port, so tests tell them apart by
// position. The first arg() call fills both "%1" places and the next one both "%2" places, so the
// url has to be given before the port.
const QString kTwoChannels = QStringLiteral(
    "<classNode><name>公告</name><ico>none</ico><priority>900</priority><items>"
    "<item><name>甲</name><url>%1</url><port>%2</port></item>"
    "<item><name>乙</name><url>%1</url><port>%2</port></item></items></classNode>");

} // namespace

// Qt Test runs the private slots in the order declared here. There is no init() or cleanup() slot,
// so every test that needs a home and a site makes its own.
class tst_MessagePage : public QObject
{
    Q_OBJECT

private slots:
    void initTwiceLeavesOneButtonPerClass();
    void rowsStandNewestFirst();
    void paintedTitle_data();
    void paintedTitle();
    void timeText_data();
    void timeText();
    void openingCollapsesItsOwnClassOnly();
    void emptyChannelWaitsOrClears();
    void debugFlagAddsIds();
    void bodyShowsUpToFirstNul_data();
    void bodyShowsUpToFirstNul();
    void labelTextLoadsNothing_data();
    void labelTextLoadsNothing();
    void previousAndNextFollowHeldIds();
    void withdrawingMessageOnShowEmptiesView();
    void longBodiesAreCutWithAMark_data();
    void longBodiesAreCutWithAMark();
    void longTitleKeepsNavigationInView_data();
    void longTitleKeepsNavigationInView();
    void overLargeListPageIsTold_data();
    void overLargeListPageIsTold();
};

// Feeds init() the same section the page was made with and expects the buttons, classes and
// channel lists to be replaced, not added to.
void tst_MessagePage::initTwiceLeavesOneButtonPerClass()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    // Adds a class without items and an element that is no class. Together with the site's own
    // class that makes two buttons, so "other" must not yield a third.
    const QString extra = QStringLiteral("<classNode><name>空</name><ico>msg</ico><priority>5</priority></classNode>"
                                         "<other/>");
    KelvoMessageForm* page = site.page(extra);
    QDomDocument document;
    document.setContent(site.sectionXml(extra));
    page->init(document.documentElement());

    QCOMPARE(site.buttons.size(), 2);
    QCOMPARE(site.buttons.at(0)->text(), QString("消息"));
    // The func numbers run on from 17 in class order. After the second init they must be 17 and 18
    // again; a count that went on would give 19 and 20.
    QCOMPARE(site.buttons.at(0)->property("func").toInt(), 17);
    QCOMPARE(site.buttons.at(1)->text(), QString("空"));
    QCOMPARE(site.buttons.at(1)->property("func").toInt(), 18);
    QVERIFY(site.buttons.at(0)->property("ico").canConvert<QPixmap>());
    QCOMPARE(page->classes().size(), 2);
    // A class without items gets no channel list, so the single list awaited below belongs to the
    // first class. That check polls because the old widgets may go only once events are handled.
    QVERIFY(page->classes().at(1)->items.isEmpty());
    // The first set's channel lists went.
    QTRY_COMPARE_WITH_TIMEOUT(page->findChildren<KelvoMessageWidget*>().size(), 1, kKelvoTestPatienceMs);
}

// Uses fixed replies so that the ids can arrive out of order and overlap between two requests. The
// first gives 20, 18, 19 and must be shown as 20, 19, 18, followed by the button, which
// rowsFromTop reports as 0.
void tst_MessagePage::rowsStandNewestFirst()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    const QString target = "/message/query.php?count=10";
    site.http.setResponse(target, KelvoTest_HttpResponder::ok(site.channel.listReply(
                                      {MessageTestSite::message(20, ""), MessageTestSite::message(18, ""),
                                       MessageTestSite::message(19, "")})));
    KelvoMessageForm* page = site.page();
    page->show();
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(true));
    QVERIFY(site.waitForList(getter));
    QCOMPARE(rowsFromTop(site.channelWidget()), (QList<int>{20, 19, 18, 0}));

    // The second reply repeats 20 and leaves out 19 and 18. The repeated id must not get a second
    // row, and rows missing from the reply must stay.
    site.http.setResponse(target, KelvoTest_HttpResponder::ok(site.channel.listReply(
                                      {MessageTestSite::message(25, ""), MessageTestSite::message(20, "")})));
    QVERIFY(getter->requestList(true));
    QVERIFY(site.waitForList(getter));
    QCOMPARE(rowsFromTop(site.channelWidget()), (QList<int>{25, 20, 19, 18, 0}));
    // One row checked: the highest, which a new row did not take over.
    QCOMPARE(site.channelWidget()->getCurBtn()->item()->id, 20);
}

// The limit is 15 UTF-16 units. A longer title keeps its first 12 units and gets three dots, which
// makes 15 again: 16 characters become 12 plus "...".
void tst_MessagePage::paintedTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("painted");
    QTest::newRow("15 characters whole") << QString("一二三四五六七八九十一二三四五")
                                         << QString("一二三四五六七八九十一二三四五");
    QTest::newRow("16 characters cut") << QString("一二三四五六七八九十一二三四五六")
                                       << QString("一二三四五六七八九十一二...");
    // This character takes two units. After 11 others it fills units 12 and 13, so a cut at 12
    // would split it and the result is 11 characters plus the dots. After 10 others it ends
    // exactly at 12 and stays.
    const QString face = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("a pair the cut goes through is left out whole")
        << QString("一二三四五六七八九十一") + face + QString("三四五六") << QString("一二三四五六七八九十一...");
    QTest::newRow("a pair before the cut stays") << QString("一二三四五六七八九十") + face + QString("二三四五六")
                                                 << QString("一二三四五六七八九十") + face + QString("...");
}

void tst_MessagePage::paintedTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, painted);
    QCOMPARE(KelvoMessageWidgetItem::paintedTitle(title), painted);
}

// The calendar day decides, not the hours passed. Seen from 15:00 on 10 March, 23:00 the day
// before is only 16 hours back but already reads as yesterday, and 01:00 the next day is 10 hours
// ahead and gets its date.
void tst_MessagePage::timeText_data()
{
    QTest::addColumn<QDateTime>("dt");
    QTest::addColumn<QString>("text");
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 0));
    QTest::newRow("earlier today") << QDateTime(QDate(2026, 3, 10), QTime(8, 5, 9)) << QString("08:05:09");
    QTest::newRow("yesterday") << QDateTime(QDate(2026, 3, 9), QTime(23, 0)) << QString("昨天");
    QTest::newRow("two days ago") << QDateTime(QDate(2026, 3, 8), QTime(12, 0)) << QString("03月08日");
    QTest::newRow("tomorrow") << QDateTime(QDate(2026, 3, 11), QTime(1, 0)) << QString("03月11日");
}

void tst_MessagePage::timeText()
{
    QFETCH(QDateTime, dt);
    QFETCH(QString, text);
    // The current time is passed in rather than read from the clock, so the results do not depend
    // on the day the test runs.
    QCOMPARE(KelvoMessageWidgetItem::timeText(dt, QDateTime(QDate(2026, 3, 10), QTime(15, 0))), text);
}

// Checks that opening a channel collapses its neighbour in the same class but not a channel of
// another class, and that a class remembers which channel was open.
void tst_MessagePage::openingCollapsesItsOwnClassOnly()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.addMessages(1, 3);
    KelvoMessageForm* page = site.page(kTwoChannels.arg(site.channel.url()).arg(site.http.port()));
    page->show();
    // Class 0 is opened before class 1 so that its channel is already expanded. Without this step
    // the later check that it stayed expanded would prove nothing.
    page->setPage(0);
    page->setPage(1);
    KelvoMessageWidget* first = site.channelWidget(1, 0);
    KelvoMessageWidget* second = site.channelWidget(1, 1);
    // A class with several channels opens its first.
    QVERIFY(!first->isCollapsed());
    QVERIFY(second->isCollapsed());
    QVERIFY(site.channelWidget(0, 0)->isHidden());

    second->on_mtitle_clicked();
    QVERIFY(first->isCollapsed());
    QVERIFY(first->findChild<QScrollArea*>("scrollArea")->isHidden());
    QVERIFY(!second->isCollapsed());
    // Collapsed and hidden are separate states: the channel of class 0 is hidden because another
    // class is on show, yet it still counts as expanded.
    QVERIFY(!site.channelWidget(0, 0)->isCollapsed());
    // Back on the class, the channel opened last opens again.
    page->setPage(0);
    page->setPage(1);
    QVERIFY(!second->isCollapsed());
    QVERIFY(first->isCollapsed());
}

// Follows a channel without messages through its two states: the wheels while the list request
// runs, and an empty view once the end of the list is known.
void tst_MessagePage::emptyChannelWaitsOrClears()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    // The hold has to be set before the class is opened, because opening it sends this request.
    site.holdNext("/message/query.php?count=10");
    KelvoMessageForm* page = site.page();
    page->show();
    KelvoMessageWidget* channel = site.channelWidget();
    auto* more = channel->findChild<QPushButton*>("btn_new");
    // The spy is connected before the answer is released. Its wait() counts only signals that come
    // after it starts, so nothing that handles events should be put between release() and wait().
    QSignalSpy done(channel->getter(), &ItemGetter::signal_GetListDone);

    // The list runs, its answer held, while events are handled.
    page->setPage(0);
    // One held connection shows that the request has reached the responder and is still
    // unanswered, so the waiting state stays put while it is checked.
    QVERIFY(kelvoTestWaitFor([&] { return site.http.heldConnections().size() == 1; }));
    QCOMPARE(more->text(), QString("  "));
    QVERIFY(hasSpinner(more));
    QVERIFY(hasSpinner(page->findChild<QTextEdit*>("fcontent")));
    // A second click while it runs changes nothing.
    channel->on_btn_new_clicked();
    QCOMPARE(more->text(), QString("  "));
    QVERIFY(hasSpinner(more));

    site.http.release();
    QVERIFY(done.wait(kKelvoTestPatienceMs));
    QVERIFY(channel->getter()->endOfList());
    QVERIFY(more->isHidden());
    // Plants text in the view so that the click on the channel title has something to clear. On a
    // view that was already empty the next check would pass without any clearing.
    page->findChild<QTextEdit*>("fcontent")->setPlainText("left over");
    channel->on_mtitle_clicked();
    QCOMPARE(page->findChild<QTextEdit*>("fcontent")->toPlainText(), QString());
    // One request in total: neither the second click during the wait nor the title click after the
    // end of the list asked the server again.
    QCOMPARE(site.http.requests().size(), 1);
}

// With the debug flag set, the id follows the title directly, in the rows as well as above the
// body: "abc" with id 42 reads "abc42".
void tst_MessagePage::debugFlagAddsIds()
{
    KelvoTest_DataHome home;
    KelvoAnalyst_ConfigHelper config;
    config.flags = F_DEBUG;
    MessageTestSite site;
    KelvoTest_MessageChannel::Message message = MessageTestSite::message(42, "b");
    message.title = "abc";
    site.channel.put(message);
    message = MessageTestSite::message(15, "b");
    message.title = "通知";
    message.dt = QDateTime(QDate(2014, 11, 3), QTime(9, 5, 7));
    site.channel.put(message);
    KelvoMessageForm* page = site.page();
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(false));
    QVERIFY(site.waitForList(getter));

    QCOMPARE(getter->item(42)->row->text(), QString("abc42"));
    // Item 15 also checks the time format, which pads to two digits and uses colons in the date
    // too.
    page->updateContent(getter->item(15));
    QCOMPARE(page->findChild<QLabel*>("ftitle")->text(), QString("通知15"));
    QCOMPARE(page->findChild<QLabel*>("ftime")->text(), QString("2014:11:03 09:05:07"));
    // The title is put together when updateContent runs, so showing the same item again after the
    // flag is cleared drops the 15.
    config.flags = 0;
    page->updateContent(getter->item(15));
    QCOMPARE(page->findChild<QLabel*>("ftitle")->text(), QString("通知"));
}

void tst_MessagePage::bodyShowsUpToFirstNul_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // The length is passed because QByteArray built from a bare literal stops at the first NUL.
    // "abc\0def" would arrive as "abc", and the row would no longer test the cut.
    QTest::newRow("text after a NUL is cut") << QByteArray("abc\0def", 7) << QString("abc");
    QTest::newRow("leading NUL shows nothing") << QByteArray("\0abc", 4) << QString();
    QTest::newRow("GBK text") << QByteArray("\xc9\xcf\xba\xa3") << QString("上海");
    QTest::newRow("HTML as rich text, no image loaded")
        << QByteArray("<b>bold</b><img src=\"/etc/hostname\">") << QString("bold");
}

void tst_MessagePage::bodyShowsUpToFirstNul()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.channel.put(MessageTestSite::message(1, bytes));
    KelvoMessageForm* page = site.page();
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(false));
    QVERIFY(site.waitForList(getter));
    // The local path is known only once the list has arrived, and the file must exist before
    // fetchItem. The body is then taken from disk, which the count of zero body requests confirms
    // at the end.
    writeFile(getter->item(1)->localFile, bytes);

    getter->fetchItem(1);
    page->updateContent(getter->item(1));
    auto* content = page->findChild<QTextEdit*>("fcontent");
    // QTextEdit keeps an object replacement character, U+FFFC, where an image stands. It is
    // removed so that only the readable text is compared.
    QCOMPARE(content->toPlainText().remove(QChar(0xfffc)), shown);
    QCOMPARE(site.bodyRequests(), 0);
}

void tst_MessagePage::labelTextLoadsNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain text stays plain") << QString("a < b") << int(Qt::PlainText) << QString("a < b");
    QTest::newRow("HTML without its images") << QString("<b>abc</b><img src=\":/res/view.png\">")
                                             << int(Qt::RichText) << QString("abc");
    QTest::newRow("file image dropped") << QString("<p>x<img src=\"/etc/hostname\"></p>") << int(Qt::RichText)
                                        << QString("x");
}

void tst_MessagePage::labelTextLoadsNothing()
{
    QFETCH(QString, text);
    QFETCH(int, format);
    QFETCH(QString, shown);
    QLabel label;
    KelvoAnalystUi_SafeRichText::setLabelText(&label, text);
    QCOMPARE(int(label.textFormat()), format);
    QVERIFY(!label.text().contains("<img"));
    QTextDocument document;
    // Reads the label's text back in the format the label chose. Plain text such as "a < b" must
    // not go through setHtml, which would take the "<" for the start of markup.
    if (format == Qt::RichText)
        document.setHtml(label.text());
    else
        document.setPlainText(label.text());
    QCOMPARE(document.toPlainText(), shown);
}

// Walks through 15 messages fetched in pages of 10. The first page holds 15 down to 6, and the
// step below 6 needs a second request.
void tst_MessagePage::previousAndNextFollowHeldIds()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.addMessages(1, 15);
    KelvoMessageForm* page = site.page();
    page->show();
    auto* prev = page->findChild<QPushButton*>("btn_prev");
    auto* next = page->findChild<QPushButton*>("btn_next");
    QVERIFY(!prev->isEnabled() && !next->isEnabled());

    // Opening the class loads the first page and shows the newest message.
    page->setPage(0);
    // There is no current item until the list arrives, so null counts as 0 and the polling goes
    // on. The body comes later still, hence the second wait, for the Checked state, before the
    // text is read.
    QTRY_COMPARE_WITH_TIMEOUT(page->currentItem() ? page->currentItem()->id : 0, 15, kKelvoTestPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(int(page->currentItem()->state), int(KelvoMessageItemData::Checked),
                              kKelvoTestPatienceMs);
    QCOMPARE(page->findChild<QTextEdit*>("fcontent")->toPlainText(), QString("body 15"));
    QVERIFY(!next->isEnabled());
    QVERIFY(prev->isEnabled());

    // Nine clicks lead from 15 to 6. No waiting is needed in between, since mouseClick delivers
    // its events before it returns and these items are already held.
    for (int id = 14; id >= 6; --id)
        QTest::mouseClick(prev, Qt::LeftButton);
    QCOMPARE(page->currentItem()->id, 6);
    QVERIFY(next->isEnabled());
    // The lowest held: older ones are asked for, the view stays.
    QCOMPARE(site.http.requests().filter("query.php").size(), 1);
    QTest::mouseClick(prev, Qt::LeftButton);
    QCOMPARE(page->currentItem()->id, 6);
    QTRY_COMPARE_WITH_TIMEOUT(site.http.requests().filter("query.php").size(), 2, kKelvoTestPatienceMs);
    // The lowest held id becomes the bound: "lt=6" asks for messages below 6. Only five are left,
    // fewer than the 10 asked for, so the list then reports its end.
    QCOMPARE(site.http.requests().filter("query.php").last(), QString("/message/query.php?count=10&lt=6"));
    QTRY_VERIFY_WITH_TIMEOUT(site.getter()->endOfList(), kKelvoTestPatienceMs);
    QTest::mouseClick(prev, Qt::LeftButton);
    QCOMPARE(page->currentItem()->id, 5);
    for (int id = 4; id >= 1; --id)
        QTest::mouseClick(prev, Qt::LeftButton);
    QCOMPARE(page->currentItem()->id, 1);
    // At 6 the button stayed usable because older messages could still be fetched. At 1 the end of
    // the list is known, so there is nowhere left to go.
    QVERIFY(!prev->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(page->currentItem()->id, 2);
}

void tst_MessagePage::withdrawingMessageOnShowEmptiesView()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.addMessages(1, 3);
    KelvoMessageForm* page = site.page();
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(true));
    QVERIFY(site.waitForList(getter));
    // Three new messages from one front request raise a single notice, not three.
    QCOMPARE(page->notifyHelper()->notices().size(), 1);
    page->updateContent(getter->item(2));
    QVERIFY(page->findChild<QPushButton*>("btn_next")->isEnabled());

    // Another message of the channel: its notice stays; an unknown url
    // changes nothing.
    QMetaObject::invokeMethod(page, "slot_DeleteItemData", Q_ARG(QString, site.channel.url()), Q_ARG(int, 1));
    QMetaObject::invokeMethod(page, "slot_DeleteItemData", Q_ARG(QString, "http://127.0.0.1:1/x/"), Q_ARG(int, 2));
    QCOMPARE(page->currentItem(), getter->item(2));
    // A notice closed would go with the deletions queued now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(page->notifyHelper()->notices().size(), 1);

    // Message 3 is withdrawn first, while 2 is on show, and then 2 itself. With 1 already gone the
    // getter ends up empty, and both buttons must be off because no message is left to step to.
    QMetaObject::invokeMethod(page, "slot_DeleteItemData", Q_ARG(QString, site.channel.url()), Q_ARG(int, 3));
    QMetaObject::invokeMethod(page, "slot_DeleteItemData", Q_ARG(QString, site.channel.url()), Q_ARG(int, 2));
    QVERIFY(!page->currentItem());
    QCOMPARE(page->findChild<QLabel*>("ftitle")->text(), QString());
    QVERIFY(!page->findChild<QPushButton*>("btn_prev")->isEnabled());
    QVERIFY(!page->findChild<QPushButton*>("btn_next")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(page->notifyHelper()->notices().size(), 0, kKelvoTestPatienceMs);
    QCOMPARE(getter->items().keys(), QList<int>());
}

void tst_MessagePage::longBodiesAreCutWithAMark_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("cut");
    // How much of the body's text shows at least before the mark.
    QTest::addColumn<int>("textShown");
    QTest::newRow("short body whole") << QByteArray("Notice: the market closes early tomorrow.") << false << 41;
    QTest::newRow("400,000 characters without a space") << QByteArray(400000, 'z') << true << 19000;
    // Each "<b>x</b>" is 8 characters for one visible letter, so the least text expected is far
    // lower here: 2,000 visible letters already take 16,000 characters of body.
    QTest::newRow("400,000 characters of markup")
        << QByteArray("<p>") + QByteArray("<b>x</b>").repeated(50000) + QByteArray("</p>") << true << 2000;
    QTest::newRow("30,000 characters in one html paragraph")
        << QByteArray("<html><body><p>") + QByteArray("word ").repeated(6000) + QByteArray("</p></body></html>")
        << true << 19000;
    // The span tag opens after 19,993 characters and, with its 20,000-character attribute, closes
    // only after 40,008. A cut between the two lands inside the tag, and the 19,990 letters before
    // it must still show.
    QTest::newRow("cut through a tag")
        << QByteArray("<p>") + QByteArray(19990, 'y') + QByteArray("<span title=\"") + QByteArray(20000, 'q')
            + QByteArray("\">z</span></p>")
        << true << 19000;
}

void tst_MessagePage::longBodiesAreCutWithAMark()
{
    // Laying out a body of 400,000 characters held the program for
    // seconds: the page and the viewer lay out a bounded part of it.
    QFETCH(QByteArray, body);
    QFETCH(bool, cut);
    QFETCH(int, textShown);
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.channel.put(MessageTestSite::message(1, body));
    KelvoMessageForm* page = site.page();
    page->resize(900, 600);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, kKelvoTestPatienceMs));
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(false));
    QVERIFY(site.waitForList(getter));
    page->updateContent(getter->item(1));
    QTRY_COMPARE_WITH_TIMEOUT(int(getter->item(1)->state), int(KelvoMessageItemData::Checked), kKelvoTestPatienceMs);
    page->updateContent(getter->item(1));
    // Painting into a pixmap forces the pending layout to run, so the scroll bar range read below
    // belongs to the text as laid out.
    page->grab();
    auto* content = page->findChild<QTextEdit*>("fcontent");
    const QString onPage = content->toPlainText();
    // The document's count includes paragraph ends and the mark itself, so the bound allows 64
    // characters beyond the limit.
    QVERIFY(content->document()->characterCount() <= KelvoMessageBody::kMaxShown + 64);
    QCOMPARE(onPage.endsWith(KelvoMessageBody::cutMark()), cut);
    if (!cut)
        QCOMPARE(onPage, QString::fromUtf8(body));
    // The first part of the body shows, then the mark.
    const QString beforeMark = onPage.left(onPage.size() - (cut ? KelvoMessageBody::cutMark().size() : 0));
    QVERIFY2(beforeMark.trimmed().size() >= textShown, qPrintable(onPage.left(80)));
    // Nothing runs off the page's right edge.
    QCOMPARE(content->horizontalScrollBar()->maximum(), 0);

    page->notifyHelper()->showViewer(getter->item(1));
    QWidget* viewer = page->notifyHelper()->viewer();
    QVERIFY(QTest::qWaitForWindowExposed(viewer, kKelvoTestPatienceMs));
    viewer->grab();
    auto* shown = viewer->findChild<QLabel*>("content");
    // Unlike the page's document, the label's text can contain markup, and that counts towards its
    // size. The visible part is measured separately below with plainText().
    QVERIFY(shown->text().size() <= 2 * KelvoMessageBody::kMaxShown);
    QCOMPARE(shown->text().contains(KelvoMessageBody::cutMark()), cut);
    QVERIFY(KelvoAnalystUi_SafeRichText::plainText(shown->text()).size() >= textShown);
    // A plain body wraps within the viewer, long words too.
    if (!body.startsWith('<'))
        QVERIFY(shown->width() <= viewer->width());
}

void tst_MessagePage::longTitleKeepsNavigationInView_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("cut");
    // What shows when nothing is cut.
    QTest::addColumn<QString>("shown");
    QTest::newRow("short title whole") << QStringLiteral("通知") << false << QStringLiteral("通知");
    QTest::newRow("400,000 characters") << QString(400000, QChar(0x4e00)) << true << QString();
    QTest::newRow("long markup") << QStringLiteral("<b>") + QString(100000, QLatin1Char('x')) + QStringLiteral("</b>")
                                 << true << QString();
    // The opening tag alone is over 70,000 characters long, so a title cut to the kept length ends
    // inside its attribute. Rows marked as cut leave the last column empty because it is not
    // compared for them.
    QTest::newRow("cut inside its markup")
        << QStringLiteral("<span title=\"") + QString(70000, QLatin1Char('q')) + QStringLiteral("\">短</span>") << true
        << QString();
    // Paragraphs and blocks must be joined with single spaces, since the title has one line only.
    QTest::newRow("markup of three lines on one line")
        << QStringLiteral("<p>第一行</p><p>第二行</p><div>第三行</div>") << false << QStringLiteral("第一行 第二行 第三行");
}

void tst_MessagePage::longTitleKeepsNavigationInView()
{
    QFETCH(QString, title);
    QFETCH(bool, cut);
    QFETCH(QString, shown);
    KelvoTest_DataHome home;
    MessageTestSite site;
    KelvoTest_MessageChannel::Message message = MessageTestSite::message(1, "b");
    message.title = title;
    site.channel.put(message);
    KelvoMessageForm* page = site.page();
    page->resize(900, 600);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, kKelvoTestPatienceMs));
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(false));
    QVERIFY(site.waitForList(getter));
    page->updateContent(getter->item(1));
    auto* label = page->findChild<QLabel*>("ftitle");
    // A title is kept up to a length no screen shows.
    const QString kept = label->property("title").toString();
    // A cut title keeps at most kMaxChars characters plus the ellipsis, hence the one extra. The
    // next check takes that last character off again and compares the rest with the start of the
    // original.
    QVERIFY(kept.size() <= ServerText::kMaxChars + 1);
    QCOMPARE(kept, cut ? title.left(kept.size() - 1) + QChar(0x2026) : title);
    // The title's label, "上一篇" and "下一篇" all within the page.
    QTRY_VERIFY_WITH_TIMEOUT(page->width() <= 900, kKelvoTestPatienceMs);
    for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(page->findChild<QPushButton*>("btn_prev")),
                            static_cast<QWidget*>(page->findChild<QPushButton*>("btn_next"))}) {
        const QRect inPage(widget->mapTo(page, QPoint(0, 0)), widget->size());
        QVERIFY2(page->rect().contains(inPage), widget->objectName().toLatin1());
    }
    QCOMPARE(label->text().endsWith(QChar(0x2026)), cut);
    // Even a title given as markup ends up as plain text in the label, so the text can be compared
    // directly with what a reader sees.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    if (!cut)
        QCOMPARE(label->text(), shown);

    // The viewer a notice opens shows the same title the same way, with
    // its time and "上一篇"/"下一篇" in view.
    page->notifyHelper()->showViewer(getter->item(1));
    QWidget* viewer = page->notifyHelper()->viewer();
    QVERIFY(QTest::qWaitForWindowExposed(viewer, kKelvoTestPatienceMs));
    auto* viewerTitle = viewer->findChild<QLabel*>("title");
    QTRY_COMPARE_WITH_TIMEOUT(viewerTitle->property("title").toString(), kept, kKelvoTestPatienceMs);
    // The viewer is not given a size here, so it is held to the usable width of its own screen
    // instead of 900.
    QTRY_VERIFY_WITH_TIMEOUT(viewer->width() <= viewer->screen()->availableGeometry().width(), kKelvoTestPatienceMs);
    for (const char* name : {"title", "time", "btn_prev", "btn_next"}) {
        auto* widget = viewer->findChild<QWidget*>(name);
        const QRect inViewer(widget->mapTo(viewer, QPoint(0, 0)), widget->size());
        QVERIFY2(viewer->rect().contains(inViewer), name);
    }
    QCOMPARE(viewerTitle->text().endsWith(QChar(0x2026)), cut);
    if (!cut)
        QCOMPARE(viewerTitle->text(), shown);
}

// One message's short text sets the size of the reply. At one byte per character, 900,000 and
// 1,100,000 fall on either side of 1MB whether that is read as 1,000,000 or 1,048,576 bytes.
void tst_MessagePage::overLargeListPageIsTold_data()
{
    QTest::addColumn<int>("shortLength");
    QTest::addColumn<bool>("front");
    QTest::addColumn<bool>("tooLarge");
    QTest::newRow("older page under the limit") << 900000 << false << false;
    QTest::newRow("older page over the limit") << 1100000 << false << true;
    QTest::newRow("front page over the limit") << 1100000 << true << true;
}

void tst_MessagePage::overLargeListPageIsTold()
{
    QFETCH(int, shortLength);
    QFETCH(bool, front);
    QFETCH(bool, tooLarge);
    KelvoTest_DataHome home;
    MessageTestSite site;
    // Eleven messages are one more than a page of 10, so the list is not at its end and the button
    // has to stay visible in every row. The large text sits on 11, the newest, which puts it on
    // the first page fetched.
    for (int id = 1; id <= 11; ++id) {
        KelvoTest_MessageChannel::Message message = MessageTestSite::message(id, "b");
        if (id == 11)
            message.shortmsg = QString(shortLength, QLatin1Char('s'));
        site.channel.put(message);
    }
    KelvoMessageForm* page = site.page();
    page->resize(900, 600);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page, kKelvoTestPatienceMs));
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(front));
    // The wait succeeds for a page over the limit too: the request still finishes, and the outcome
    // is read from the items and the button.
    QVERIFY(site.waitForList(getter));
    auto* more = site.channelWidget()->findChild<QPushButton*>("btn_new");
    // A page over the limit is dropped whole. Its small messages are not kept either, and the
    // button names the limit instead of offering more.
    QCOMPARE(getter->items().isEmpty(), tooLarge);
    QVERIFY(!more->isHidden());
    QCOMPARE(more->text().contains(QStringLiteral("超过1MB")), tooLarge);
    if (!tooLarge)
        QCOMPARE(more->text(), QStringLiteral("更多"));
}

// The test class is declared in a .cpp file, so its moc output has to be included here for
// Q_OBJECT to link. QTEST_MAIN supplies main() and the application object that widgets need.
QTEST_MAIN(tst_MessagePage)
#include "tst_MessagePage.moc"
