/*
 * Checks the life of a message notice: a front list arrives, the helper compares its first id with
 * the last one stored, a notice opens at the bottom right, and its view button leads to the
 * viewer. Ids are checked twice, in the helper's memory at once and in "MessageID.ini" after its
 * background write. The tests that need a server share one pattern: data home, test site, page,
 * then an id file, a prepared reply and a list request. The geometry tests call the static
 * placement functions with fixed screens first, then real widgets on the screen at hand.
 */
#include "BackgroundWork.h"
#include "FunctionThread.h"
#include "ItemGetter.h"
#include "KelvoAnalystUi_FrameLayer.h"
#include "KelvoMessageForm.h"
#include "KelvoMessageNotice.h"
#include "KelvoMessageNotifyHelper.h"
#include "KelvoMessageNotifyRightBottomWidget.h"
#include "KelvoMessageNotifyWidget.h"
#include "KelvoMessageWidget.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_GuiProbe.h"
#include "KelvoTest_ProcessCounts.h"
#include "KelvoTest_WaitFor.h"
#include "MessageTestSite.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QDialog>
#include <QLineEdit>
#include <QLockFile>
#include <QTableWidget>
#include <QPointer>
#include <QScreen>
#include <QSemaphore>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QWheelEvent>
#include <QtTest>
#include <memory>
#include <tuple>
#include <utility>

namespace {

// The parts are joined without a separator, so the property has to end in a slash. It is read on
// each call, not kept, so the path follows the property as it stands at that moment.
QString iniPath()
{
    return qApp->property("DIRBASE").toString() + "message/MessageID.ini";
}

// Answers the channel's front request with these messages, in this order.
void answerFront(MessageTestSite& site, const QList<int>& ids)
{
    // Only prepares the reply. The callers start the transfer with requestList(true) and wait for
    // it with waitForList(). The order of the ids matters, since the notice depends on the first
    // one: {52, 51} announces 52.
    QList<KelvoTest_MessageChannel::Message> messages;
    for (int id : ids) {
        messages.append(MessageTestSite::message(id, "body " + QByteArray::number(id)));
        site.channel.put(messages.last());
    }
    site.http.setResponse("/message/query.php?count=10", KelvoTest_HttpResponder::ok(site.channel.listReply(messages)));
}

// The id the group of "MessageID.ini" holds once its writes are done.
bool waitForStoredId(const QString& group, int id)
{
    // Each poll makes a new QSettings, so the value is looked up anew and not taken from an object
    // made before the write. A missing key reads as 0 through toInt(), so waiting for id 0 would
    // succeed before anything is written.
    return kelvoTestWaitFor(
        [&] { return QSettings(iniPath(), QSettings::IniFormat).value(group + "/id").toInt() == id; },
        kKelvoTestPatienceMs);
}

// Another writer of "MessageID.ini": holds its lock file, on a thread of its
// own, until let go, or for the patience at most.
class OtherWriter
{
public:
    // The hold is taken on the worker, some time after the constructor returns, so a test has to
    // see waitForHold() succeed before it relies on the file being held. The directory of the ini
    // file must exist by then, since QLockFile creates none.
    OtherWriter()
        : m_thread([this] {
            // QSettings takes a lock file of this name, the ini path with ".lock" added, when it
            // writes. Holding it therefore makes the writes of the program wait. The lock ends
            // with this scope, once the worker is told to let go or its patience runs out.
            QLockFile lock(iniPath() + ".lock");
            // With no waiting time the attempt fails at once if someone else has the lock. The
            // semaphore then stays empty, and waitForHold() returns false after its patience.
            if (lock.tryLock(0))
                m_holding.release();
            m_letGo.tryAcquire(1, kKelvoTestPatienceMs);
        })
    {
        m_thread.start();
    }
    ~OtherWriter()
    {
        // A test may have let go already. The second release just leaves a permit unused, as the
        // worker takes a single one. Without a release here, a test that fails early would sit in
        // wait() until the worker's patience ends.
        letGo();
        m_thread.wait();
    }
    bool waitForHold() { return m_holding.tryAcquire(1, kKelvoTestPatienceMs); }
    void letGo() { m_letGo.release(); }

private:
    QSemaphore m_holding;
    QSemaphore m_letGo;
    // Declared after the semaphores because its function uses them: members are built in this
    // order and destroyed in reverse, so both semaphores exist as long as the thread does.
    FunctionThread m_thread;
};

// Announcements, in order: a channel's number and the id announced.
using Announcements = QList<QPair<int, int>>;

// Keeps the order of the helper's list. Each notice listed must have its item, since the id is
// read through it unchecked.
QList<int> noticeIds(KelvoMessageNotifyHelper* helper)
{
    QList<int> ids;
    for (KelvoMessageNotifyRightBottomWidget* notice : helper->notices())
        ids.append(notice->item()->id);
    return ids;
}

} // namespace

// QTest runs the private slots in the order declared. A slot whose name ends in _data is no test
// of its own: it fills the table, and the slot of the same name without the ending runs once for
// each row, fetching its columns by name.
class tst_MessageNotices : public QObject
{
    Q_OBJECT

private slots:
    void frontListsAnnounceAboveStoredId();
    void noticeGoesOnWhileTheFileIsHeld();
    void firstChannelsGetNumberedGroups();
    void idsReachTheFileAsAnnounced_data();
    void idsReachTheFileAsAnnounced();
    void laterHelpersKnowTheIdsAnnounced_data();
    void laterHelpersKnowTheIdsAnnounced();
    void garbledIdFileLosesNothing();
    void noticeHeight_data();
    void noticeHeight();
    void noticeSlidesUpAtBottomRight();
    void longTitleStaysInWorkArea_data();
    void longTitleStaysInWorkArea();
    void titleFitsItsNotice_data();
    void titleFitsItsNotice();
    void restingPlaceKeepsClear_data();
    void restingPlaceKeepsClear();
    void restingPlaceInWorkArea_data();
    void restingPlaceInWorkArea();
    void noticeRestsInItsCornerAndMovesOnlyForObstacles_data();
    void noticeRestsInItsCornerAndMovesOnlyForObstacles();
    void noticesStackOverInput();
    void tallNoticeRestsBelowTheTitleBars();
    void viewOpensViewerAndClosesNotice();
    void viewerRefreshLeavesFailedBodyAlone();
    void viewerResizeZones_data();
    void viewerResizeZones();
    void viewerScrollsLongBody_data();
    void viewerScrollsLongBody();
};

// Follows one channel through four front lists: {50, 49}, {52, 51}, {53} and {53, 45}, with 50
// stored at the start. A notice opens only when the first id is above the last one announced, and
// the stored id goes 50, 52, 53 without ever falling back.
void tst_MessageNotices::frontListsAnnounceAboveStoredId()
{
    // Made before the site and so destroyed after it: the site's widgets are gone before the data
    // home they work in.
    KelvoTest_DataHome home;
    MessageTestSite site;
    KelvoMessageForm* page = site.page();
    {
        // The block ends the QSettings object, and its destructor writes the group out. The page
        // exists already at this point, yet the helper has to report this 50, so the group must be
        // in place before the first list is asked for.
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setValue("Option_0/url", site.channel.url());
        ini.setValue("Option_0/id", 50);
    }
    KelvoMessageNotifyHelper* helper = page->notifyHelper();
    ItemGetter* getter = site.getter();

    // A first new id not above the stored one: none opens, the stored id
    // stays.
    answerFront(site, {50, 49});
    QVERIFY(getter->requestList(true));
    QVERIFY(site.waitForList(getter));
    QVERIFY(helper->notices().isEmpty());
    QCOMPARE(helper->readLastId(site.channel.url()), 50);

    // Both ids are above 50, but one notice opens, for the first in the list. The message with id
    // 51 gets none, and 52 becomes the mark that later lists are measured against.
    answerFront(site, {52, 51});
    QVERIFY(getter->requestList(true));
    QVERIFY(site.waitForList(getter));
    QCOMPARE(noticeIds(helper), QList<int>{52});
    QCOMPARE(helper->readLastId(site.channel.url()), 52);
    QVERIFY(waitForStoredId("Option_0", 52));
    // A QPointer turns null when its object is deleted. That is how the check after the next list
    // tells a notice that is gone from one that is merely hidden.
    QPointer<KelvoMessageNotifyRightBottomWidget> first = helper->notices().first();
    QVERIFY(first->isVisible());
    QCOMPARE(first->findChild<QLabel*>("title")->text(), QString("通知52"));

    answerFront(site, {53});
    QVERIFY(getter->requestList(true));
    QVERIFY(site.waitForList(getter));
    QVERIFY(!first);
    QCOMPARE(noticeIds(helper), QList<int>{53});
    QCOMPARE(helper->readLastId(site.channel.url()), 53);

    // Below the last announced: the open notice closes, none opens.
    answerFront(site, {53, 45});
    QVERIFY(getter->requestList(true));
    QVERIFY(site.waitForList(getter));
    QVERIFY(helper->notices().isEmpty());
    QCOMPARE(helper->readLastId(site.channel.url()), 53);
    QVERIFY(waitForStoredId("Option_0", 53));
}

// Another writer holds "MessageID.ini" (its lock file) as a front list
// brings a new message: the notice opens and the GUI goes on answering; the
// id reaches the file once the other writer is done. The other writer lets
// go when told, or after the patience: a GUI thread that waits for the file
// is then seen held that long.
void tst_MessageNotices::noticeGoesOnWhileTheFileIsHeld()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    KelvoMessageForm* page = site.page();
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setValue("Option_0/url", site.channel.url());
        ini.setValue("Option_0/id", 50);
    }
    KelvoMessageNotifyHelper* helper = page->notifyHelper();
    OtherWriter otherWriter;
    // Without a confirmed hold, the helper could write before the lock is taken, and the test
    // would pass without having shown anything about waiting.
    QVERIFY(otherWriter.waitForHold());

    // Started before the list request, so the measured time covers the request, the list's arrival
    // and the opening of the notice. Each of these runs while the other writer has the file.
    KelvoTest_GuiProbe probe;
    probe.start();
    answerFront(site, {51});
    QVERIFY(site.getter()->requestList(true));
    QVERIFY(site.waitForList(site.getter()));
    QCOMPARE(noticeIds(helper), QList<int>{51});
    QCOMPARE(helper->readLastId(site.channel.url()), 51);
    // Taken before the checks on the file, so that their own time on the GUI thread is not counted
    // in.
    const qint64 longest = probe.longestHoldMs();
    QVERIFY2(longest < KelvoTest_GuiProbe::kHoldBoundMs, qPrintable(QString::number(longest) + " ms"));
    // Read as bytes: the settings of the process wait for the writer.
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The helper answers 51 already while the file still has 50: what readLastId() returns comes
    // from memory and runs ahead of the file until the lock is free.
    QVERIFY(file.readAll().contains("id=50"));

    otherWriter.letGo();
    QVERIFY(waitForStoredId("Option_0", 51));
}

// With no id file at the start, each channel gets a group the first time an id is stored for it,
// numbered from 0 in that order. The site's own channel becomes Option_0 through a notice, the
// added one Option_1 through a direct storeLastId().
void tst_MessageNotices::firstChannelsGetNumberedGroups()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    const QString other = site.http.url("/other/");
    KelvoMessageForm* page = site.page(QStringLiteral("<classNode><name>b</name><items><item><name>b</name>"
                                                      "<url>%1</url><port>%2</port></item></items></classNode>")
                                           .arg(other)
                                           .arg(site.http.port()));
    KelvoMessageNotifyHelper* helper = page->notifyHelper();
    QVERIFY(!QFile::exists(iniPath()));
    // A channel without a group reads as -1, so any id from 0 up counts as new. This differs from
    // a group whose id is no number, which reads as 0.
    QCOMPARE(helper->readLastId(site.channel.url()), -1);

    answerFront(site, {7});
    QVERIFY(site.getter()->requestList(true));
    QVERIFY(site.waitForList(site.getter()));
    QCOMPARE(noticeIds(helper), QList<int>{7});

    // The record carries the channel widget as its owner, and the group's url comes from that
    // channel. Index 1 is the added class; index 0 is the site's own.
    QSharedPointer<KelvoMessageItemData> record(new KelvoMessageItemData(site.channelWidget(1, 0)));
    record->id = 3;
    helper->storeLastId(record);
    // Only the second group's write is waited for. The checks on Option_0 below rely on the
    // earlier write having ended by then, so the order in which ids are written counts here.
    QVERIFY(waitForStoredId("Option_1", 3));
    QSettings ini(iniPath(), QSettings::IniFormat);
    QCOMPARE(ini.childGroups(), (QStringList{"Option_0", "Option_1"}));
    QCOMPARE(ini.value("Option_0/url").toString(), site.channel.url());
    QCOMPARE(ini.value("Option_0/id").toInt(), 7);
    QCOMPARE(ini.value("Option_1/url").toString(), other);
    QCOMPARE(ini.value("Option_1/id").toInt(), 3);
}

void tst_MessageNotices::idsReachTheFileAsAnnounced_data()
{
    // The channels are classes of their own. After `replaced` announcements
    // (when not -1), the helper goes and another one announces the rest.
    QTest::addColumn<Announcements>("announced");
    QTest::addColumn<int>("replaced");
    // Thirty ids for one channel while the file is held: what has to remain is the last, 30, in a
    // single group, however many writes were made on the way.
    Announcements oneChannel;
    for (int id = 1; id <= 30; ++id)
        oneChannel.append(qMakePair(0, id));
    QTest::newRow("one channel's ids in quick succession") << oneChannel << -1;
    Announcements newChannels;
    // Ten channels with one id each, 100 to 109. They have to end in ten groups, Option_0 to
    // Option_9, with none lost to another channel's write.
    for (int channel = 0; channel < 10; ++channel)
        newChannels.append(qMakePair(channel, 100 + channel));
    QTest::newRow("new channels at once") << newChannels << -1;
    Announcements interleaved;
    for (int id = 1; id <= 8; ++id) {
        // The channels count down so that the group number differs from the channel number:
        // channel 3 comes first and takes Option_0, channel 0 takes Option_3. The ids run 13, 12,
        // 11, 10, 23 and so on, so the groups end with 83, 82, 81 and 80.
        for (int channel = 3; channel >= 0; --channel)
            interleaved.append(qMakePair(channel, 10 * id + channel));
    }
    QTest::newRow("new channels' ids interleaved") << interleaved << -1;
    QTest::newRow("one channel, the helper replaced") << oneChannel << 15;
    // Index 14 of the 32 announcements is channel 1 with id 41, in the middle of a round. The
    // second helper starts when the four channels have been announced but the file holds none of
    // them, and has to go on with the same numbering.
    QTest::newRow("new channels interleaved, the helper replaced") << interleaved << 14;
}

// Another writer holds the file as a helper announces, then the helper goes
// (the program's end); in some rows another one has taken its place half
// way. Once the writes left running end, the file holds each channel's last
// id in a group numbered in the order the channels were first announced.
void tst_MessageNotices::idsReachTheFileAsAnnounced()
{
    QFETCH(Announcements, announced);
    QFETCH(int, replaced);
    KelvoTest_DataHome home;
    MessageTestSite site;
    QString classes;
    for (int channel = 0; channel < 10; ++channel)
        classes += QStringLiteral("<classNode><name>c%1</name><items><item><name>c%1</name><url>%2</url>"
                                  "<port>%3</port></item></items></classNode>")
                       .arg(channel)
                       .arg(site.http.url(QStringLiteral("/c%1/").arg(channel)))
                       .arg(site.http.port());
    // The returned page is not needed, but making it creates the channel widgets that own the
    // records below.
    site.page(classes);
    // No QSettings has written here yet, so the directory may be missing. The lock could then not
    // be taken, and waitForHold() would fail.
    QDir().mkpath(QFileInfo(iniPath()).path());
    OtherWriter otherWriter;
    QVERIFY(otherWriter.waitForHold());

    auto* helper = new KelvoMessageNotifyHelper;
    QStringList urls;
    // What the file is expected to hold: urls keeps the channels in the order first announced,
    // which gives the group numbers, and last keeps the newest id of each, as insert() replaces
    // the earlier one.
    QMap<QString, int> last;
    for (int index = 0; index < announced.size(); ++index) {
        const QPair<int, int>& announcement = announced[index];
        // The new helper is built before the old one is deleted, since exchange() gets it as an
        // argument. In rows with -1 no index matches and a single helper does it all.
        if (index == replaced)
            delete std::exchange(helper, new KelvoMessageNotifyHelper);
        KelvoMessageWidget* owner = site.channelWidget(1 + announcement.first, 0);
        QSharedPointer<KelvoMessageItemData> record(new KelvoMessageItemData(owner));
        record->id = announcement.second;
        helper->storeLastId(record);
        const QString url = owner->setting()->url;
        if (!urls.contains(url))
            urls.append(url);
        last.insert(url, announcement.second);
        // The lock is still held, so this answer has to come from memory. After the exchange it
        // also shows that the new helper takes ids for a channel whose earlier ones are not in the
        // file.
        QCOMPARE(helper->readLastId(url), announcement.second);
    }
    // Deleted before the other writer lets go, so that writes are still open when the helper ends.
    // They have to finish without it.
    delete helper;
    otherWriter.letGo();
    // Waits for the writes that outlived their helper. Reading the file before this would find
    // some groups missing or with earlier ids.
    QVERIFY(BackgroundWork::waitForAbandoned(kKelvoTestPatienceMs));

    QSettings ini(iniPath(), QSettings::IniFormat);
    QCOMPARE(ini.childGroups().size(), urls.size());
    for (int number = 0; number < urls.size(); ++number) {
        const QString group = QStringLiteral("Option_%1").arg(number);
        QCOMPARE(ini.value(group + "/url").toString(), urls[number]);
        QCOMPARE(ini.value(group + "/id").toInt(), last.value(urls[number]));
    }
}

// Two things vary: whether the second helper has read 50 before 52 is announced, and so may have
// kept it, and whether the helper that announced 52 is still there to be asked.
void tst_MessageNotices::laterHelpersKnowTheIdsAnnounced_data()
{
    QTest::addColumn<bool>("readBefore");
    QTest::addColumn<bool>("firstGoes");
    QTest::newRow("read after the announcement, the first helper gone") << false << true;
    QTest::newRow("read after the announcement, the first helper still there") << false << false;
    QTest::newRow("read before the announcement") << true << false;
}

// One helper announces while another writer holds the file; another helper
// of the process (read before or after, the first one gone or not) knows
// the id at once, without waiting for the file: it neither announces the
// message again nor stores a lower id over it.
void tst_MessageNotices::laterHelpersKnowTheIdsAnnounced()
{
    QFETCH(bool, readBefore);
    QFETCH(bool, firstGoes);
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.page();
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setValue("Option_0/url", site.channel.url());
        ini.setValue("Option_0/id", 50);
    }
    std::unique_ptr<KelvoMessageNotifyHelper> first(new KelvoMessageNotifyHelper);
    std::unique_ptr<KelvoMessageNotifyHelper> second(new KelvoMessageNotifyHelper);
    // Both helpers begin from the 50 in the file, and the hold comes after these reads. From then
    // on, 52 can reach the second helper only inside the process.
    QCOMPARE(first->readLastId(site.channel.url()), 50);
    if (readBefore)
        QCOMPARE(second->readLastId(site.channel.url()), 50);
    OtherWriter otherWriter;
    QVERIFY(otherWriter.waitForHold());

    QSharedPointer<KelvoMessageItemData> record(new KelvoMessageItemData(site.channelWidget()));
    record->id = 52;
    first->storeLastId(record);
    if (firstGoes)
        first.reset();
    KelvoTest_GuiProbe probe;
    probe.start();
    // The answer and the longest hold are both taken while the lock is held. Letting go first
    // would let a helper that waits for the file pass as quick.
    const int known = second->readLastId(site.channel.url());
    const qint64 longest = probe.longestHoldMs();
    otherWriter.letGo();
    QCOMPARE(known, 52);
    QVERIFY2(longest < KelvoTest_GuiProbe::kHoldBoundMs, qPrintable(QString::number(longest) + " ms"));
    // In the row where the first helper is gone, its write still has to arrive once the lock is
    // free.
    QVERIFY(waitForStoredId("Option_0", 52));
}

// An id file damaged by hand or by a failed write has to stay usable: groups that can be read keep
// their values, and a stored id changes its own group only.
void tst_MessageNotices::garbledIdFileLosesNothing()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    KelvoMessageForm* page = site.page();
    QDir().mkpath(QFileInfo(iniPath()).path());
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Garbage, then two groups of one url (the first wins) and a group
    // named as the next new one would be.
    file.write(QString("\x01\xff[[[=\n[Option_0]\nurl=%1\nid=abc\n[Option_1]\nurl=%1\nid=9\n"
                       "[Option_3]\nurl=http://x/\nid=4\n")
                   .arg(site.channel.url())
                   .toLatin1());
    file.close();
    KelvoMessageNotifyHelper* helper = page->notifyHelper();
    // The url stands in two groups and the first counts, so the 9 in Option_1 is not used. Its id
    // "abc" is no number and reads as 0, which means that messages from id 1 up are announced.
    QCOMPARE(helper->readLastId(site.channel.url()), 0);

    QSharedPointer<KelvoMessageItemData> record(new KelvoMessageItemData(site.channelWidget()));
    record->id = 5;
    helper->storeLastId(record);
    QCOMPARE(helper->readLastId(site.channel.url()), 5);
    QCOMPARE(helper->readLastId("http://x/"), 4);
    QVERIFY(waitForStoredId("Option_0", 5));
    QSettings ini(iniPath(), QSettings::IniFormat);
    QCOMPARE(ini.childGroups(), (QStringList{"Option_0", "Option_1", "Option_3"}));
    // The second group of the same url is neither updated nor removed, and Option_3 keeps its 4:
    // only Option_0 took the new id.
    QCOMPARE(ini.value("Option_1/id").toInt(), 9);
    QCOMPARE(ini.value("Option_3/id").toInt(), 4);
}

// The rows stand on both sides of each step. Up to 69 characters the notice is 150 high; from 70
// it grows by 18 for every 14 characters more: 70 / 14 = 5 gives 150 + 18 * (5 - 4) = 168, and 84
// / 14 = 6 gives 186.
void tst_MessageNotices::noticeHeight_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("height");
    QTest::newRow("empty") << 0 << 150;
    QTest::newRow("69") << 69 << 150;
    QTest::newRow("70") << 70 << 168;
    QTest::newRow("83") << 83 << 168;
    QTest::newRow("84") << 84 << 186;
}

// Checks the formula alone and then a real notice, so that a form whose layout forces another size
// is noticed. The width stays 250 whatever the length.
void tst_MessageNotices::noticeHeight()
{
    QFETCH(int, length);
    QFETCH(int, height);
    QCOMPARE(KelvoMessageNotice::heightForTitle(length), height);

    // No owner is needed to show a title; the channel matters only when an id is stored.
    QSharedPointer<KelvoMessageItemData> record(new KelvoMessageItemData(nullptr));
    record->title = QString(length, QChar(0x4e00));
    KelvoMessageNotifyHelper helper;
    auto* notice = new KelvoMessageNotifyRightBottomWidget(&helper);
    notice->showNotify(record);
    // The size has to be right as soon as showNotify() returns, with no turn of the event loop in
    // between, because the slide's two rectangles are worked out from it.
    QCOMPARE(notice->size(), QSize(250, height));
    delete notice;
}

void tst_MessageNotices::noticeSlidesUpAtBottomRight()
{
    // Places the notice 10 px off the right and bottom edges: x = 1920 - 250 - 10 = 1660 and y =
    // 1040 - 150 - 10 = 880. The slide starts in the same column with its top at 1040, just below
    // the work area.
    QCOMPARE(KelvoMessageNotice::slideStart(QRect(0, 0, 1920, 1040), QSize(250, 150)), QRect(1660, 1040, 250, 150));
    QCOMPARE(KelvoMessageNotice::slideEnd(QRect(0, 0, 1920, 1040), QSize(250, 150)), QRect(1660, 880, 250, 150));
    // A second screen right of the first, below a 60 px panel.
    QCOMPARE(KelvoMessageNotice::slideStart(QRect(1920, 60, 1280, 964), QSize(250, 150)),
             QRect(2940, 1024, 250, 150));
    // The offset of the screen counts too: x = 1920 + 1280 - 250 - 10 = 2940, and the bottom edge
    // is 60 + 964 = 1024, which gives y = 1024 - 160 = 864.
    QCOMPARE(KelvoMessageNotice::slideEnd(QRect(1920, 60, 1280, 964), QSize(250, 150)), QRect(2940, 864, 250, 150));

    QSharedPointer<KelvoMessageItemData> record(new KelvoMessageItemData(nullptr));
    record->title = "t";
    KelvoMessageNotifyHelper helper;
    auto* notice = new KelvoMessageNotifyRightBottomWidget(&helper);
    // Masked first, so the notice may have further window flags, but none of those listed by
    // KelvoMessageNotice may be missing.
    QCOMPARE(notice->windowFlags() & KelvoMessageNotice::windowFlags(), KelvoMessageNotice::windowFlags());
    // Closing a notice deletes it. Code that keeps one across a close therefore needs a QPointer.
    QVERIFY(notice->testAttribute(Qt::WA_DeleteOnClose));
    notice->showNotify(record);
    // Looked up by type, which works because the animation is a child of the notice. Its end value
    // is where the notice will rest, known before the slide is over.
    auto* slide = notice->findChild<QPropertyAnimation*>();
    QVERIFY(slide);
    QCOMPARE(slide->duration(), 1000);
    QCOMPARE(slide->propertyName(), QByteArray("geometry"));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(KelvoMessageNotice::workArea(), available);
    QCOMPARE(slide->endValue().toRect(), KelvoMessageNotice::slideEnd(available, QSize(250, 150)));
    delete notice;
}

void tst_MessageNotices::longTitleStaysInWorkArea_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("height");
    // On 1920 x 1040: at most 1020 pixels.
    QTest::newRow("formula below the bound") << 700 << 978;
    // 741 / 14 = 52 whole lines give 150 + 18 * (52 - 4) = 1014, still below 1020. One character
    // more makes 53 lines and 1032, which the bound cuts to 1020.
    QTest::newRow("last length the bound holds") << 741 << 1014;
    QTest::newRow("just beyond") << 742 << 1020;
    QTest::newRow("2700 characters") << 2700 << 1020;
    QTest::newRow("400,000 characters") << 400000 << 1020;
}

// Checks the bounded height first on a fixed 1920 x 1040 area, then a real notice on the screen at
// hand. That screen may be of another size, so the second part checks limits and not exact
// numbers.
void tst_MessageNotices::longTitleStaysInWorkArea()
{
    QFETCH(int, length);
    QFETCH(int, height);
    const QRect available(0, 0, 1920, 1040);
    // The bound leaves 10 px above and below: 1040 - 20 = 1020. A notice of that height rests with
    // its top at 1040 - 1020 - 10 = 10, inside the area.
    const int bound = KelvoMessageNotice::maxHeight(available.size());
    QCOMPARE(KelvoMessageNotice::heightForTitle(length, bound), height);
    const QString title(length, QChar(0x4e00));
    // The text is limited apart from the height, so a title of 400,000 characters is cut before a
    // label has to lay it out.
    QCOMPARE(KelvoMessageNotice::shownText(title).size(), qMin(length, KelvoMessageNotice::kMaxShownChars));
    const QRect rest = KelvoMessageNotice::slideEnd(available, QSize(250, height));
    QVERIFY(available.contains(rest));

    // The notice on this screen: inside its work area, "查看" on it.
    QSharedPointer<KelvoMessageItemData> record(new KelvoMessageItemData(nullptr));
    record->title = title;
    KelvoMessageNotifyHelper helper;
    auto* notice = new KelvoMessageNotifyRightBottomWidget(&helper);
    notice->showNotify(record);
    notice->show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto* slide = notice->findChild<QPropertyAnimation*>();
    QVERIFY(slide);
    QVERIFY(screen.contains(slide->endValue().toRect()));
    QVERIFY(notice->height() <= KelvoMessageNotice::maxHeight(screen.size()));
    QVERIFY(notice->findChild<QLabel*>("title")->text().size() <= title.size());
    delete notice;

    // Nor wider than its form for a title of one long word.
    auto* word = new KelvoMessageNotifyRightBottomWidget(&helper);
    // A word without spaces cannot wrap by itself and would widen a label, and with it the notice.
    // The width is read after the window is exposed, when the layout has been applied.
    record->title = QString(length, QLatin1Char('x'));
    word->showNotify(record);
    word->show();
    QVERIFY(QTest::qWaitForWindowExposed(word, kKelvoTestPatienceMs));
    QCOMPARE(word->width(), 250);
    delete word;
}

// Each title makes two rows: the message notice, whose height follows the title, and the forum's
// form, which stays at 162 and has to cut or wrap within it.
void tst_MessageNotices::titleFitsItsNotice_data()
{
    QTest::addColumn<bool>("message");
    QTest::addColumn<QString>("title");
    // The message build's height; -1: the tallest the work area holds.
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("cut");
    QString markup;
    // Each piece shows one character and has 59 in all. The height has to follow the 20 shown,
    // giving 150; counting all 1,180 would give 84 lines and 1590.
    for (int i = 0; i < 20; ++i)
        markup += QStringLiteral("<b><span style=\"color:#bd0d0d;font-weight:600\">新</span></b>");
    const QList<std::tuple<const char*, QString, int, bool>> titles{
        {"short", QStringLiteral("通知52"), 150, false},
        {"20 characters in 1,100 of markup", markup, 150, false},
        {"a word wider than the notice", QString(40, QLatin1Char('x')), 150, false},
        {"400,000 characters", QString(400000, QChar(0x4e00)), -1, true},
        {"400,000 letters of one word", QString(400000, QLatin1Char('W')), -1, true},
        {"400,000 characters of words", QStringLiteral("word ").repeated(80000), -1, true},
        {"400,000 characters of markup", QStringLiteral("<b>粗</b>").repeated(50000), -1, true},
        {"100 lines of markup", QStringLiteral("<p>一</p>").repeated(100), 330, true},
    };
    for (const auto& [name, title, height, cut] : titles) {
        QTest::newRow(qPrintable(QStringLiteral("message: ") + name)) << true << title << height << cut;
        // The height column of the table is for the message notice alone, so the forum rows put
        // 162 in its place. Whether the title is cut is expected to be the same in both.
        QTest::newRow(qPrintable(QStringLiteral("forum: ") + name)) << false << title << 162 << cut;
    }
}

// Builds either kind of notice and then checks both alike through the names of their children,
// "title" and "btn_view". It measures the label with its own font, so the checks hold for whatever
// font the system gives.
void tst_MessageNotices::titleFitsItsNotice()
{
    QFETCH(bool, message);
    QFETCH(QString, title);
    QFETCH(int, height);
    QFETCH(bool, cut);
    KelvoMessageNotifyHelper helper;
    std::unique_ptr<QWidget> notice;
    if (message) {
        QSharedPointer<KelvoMessageItemData> record(new KelvoMessageItemData(nullptr));
        record->title = title;
        auto* made = new KelvoMessageNotifyRightBottomWidget(&helper);
        // Handed to the owner before anything can fail, so the notice is deleted at the end of the
        // row whichever check ends it.
        notice.reset(made);
        made->showNotify(record);
    } else {
        // The forum's form keeps its height.
        notice = std::make_unique<QWidget>();
        KelvoMessageNotice::Form form;
        KelvoMessageNotice::setupUi(notice.get(), &form, false);
        KelvoMessageNotice::setTitle(&form, title, 162);
        notice->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(notice.get(), kKelvoTestPatienceMs));
    const int bound = KelvoMessageNotice::maxHeight(KelvoMessageNotice::workArea().size());
    // The bound comes from the real work area, since the tallest notice depends on the screen. A
    // height of -1 in the row stands for it.
    QCOMPARE(notice->height(), height < 0 ? bound : height);

    // What the label shows fits it: no word wider, no line under the title
    // bar or below "查看", and "…" where the title was cut.
    auto* label = notice->findChild<QLabel*>("title");
    // For a label that wraps, the minimum width is that of its widest unbreakable piece, so a word
    // that is too long shows up here. The next check does the same for the height the text needs
    // at this width.
    QVERIFY(label->minimumSizeHint().width() <= label->width());
    QVERIFY(label->heightForWidth(label->width()) <= label->height());
    QVERIFY(label->geometry().top() >= 40);
    QVERIFY(label->geometry().bottom() < notice->findChild<QPushButton*>("btn_view")->geometry().top());
    // Only plain text can be measured line by line. In rich text the string has its tags in it,
    // and its width would say nothing about what is seen.
    if (label->textFormat() == Qt::PlainText) {
        const QFontMetrics metrics(label->font());
        for (const QString& line : label->text().split(QLatin1Char('\n')))
            QVERIFY2(metrics.horizontalAdvance(line) <= label->width(), qPrintable(line));
    }
    // Compared both ways: a cut title has to end in the mark, and one that fits must not have it.
    QCOMPARE(label->text().endsWith(QChar(0x2026)), cut);
    QVERIFY(!label->text().isEmpty());
}

// A notice that is blocked goes 10 px above what blocks it, as often as needed. When the column
// has no room left, the search begins again at the bottom of the column to its left. Each row has
// one case of this on a fixed area.
void tst_MessageNotices::restingPlaceKeepsClear_data()
{
    QTest::addColumn<QList<QRect>>("avoid");
    QTest::addColumn<QRect>("rest");
    const QSize notice(250, 150);
    // On 1920 x 1040 the first place is (1660, 880).
    QTest::newRow("nothing to keep clear of") << QList<QRect>{} << QRect(QPoint(1660, 880), notice);
    // The place above is 880 - 10 - 150 = 720, and with a second notice there 720 - 160 = 560.
    QTest::newRow("a notice there: stacked above it")
        << QList<QRect>{QRect(QPoint(1660, 880), notice)} << QRect(QPoint(1660, 720), notice);
    QTest::newRow("two notices: above both")
        << QList<QRect>{QRect(QPoint(1660, 880), notice), QRect(QPoint(1660, 720), notice)}
        << QRect(QPoint(1660, 560), notice);
    // Measured from the top of the popup and not in steps of a whole notice: 1000 - 10 - 150 =
    // 840.
    QTest::newRow("a popup at the bottom right: above it")
        << QList<QRect>{QRect(1700, 1000, 200, 24)} << QRect(QPoint(1660, 840), notice);
    // The button at 900 moves the notice to 900 - 160 = 740, where it ends at 889. The button at
    // 600 ends at 623, well above, and causes no second move.
    QTest::newRow("title buttons up the right side: above the covered one")
        << QList<QRect>{QRect(1800, 600, 80, 24), QRect(1800, 900, 80, 24)} << QRect(QPoint(1660, 740), notice);
    // At 740 the notice would still cover the button at 800, so it goes on to 800 - 160 = 640. One
    // pass over the obstacles is not enough when they are listed from the top down.
    QTest::newRow("buttons close together: above both")
        << QList<QRect>{QRect(1800, 800, 80, 24), QRect(1800, 900, 80, 24)} << QRect(QPoint(1660, 640), notice);
    // There is no room above an obstacle that starts at the top of the area. The next column is
    // 250 + 10 further left, at 1400, and begins at the bottom again with y = 880.
    QTest::newRow("right column full: the next one to the left")
        << QList<QRect>{QRect(1700, 0, 100, 1040)} << QRect(QPoint(1400, 880), notice);
    QTest::newRow("something beside, not below: no move")
        << QList<QRect>{QRect(1000, 900, 100, 100)} << QRect(QPoint(1660, 880), notice);
    QTest::newRow("the whole area taken: no place")
        << QList<QRect>{QRect(0, 0, 1920, 1040)} << QRect();
}

// An empty rectangle in the row stands for no place at all. Where there is a place, it is also
// checked against the area and each obstacle, apart from the expected numbers.
void tst_MessageNotices::restingPlaceKeepsClear()
{
    QFETCH(QList<QRect>, avoid);
    QFETCH(QRect, rest);
    const QRect area(0, 0, 1920, 1040);
    const std::optional<QRect> got = KelvoMessageNotice::restingPlace(area, QSize(250, 150), avoid);
    QCOMPARE(got.value_or(QRect()), rest);
    if (!got)
        return;
    QVERIFY(area.contains(*got));
    for (const QRect& rect : avoid)
        QVERIFY(!got->intersects(rect));
}

// The same search on areas that do not begin at (0, 0), where a sum that forgets the area's offset
// gives another place.
void tst_MessageNotices::restingPlaceInWorkArea_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QList<QRect>>("avoid");
    QTest::addColumn<QRect>("rest");
    const QSize notice(250, 150);
    // 1600 x 900 with a 60 px panel at the top.
    const QRect paneled(0, 60, 1600, 840);
    QTest::newRow("below a top panel: bottom right") << paneled << QList<QRect>{} << QRect(QPoint(1340, 740), notice);
    QTest::newRow("below a top panel: a column ends under the panel")
        << paneled << QList<QRect>{QRect(1340, 200, 250, 690)} << QRect(QPoint(1080, 740), notice);
    // 230 - 160 = 70 is exactly 10 px under the panel that ends at 60, the highest place allowed.
    // In the row before, an obstacle at 200 would put it at 40, so the notice takes the next
    // column at 1340 - 260 = 1080.
    QTest::newRow("below a top panel: stacked up to the panel")
        << paneled << QList<QRect>{QRect(1340, 230, 250, 660)} << QRect(QPoint(1340, 70), notice);
    QTest::newRow("second screen right of the first")
        << QRect(1920, 0, 1280, 1024) << QList<QRect>{} << QRect(QPoint(2940, 864), notice);
    // Columns start at x = -260, -520, -780 and -1040. The first three touch the obstacle, which
    // begins at -700; the fourth ends at -791 and is free. A search that stopped at x = 0 would
    // find nothing.
    QTest::newRow("second screen left of the first: columns run to its left edge")
        << QRect(-1280, 0, 1280, 1024) << QList<QRect>{QRect(-700, 0, 700, 1024)} << QRect(QPoint(-1040, 864), notice);
    // Above the obstacle the notice would start at 100 - 160 = -60, over the panel, and the
    // obstacle takes the full width, so no other column helps.
    QTest::newRow("second screen with a panel: taken up to it, no place")
        << QRect(1920, 30, 1280, 994) << QList<QRect>{QRect(1920, 100, 1280, 924)} << QRect();
}

void tst_MessageNotices::restingPlaceInWorkArea()
{
    QFETCH(QRect, area);
    QFETCH(QList<QRect>, avoid);
    QFETCH(QRect, rest);
    const std::optional<QRect> got = KelvoMessageNotice::restingPlace(area, QSize(250, 150), avoid);
    QCOMPARE(got.value_or(QRect()), rest);
    if (got)
        QVERIFY(area.contains(*got));
}

namespace {

// What may stand at the bottom right of the work area while a notice rests
// there, shown over the corner once the notice rests.
struct Obstacle
{
    // Owns the whole obstacle. The two pointers below lead to this window or to a button inside
    // it, and stay good when the struct is moved, as the widgets themselves do not move in memory.
    std::unique_ptr<QWidget> window;
    // What shows and hides: the window, or a button added to it.
    QWidget* shown = nullptr;
    // What the notice keeps clear of.
    QWidget* covering = nullptr;
};

// Builds the obstacle around the given corner without showing it, so that the notice can settle
// first. The exception is the button added later: there the window is shown at once and only the
// button waits.
Obstacle makeObstacle(const QString& kind, const QRect& corner)
{
    Obstacle o;
    const QRect area = KelvoMessageNotice::workArea();
    if (kind.startsWith("title-bar button")) {
        // The main window with its title bars, a button of one at the corner.
        o.window.reset(new QWidget);
        o.window->setGeometry(area);
        auto* bar = new QWidget(o.window.get());
        // Children are placed relative to their window, so the area's origin is taken off. The bar
        // starts 20 px left of the corner and the button 20 px into the bar, which puts the button
        // at the corner's left edge, 20 px below its top.
        bar->setGeometry(corner.left() - area.left() - 20, 0, corner.width() + 20, area.height());
        // Called before the button exists. The buttons of a bar therefore have to be looked for
        // when the notice is placed, not when the bars are registered.
        KelvoMessageNotice::setHomeWindow(o.window.get(), {bar});
        auto* button = new QPushButton(QStringLiteral("交易面板"), bar);
        button->setGeometry(20, corner.top() - area.top() + 20, 100, 46);
        o.covering = button;
        o.shown = o.window.get();
        if (kind == "title-bar button added later") {
            button->hide();
            o.window->show();
            o.shown = button;
        }
        return o;
    }
    if (kind == "popup") {
        o.window.reset(new QWidget(nullptr, Qt::Popup));
        // Four equal numbers move the rectangle without changing its size, here 40 px right and
        // down, so it still covers most of the corner.
        o.window->setGeometry(corner.adjusted(40, 40, 40, 40));
    } else if (kind == "modal dialog over it" || kind == "modal dialog elsewhere") {
        o.window.reset(new QDialog);
        o.window->setWindowModality(Qt::ApplicationModal);
        o.window->setGeometry(kind == "modal dialog over it" ? corner.adjusted(-30, -30, -30, -30)
                                                            : QRect(area.topLeft() + QPoint(20, 20), QSize(200, 100)));
    } else {
        // A window of the program over the corner: a chart, a table with
        // buttons in its rows, what the user types into.
        o.window.reset(new QWidget);
        // Grows the corner's rectangle by 200 px up and to the left, so the two share the bottom
        // right edge. The window is 450 x 350, and the edit line and the table stand in the part
        // that the notice covers.
        o.window->setGeometry(corner.adjusted(-200, -200, 0, 0));
        auto* edit = new QLineEdit(o.window.get());
        edit->setGeometry(o.window->width() - 150, o.window->height() - 60, 140, 24);
        auto* table = new QTableWidget(2, 1, o.window.get());
        table->setGeometry(o.window->width() - 200, o.window->height() - 160, 190, 90);
        table->setCellWidget(0, 0, new QPushButton(QStringLiteral("平仓")));
    }
    o.shown = o.window.get();
    o.covering = o.window.get();
    return o;
}

} // namespace

// Ordinary windows do not move a notice, even with input under it. Popups, modal dialogs over it
// and title-bar buttons do, and the notice has to return once they are gone.
void tst_MessageNotices::noticeRestsInItsCornerAndMovesOnlyForObstacles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("moves");
    // How the obstacle goes: hidden, or its window minimised (still visible
    // to Qt, but no longer on the screen).
    QTest::addColumn<bool>("minimised");
    QTest::newRow("a window with input and table buttons: rests over it") << "input window" << false << false;
    QTest::newRow("a modal dialog elsewhere: stays") << "modal dialog elsewhere" << false << false;
    QTest::newRow("a popup over it: off it, back when it goes") << "popup" << true << false;
    QTest::newRow("a modal dialog over it: off it, back when it goes") << "modal dialog over it" << true << false;
    QTest::newRow("a modal dialog over it: back when it is minimised") << "modal dialog over it" << true << true;
    QTest::newRow("a title-bar button: off it, back when it goes") << "title-bar button" << true << false;
    QTest::newRow("a title-bar button: back when the main window is minimised")
        << "title-bar button" << true << true;
    QTest::newRow("交易面板 added to the title bar: off it, back when it goes")
        << "title-bar button added later" << true << false;
}

// Lets the notice settle in its corner, brings up the obstacle, and checks that the notice stays
// or moves, then that it comes back. restOf() gives the place it is meant to rest in, geometry()
// where it stands now; after the slide the two have to agree.
void tst_MessageNotices::noticeRestsInItsCornerAndMovesOnlyForObstacles()
{
    QFETCH(QString, kind);
    QFETCH(bool, moves);
    QFETCH(bool, minimised);
    QSharedPointer<KelvoMessageItemData> record(new KelvoMessageItemData(nullptr));
    record->title = "t";
    KelvoMessageNotifyHelper helper;
    QPointer<KelvoMessageNotifyRightBottomWidget> notice = new KelvoMessageNotifyRightBottomWidget(&helper);
    // Gone with the row, whichever way it ends: a notice left open would
    // hold the corner.
    const std::unique_ptr<QObject, void (*)(QObject*)> owned(notice, [](QObject* o) { delete o; });
    // The title is one character long, so the notice is 250 x 150, and its corner can be worked
    // out before it is shown.
    const QRect corner = KelvoMessageNotice::slideEnd(KelvoMessageNotice::workArea(), QSize(250, 150));
    Obstacle obstacle = makeObstacle(kind, corner);
    notice->showNotify(record);
    notice->show();
    QCOMPARE(KelvoMessageNotice::restOf(notice), corner);
    // restOf() is right at once, but the notice slides there for a second, so its geometry has to
    // be waited for.
    QTRY_COMPARE_WITH_TIMEOUT(notice->geometry(), corner, kKelvoTestPatienceMs);

    obstacle.shown->show();
    const QRect over(obstacle.covering->mapToGlobal(QPoint(0, 0)), obstacle.covering->size());
    // Guards the setup: if the obstacle did not touch the corner, a notice that stays put would
    // prove nothing. The dialog elsewhere is the one kind meant to miss it.
    QVERIFY(kind == "modal dialog elsewhere" || over.intersects(corner));
    if (!moves) {
        // Nothing to wait for: it stays where it rests.
        QTest::qWait(200);
        QCOMPARE(KelvoMessageNotice::restOf(notice), corner);
        QCOMPARE(notice->geometry(), corner);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(KelvoMessageNotice::restOf(notice) != corner, kKelvoTestPatienceMs);
    // Checked without waiting: a notice that gives way jumps to its new place, and does not slide
    // out from under the obstacle over time.
    QVERIFY(!notice->geometry().intersects(over));
    QCOMPARE(notice->geometry(), KelvoMessageNotice::restOf(notice));
    QVERIFY(KelvoMessageNotice::workArea().contains(notice->geometry()));

    // The obstacle goes: back to the corner at once.
    if (minimised)
        obstacle.window->showMinimized();
    else
        obstacle.shown->hide();
    QTRY_COMPARE_WITH_TIMEOUT(KelvoMessageNotice::restOf(notice), corner, kKelvoTestPatienceMs);
    QCOMPARE(notice->geometry(), corner);
    QVERIFY(notice->isVisible());
    if (minimised) {
        // Back on the screen: off it again.
        obstacle.window->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(KelvoMessageNotice::restOf(notice) != corner, kKelvoTestPatienceMs);
        QVERIFY(!notice->geometry().intersects(over));
    }
}

// A very long title makes the notice as tall as it can be, so it would reach the title bar if only
// the work area limited it. With buttons all along the bar, moving to another column would not
// help; the height has to give way.
void tst_MessageNotices::tallNoticeRestsBelowTheTitleBars()
{
    // The main window over the work area, its title bar's buttons all along
    // the top.
    const QRect area = KelvoMessageNotice::workArea();
    QWidget window;
    window.setGeometry(area);
    auto* bar = new QWidget(&window);
    bar->setGeometry(0, 0, area.width(), 72);
    QList<QPushButton*> buttons;
    // The buttons are 78 wide and stand 80 apart, so gaps of 2 px remain. Their bottom is at 26 +
    // 46 = 72, the height of the bar.
    for (int x = 0; x < area.width(); x += 80) {
        buttons.append(new QPushButton(QStringLiteral("交易面板"), bar));
        buttons.last()->setGeometry(x, 26, 78, 46);
    }
    KelvoMessageNotice::setHomeWindow(&window, {bar});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));

    QSharedPointer<KelvoMessageItemData> record(new KelvoMessageItemData(nullptr));
    record->title = QString(400000, QChar(0x4e00));
    KelvoMessageNotifyHelper helper;
    QPointer<KelvoMessageNotifyRightBottomWidget> notice = new KelvoMessageNotifyRightBottomWidget(&helper);
    // Deletes through a plain pointer, so nothing in the test may close the notice: it deletes
    // itself on close and would then be deleted twice.
    const std::unique_ptr<QObject, void (*)(QObject*)> owned(notice, [](QObject* o) { delete o; });
    notice->showNotify(record);
    notice->show();
    // As tall as the area below the bars holds, and shown there at once.
    QVERIFY(notice->height() <= KelvoMessageNotice::maxHeight(QSize(area.width(), area.height() - 72)));
    // Rules out a notice that clears the bar just by being small.
    QVERIFY(notice->height() > area.height() / 2);
    const QRect rest = KelvoMessageNotice::restOf(notice);
    // Still the ordinary corner. On a work area of 1920 x 1040 the limit is 1040 - 72 - 20 = 948,
    // and a notice that tall starts at 1040 - 948 - 10 = 82, below the bar's 72.
    QCOMPARE(rest, KelvoMessageNotice::slideEnd(area, notice->size()));
    QVERIFY(rest.top() >= bar->mapToGlobal(QPoint(0, bar->height())).y());
    QVERIFY(notice->isVisible());
    for (QPushButton* button : buttons)
        QVERIFY(!rest.intersects(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));
}

void tst_MessageNotices::noticesStackOverInput()
{
    // A window with an edit line at the bottom right of the work area, as
    // the quick chooser stands: the notices rest over it, one above the
    // other.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setGeometry(area.right() - 300, area.bottom() - 100, 300, 100);
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(20, 60, 270, 24);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kKelvoTestPatienceMs));

    QSharedPointer<KelvoMessageItemData> record(new KelvoMessageItemData(nullptr));
    record->title = "t";
    KelvoMessageNotifyHelper helper;
    QList<QRect> rests;
    QList<QWidget*> notices;
    for (int i = 0; i < 2; ++i) {
        auto* notice = new KelvoMessageNotifyRightBottomWidget(&helper);
        notice->showNotify(record);
        notice->show();
        notices.append(notice);
        auto* slide = notice->findChild<QPropertyAnimation*>();
        QVERIFY(slide);
        // The second notice is placed while the first is still sliding, so it has to keep clear of
        // where the first will rest and not of where it stands.
        rests.append(slide->endValue().toRect());
    }
    QCOMPARE(rests[0], KelvoMessageNotice::slideEnd(area, QSize(250, 150)));
    QVERIFY(!rests[0].intersects(rests[1]));
    for (const QRect& rest : rests)
        QVERIFY(rest.top() >= 0);
    // Named after the program in the window list.
    QCOMPARE(notices[0]->windowTitle(), QCoreApplication::applicationName());
    qDeleteAll(notices);
}

// Goes from the notice to the viewer with a click and then through the messages held. Older
// messages lie behind "btn_prev", so the viewer opened on the newest one, 4, has nothing next.
void tst_MessageNotices::viewOpensViewerAndClosesNotice()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.addMessages(1, 4);
    KelvoMessageForm* page = site.page();
    KelvoMessageNotifyHelper* helper = page->notifyHelper();
    QVERIFY(site.getter()->requestList(true));
    QVERIFY(site.waitForList(site.getter()));
    QPointer<KelvoMessageNotifyRightBottomWidget> notice = helper->notices().first();
    QCOMPARE(notice->item()->id, 4);

    QTest::mouseClick(notice->findChild<QPushButton*>("btn_view"), Qt::LeftButton);
    // The notice deletes itself on close through the event loop, so it may still exist when the
    // click returns.
    QTRY_VERIFY_WITH_TIMEOUT(!notice, kKelvoTestPatienceMs);
    QVERIFY(helper->notices().isEmpty());
    KelvoMessageNotifyWidget* viewer = helper->viewer();
    QVERIFY(viewer && viewer->isVisible());
    QCOMPARE(viewer->currentItem()->id, 4);
    // The body is fetched by a transfer of its own and comes after the viewer is shown, so it
    // alone is waited for. Title and time come from the record and are there at once.
    QTRY_COMPARE_WITH_TIMEOUT(viewer->findChild<QLabel*>("content")->text(), QString("body 4"), kKelvoTestPatienceMs);
    QCOMPARE(viewer->findChild<QLabel*>("title")->text(), QString("通知4"));
    QCOMPARE(viewer->findChild<QLabel*>("time")->text(), site.getter()->item(4)->dt.toString("yyyy-MM-dd hh:mm"));
    auto* prev = viewer->findChild<QPushButton*>("btn_prev");
    auto* next = viewer->findChild<QPushButton*>("btn_next");
    QVERIFY(prev->isEnabled() && !next->isEnabled());

    // Three clicks lead from 4 to 1. The list request made at the start has to remain the only
    // one, as the check on "query.php" below shows.
    for (int id = 3; id >= 1; --id)
        QTest::mouseClick(prev, Qt::LeftButton);
    QCOMPARE(viewer->currentItem()->id, 1);
    // The lowest held: the viewer asks the server for nothing older.
    QVERIFY(!prev->isEnabled());
    QCOMPARE(site.http.requests().filter("query.php").size(), 1);

    viewer->close();
    QVERIFY(viewer->isHidden());
    // Closing only hides the viewer. The helper keeps the same object, and with it the last item
    // shown.
    QCOMPARE(helper->viewer(), viewer);
}

void tst_MessageNotices::viewerRefreshLeavesFailedBodyAlone()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    KelvoTest_MessageChannel::Message message = MessageTestSite::message(1, "body");
    // Long enough for a checksum but not the one of this body, so the body arrives and then fails
    // the check.
    message.md5 = QString(32, 'f');
    site.channel.put(message);
    KelvoMessageForm* page = site.page();
    // Made before anything is asked: at rest again, every transfer since has
    // ended, its request on record and its end taken.
    const KelvoTest_ProcessCounts rest;
    QVERIFY(site.getter()->requestList(false));
    QVERIFY(site.waitForList(site.getter()));

    page->notifyHelper()->showViewer(site.getter()->item(1));
    KelvoMessageNotifyWidget* viewer = page->notifyHelper()->viewer();
    QTRY_COMPARE_WITH_TIMEOUT(viewer->findChild<QLabel*>("content")->text(), QString("文件验证错误"),
                              kKelvoTestPatienceMs);
    QCOMPARE(site.bodyRequests(), 1);
    // An empty record asks for a refresh without choosing a message. It must not fetch the failed
    // body again, or each refresh would repeat the request.
    viewer->showItem(QSharedPointer<KelvoMessageItemData>());
    // A repeated request would start later and could be missed by counting at once. When the
    // transfers are at rest, the count is final.
    QVERIFY2(rest.waitForRest(), qPrintable(rest.describe()));
    QCOMPARE(site.bodyRequests(), 1);
    // Opened again with its record, it is fetched anew.
    viewer->showItem(site.getter()->item(1));
    QTRY_COMPARE_WITH_TIMEOUT(site.bodyRequests(), 2, kKelvoTestPatienceMs);
}

// Points are in the viewer's own coordinates, for a size of 800 x 560. (400, 558) is one pixel
// above the last row, on the bottom border; when maximized, even the corner at (2, 2) counts as
// inside, as there is nothing to resize.
void tst_MessageNotices::viewerResizeZones_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<int>("zone");
    QTest::newRow("top-left corner") << QPoint(2, 2) << false << int(KelvoAnalystUi_FrameZones::TopLeft);
    QTest::newRow("bottom border") << QPoint(400, 558) << false << int(KelvoAnalystUi_FrameZones::Bottom);
    QTest::newRow("inside") << QPoint(400, 300) << false << int(KelvoAnalystUi_FrameZones::Client);
    QTest::newRow("title bar is no caption") << QPoint(400, 10) << false << int(KelvoAnalystUi_FrameZones::Client);
    QTest::newRow("maximized") << QPoint(2, 2) << true << int(KelvoAnalystUi_FrameZones::Client);
}

void tst_MessageNotices::viewerResizeZones()
{
    QFETCH(QPoint, point);
    QFETCH(bool, maximized);
    QFETCH(int, zone);
    KelvoMessageNotifyHelper helper;
    KelvoMessageNotifyWidget viewer(&helper);
    // The row for the bottom border depends on this size.
    QCOMPARE(viewer.size(), QSize(800, 560));
    if (maximized) {
        viewer.showMaximized();
        const QRect available = viewer.screen()->availableGeometry();
        QTRY_COMPARE_WITH_TIMEOUT(viewer.geometry(), available, kKelvoTestPatienceMs);
    }
    QCOMPARE(int(viewer.frameLayer()->zoneAt(point)), zone);
}

// The first two bodies are 15,000 characters in one paragraph, plain and as html. The third, twice
// as long, goes beyond what is shown in full, and the last has its height from 300 short lines and
// not from wrapping.
void tst_MessageNotices::viewerScrollsLongBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("one long plain paragraph") << QByteArray("word ").repeated(3000);
    QTest::newRow("one long html paragraph")
        << QByteArray("<html><body><p>") + QByteArray("word ").repeated(3000) + QByteArray("</p></body></html>");
    QTest::newRow("one paragraph cut with the mark") << QByteArray("word ").repeated(6000);
    QTest::newRow("lines") << QByteArray("line\n").repeated(300);
}

void tst_MessageNotices::viewerScrollsLongBody()
{
    // The body's last line is reached with the scroll bar, the wheel and
    // PageDown.
    QFETCH(QByteArray, body);
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.channel.put(MessageTestSite::message(1, body));
    KelvoMessageForm* page = site.page();
    QVERIFY(site.getter()->requestList(false));
    QVERIFY(site.waitForList(site.getter()));
    page->notifyHelper()->showViewer(site.getter()->item(1));
    KelvoMessageNotifyWidget* viewer = page->notifyHelper()->viewer();
    QVERIFY(QTest::qWaitForWindowExposed(viewer, kKelvoTestPatienceMs));
    auto* content = viewer->findChild<QLabel*>("content");
    QTRY_VERIFY_WITH_TIMEOUT(content->text().contains("word") || content->text().contains("line"),
                             kKelvoTestPatienceMs);
    auto* area = viewer->findChild<QScrollArea*>("scrollArea");
    QScrollBar* bar = area->verticalScrollBar();
    // The whole body has its height, and the bar its range.
    QTRY_VERIFY_WITH_TIMEOUT(content->height() >= content->heightForWidth(content->width()), kKelvoTestPatienceMs);
    // The range of the bar follows the label's height and can come a turn of the event loop later.
    // Before that, setting the bar to its maximum would leave it at 0.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, kKelvoTestPatienceMs);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->value(), 0);

    // Key events go where the keyboard focus is, as they would for a user. The scroll area stands
    // in when nothing in the viewer has it.
    QWidget* keys = viewer->focusWidget() ? viewer->focusWidget() : area;
    QTest::keyClick(keys, Qt::Key_PageDown);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, kKelvoTestPatienceMs);
    const int afterPage = bar->value();
    const QPoint middle = area->viewport()->rect().center();
    // An angle of -120 is one notch of a common mouse wheel, turned down. The event has to go to
    // the viewport, the widget under the pointer, and in its coordinates.
    QWheelEvent wheel(middle, area->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &wheel);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > afterPage, kKelvoTestPatienceMs);
    bar->setValue(bar->maximum());
    // At the end the last line stands in the view.
    const QRect shown(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    // Both rectangles are taken in screen coordinates, since the label's own position changes as
    // the area scrolls.
    const QRect text(content->mapToGlobal(QPoint(0, 0)), content->size());
    QVERIFY2(shown.bottom() >= text.bottom(), qPrintable(QStringLiteral("%1 < %2").arg(shown.bottom()).arg(text.bottom())));
}

// The class is declared in a source file, so its moc output has to be included after it, or its
// meta-object would be missing when linking.
QTEST_MAIN(tst_MessageNotices)
#include "tst_MessageNotices.moc"
