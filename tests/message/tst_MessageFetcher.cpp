/*
 * Drives a channel's getter against a loopback server and checks what it requests, what it keeps
 * and which signals it sends. The usual path is a data folder, a site with messages, a page, then
 * a list request and a wait, after which the held items and the recorded requests are compared.
 * Answers that must come late are held by holdNext() and let go by release(), which puts racing
 * replies in a fixed order. Where nothing may happen, process counts taken before the first
 * request tell when the transfers are over.
 */
#include "ItemGetter.h"
#include "KelvoMessageForm.h"
#include "KelvoMessageWidget.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_DownloadDeadline.h"
#include "KelvoTest_ProcessCounts.h"
#include "KelvoTest_WaitFor.h"
#include "MessageTestSite.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>
#include <memory>

class tst_MessageFetcher : public QObject
{
    Q_OBJECT

private slots:
    void pageRequests();
    void secondListRefusedFrontAllowed();
    void shortPageEndsListNotFronts();
    void frontMergesNewAndHeld();
    void unreadableReplyReportsFailureOnly();
    void racingFirstListDoesNotEndList();
    void cachedBodyIsUsedWithoutDownload();
    void bodyDigestDecidesState_data();
    void bodyDigestDecidesState();
    void pushedChangeOfUnknownIdChangesNothing();
    void pushedChangeAbandonsOlderDownload();
    void withdrawnMessageDropsItsDownload();
    void withoutDataFolderNothingIsWritten();
    void trickledListsEndAndRefreshesWait();
};

void tst_MessageFetcher::pageRequests()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.addMessages(40, 55);
    // The gap at 50 makes the ten newest 55..51 and 49..45. The next list therefore asks below 45,
    // the oldest id held, and not below 46, which counting back ten from 55 would give.
    site.channel.remove(50);
    site.page();
    ItemGetter* getter = site.getter();

    QVERIFY(getter->requestList(true));
    QVERIFY(site.waitForList(getter));
    // Items 55..41 are held now; a front request still asks for the newest.
    QVERIFY(getter->requestList(false));
    QVERIFY(site.waitForList(getter));
    QVERIFY(getter->requestList(true));
    QVERIFY(site.waitForList(getter));

    const QStringList expected{"/message/query.php?count=10", "/message/query.php?count=10&lt=45",
                               "/message/query.php?count=10"};
    QCOMPARE(site.http.requests(), expected);

    // An empty channel's first list has no "&lt=" either.
    MessageTestSite empty;
    empty.page();
    QVERIFY(empty.getter()->requestList(false));
    QVERIFY(empty.waitForList(empty.getter()));
    QCOMPARE(empty.http.requests(), QStringList{"/message/query.php?count=10"});
}

void tst_MessageFetcher::secondListRefusedFrontAllowed()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.addMessages(1, 20);
    // With no items held, a list and a front list ask for this same target. The hold is used up by
    // the first of them, so the front list's answer overtakes the list's.
    site.holdNext("/message/query.php?count=10");
    site.page();
    ItemGetter* getter = site.getter();

    // While the list runs, its answer held, a second list is refused and a
    // front list is not; one of each at a time.
    QSignalSpy done(getter, &ItemGetter::signal_GetListDone);
    QVERIFY(getter->requestList(false));
    // The front request must not start before the list's answer is held, or it could reach the
    // server first and take the hold itself.
    QVERIFY(kelvoTestWaitFor([&] { return site.http.heldConnections().size() == 1; }));
    QVERIFY(!getter->requestList(false));
    QVERIFY(getter->requestList(true));
    QVERIFY(!getter->requestList(true));
    QVERIFY(done.wait(kKelvoTestPatienceMs));
    // The front list has ended but the list has not: each kind is tracked by itself, so a finished
    // front does not free the list.
    QVERIFY(!getter->requestList(false));
    site.http.release();
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, kKelvoTestPatienceMs);
    QCOMPARE(site.http.requests().size(), 2);
    // Both replies brought ids 20..11. Items are kept by id, so that makes ten and not twenty.
    QCOMPARE(getter->items().size(), 10);
    // Both idle again.
    QVERIFY(getter->requestList(true));
    QVERIFY(getter->requestList(false));
}

void tst_MessageFetcher::shortPageEndsListNotFronts()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    // One fewer than the ten a request asks for, which is what marks the end of the list.
    site.addMessages(1, 9);
    site.page();
    ItemGetter* getter = site.getter();

    QVERIFY(getter->requestList(false));
    QVERIFY(site.waitForList(getter));
    QVERIFY(getter->endOfList());
    QVERIFY(!getter->requestList(false));
    QVERIFY(getter->requestList(true));
    QVERIFY(site.waitForList(getter));
    // The front reply was just as short; it neither causes nor undoes the end.
    QVERIFY(getter->endOfList());
}

void tst_MessageFetcher::frontMergesNewAndHeld()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.addMessages(40, 49);
    site.page();
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(false));
    QVERIFY(site.waitForList(getter));
    // Kept to check below that the merge changes this very record and does not put a new one in
    // its place.
    const QSharedPointer<KelvoMessageItemData> held = getter->item(49);
    QVERIFY(held);
    // Set by hand, without a download, to see whether a front list that changes the record leaves
    // its state alone.
    held->state = KelvoMessageItemData::Checked;

    KelvoTest_MessageChannel::Message changed = MessageTestSite::message(49, "new body");
    changed.title = "changed";
    changed.shortmsg = "changed short";
    changed.dt = QDateTime(QDate(2015, 1, 2), QTime(3, 4, 5));
    // A fixed reply for the front request: two ids not held yet and the held 49 with every field
    // changed. The digest and address come from the channel's own way of writing a message.
    site.http.setResponse("/message/query.php?count=10",
                          KelvoTest_HttpResponder::ok(site.channel.listReply(
                              {MessageTestSite::message(50, "b50"), MessageTestSite::message(51, "b51"), changed})));

    QSignalSpy fronts(getter, &ItemGetter::signal_frontItemGetted);
    QSignalSpy lists(getter, &ItemGetter::signal_newItemGetted);
    QVERIFY(getter->requestList(true));
    QVERIFY(site.waitForList(getter));
    QCOMPARE(fronts.size(), 1);
    // The signal carries the added ids only. 49 was refreshed in place, so it is not announced as
    // new.
    QCOMPARE(fronts.first().first().value<QList<int>>(), (QList<int>{50, 51}));
    QCOMPARE(lists.size(), 0);

    // Same object, so whoever shares the pointer sees the new fields.
    QCOMPARE(getter->item(49), held);
    QCOMPARE(held->title, QString("changed"));
    QCOMPARE(held->shortmsg, QString("changed short"));
    QCOMPARE(held->dt, changed.dt);
    QCOMPARE(held->url, site.channel.bodyUrl(49));
    QCOMPARE(held->md5, KelvoTest_MessageChannel::md5Of("new body"));
    // Still Checked although md5 now belongs to another body: merging a list does not touch the
    // state.
    QCOMPARE(int(held->state), int(KelvoMessageItemData::Checked));
}

void tst_MessageFetcher::unreadableReplyReportsFailureOnly()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.page();
    ItemGetter* getter = site.getter();
    // The text breaks off after a readable id. Nothing of it may be kept, not even item 3.
    site.http.setResponse("/message/query.php?count=10", KelvoTest_HttpResponder::ok("<list><item><id>3</id>"));

    QSignalSpy done(getter, &ItemGetter::signal_GetListDone);
    QSignalSpy fronts(getter, &ItemGetter::signal_frontItemGetted);
    QSignalSpy lists(getter, &ItemGetter::signal_newItemGetted);
    QVERIFY(getter->requestList(false));
    QVERIFY(done.wait(kKelvoTestPatienceMs));
    QCOMPARE(done.first().first().toBool(), false);
    QCOMPARE(fronts.size() + lists.size(), 0);
    QVERIFY(getter->items().isEmpty());
    // A failed reply brings no items, but that must not pass for a short page, or the list could
    // never be asked for again.
    QVERIFY(!getter->endOfList());
    // Idle again: the request can be repeated.
    QVERIFY(getter->requestList(false));
}

void tst_MessageFetcher::racingFirstListDoesNotEndList()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.addMessages(1, 30);
    site.holdNext("/message/query.php?count=10");
    site.page();
    ItemGetter* getter = site.getter();

    // Both ask for the newest page; the list's answer, held until the front
    // list's is read, finds its ten items held through the front list.
    QSignalSpy done(getter, &ItemGetter::signal_GetListDone);
    QVERIFY(getter->requestList(false));
    // Makes sure the list's request is the one that took the hold, so that the front list is read
    // first.
    QVERIFY(kelvoTestWaitFor([&] { return site.http.heldConnections().size() == 1; }));
    QVERIFY(getter->requestList(true));
    QVERIFY(done.wait(kKelvoTestPatienceMs));
    site.http.release();
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, kKelvoTestPatienceMs);
    QCOMPARE(getter->items().size(), 10);
    // The list's reply was a full page of ten with nothing new in it. Taking the lack of new items
    // for the end would stop the list here, with ids 20..1 still to come.
    QVERIFY(!getter->endOfList());
    QVERIFY(getter->requestList(false));
    QVERIFY(site.waitForList(getter));
    // 30..21 are held, so the next page starts below 21 and brings 20..11, twenty items in all.
    QCOMPARE(site.http.requests().last(), QString("/message/query.php?count=10&lt=21"));
    QCOMPARE(getter->items().size(), 20);
}

void tst_MessageFetcher::cachedBodyIsUsedWithoutDownload()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.addMessages(7, 7);
    site.page();
    // Made before anything is asked: at rest again, every transfer since has
    // ended, its request on record and its end taken.
    const KelvoTest_ProcessCounts rest;
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(false));
    QVERIFY(site.waitForList(getter));
    const QSharedPointer<KelvoMessageItemData> record = getter->item(7);
    QCOMPARE(record->localFile, home.dirBase() + "message/消息7");
    QFile file(record->localFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The same bytes addMessages() gave message 7, put where the getter looks for the body, so the
    // digest from the list fits the file.
    file.write("body 7");
    file.close();

    // Checked comes back from the call itself, with no Downloading in between.
    QCOMPARE(getter->fetchItem(7), int(KelvoMessageItemData::Checked));
    // Checked: asked again, nothing is read or fetched.
    QVERIFY(QFile::remove(record->localFile));
    QCOMPARE(getter->fetchItem(7), int(KelvoMessageItemData::Checked));
    // A request sent by mistake could still be on its way, so the zero below means something only
    // after everything has come to rest.
    QVERIFY2(rest.waitForRest(), qPrintable(rest.describe()));
    QCOMPARE(site.bodyRequests(), 0);
    // An id not held creates nothing.
    QVERIFY(!getter->item(99));
    QCOMPARE(getter->items().size(), 1);
}

void tst_MessageFetcher::bodyDigestDecidesState_data()
{
    QTest::addColumn<QString>("md5");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("downloads");

    const QString good = KelvoTest_MessageChannel::md5Of("body 3");
    QTest::newRow("lower-case digest checks") << good << QString() << int(KelvoMessageItemData::Checked) << 1;
    // The digest is compared case by case as text: the same value in capitals counts as a failure.
    QTest::newRow("upper-case digest never matches")
        << good.toUpper() << QString() << int(KelvoMessageItemData::Md5Failed) << 1;
    QTest::newRow("other digest fails") << QString(32, '0') << QString() << int(KelvoMessageItemData::Md5Failed)
                                        << 1;
    // The digest is right, so only the address can cause the failure, and it is refused without a
    // request.
    QTest::newRow("file address is not fetched")
        << good << QString("file:///etc/passwd") << int(KelvoMessageItemData::Md5Failed) << 0;
}

void tst_MessageFetcher::bodyDigestDecidesState()
{
    QFETCH(QString, md5);
    QFETCH(QString, url);
    QFETCH(int, state);
    QFETCH(int, downloads);

    KelvoTest_DataHome home;
    MessageTestSite site;
    KelvoTest_MessageChannel::Message message = MessageTestSite::message(3, "body 3");
    message.md5 = md5;
    site.channel.put(message);
    site.page();
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(false));
    QVERIFY(site.waitForList(getter));
    // Changed on the held record after the list has arrived, because the channel fills in its own
    // address when it writes the reply.
    if (!url.isEmpty())
        getter->item(3)->url = url;

    QSignalSpy files(getter, &ItemGetter::signal_GetFileDone);
    const int started = getter->fetchItem(3);
    // Without a download no signal is waited for: fetchItem() has settled the state before it
    // returns.
    if (downloads) {
        QCOMPARE(started, int(KelvoMessageItemData::Downloading));
        // Asking again during the download reports the same state and starts no second one; the
        // request count at the end stays 1.
        QCOMPARE(getter->fetchItem(3), int(KelvoMessageItemData::Downloading));
        QVERIFY(files.wait(kKelvoTestPatienceMs));
        QCOMPARE(files.first().at(0).toInt(), 3);
        QCOMPARE(files.first().at(1).toBool(), state == KelvoMessageItemData::Checked);
    }
    QCOMPARE(int(getter->item(3)->state), state);
    QCOMPARE(site.bodyRequests(), downloads);
}

void tst_MessageFetcher::pushedChangeOfUnknownIdChangesNothing()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.addMessages(1, 2);
    site.page();
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(false));
    QVERIFY(site.waitForList(getter));

    // Id 5 is not held and the second change has no id at all. Neither may add a record or spill
    // over into the two that are held.
    getter->updateItem({{"id", 5}, {"title", "x"}, {"md5", "y"}, {"shortmsg", "z"}});
    getter->updateItem({{"title", "no id"}});
    QCOMPARE(getter->items().keys(), (QList<int>{1, 2}));
    QCOMPARE(getter->item(1)->title, QString("通知1"));
    QCOMPARE(getter->item(2)->title, QString("通知2"));
}

void tst_MessageFetcher::pushedChangeAbandonsOlderDownload()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.addMessages(5, 5);
    KelvoMessageForm* page = site.page();
    // Made before anything is asked: at rest again, every transfer since has
    // ended, its request on record and its end taken.
    const KelvoTest_ProcessCounts rest;
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(false));
    QVERIFY(site.waitForList(getter));

    // The old body is held; the message changes while it downloads.
    site.holdNext("/message/body/5.htm");
    // Puts message 5 on show, so that the end of the test can see the page's text follow the
    // change.
    page->updateContent(getter->item(5));
    QCOMPARE(getter->fetchItem(5), int(KelvoMessageItemData::Downloading));
    // The old answer is written by now. Changing the channel afterwards affects later requests
    // only, so the held reply still carries the old body.
    QVERIFY(kelvoTestWaitFor([&] { return site.http.heldConnections().size() == 1; }));
    site.channel.put(MessageTestSite::message(5, "changed body"));
    QSignalSpy files(getter, &ItemGetter::signal_GetFileDone);
    // No fetchItem() follows: the change alone leads to a new download. Its address is the same,
    // but the hold is used up, so this answer is not delayed.
    getter->updateItem({{"id", 5},
                        {"title", "changed"},
                        {"shortmsg", "s"},
                        {"md5", KelvoTest_MessageChannel::md5Of("changed body")},
                        {"url", site.channel.url()}});

    QVERIFY(files.wait(kKelvoTestPatienceMs));
    // The old body goes now, late: once every transfer has ended and its end
    // has been taken, it has changed nothing.
    site.http.release();
    QVERIFY2(rest.waitForRest(), qPrintable(rest.describe()));
    // One signal for two downloads: the abandoned one reports neither success nor failure.
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.first().at(1).toBool(), true);
    QCOMPARE(int(getter->item(5)->state), int(KelvoMessageItemData::Checked));
    QTextEdit* content = page->findChild<QTextEdit*>("fcontent");
    QCOMPARE(content->toPlainText(), QString("changed body"));
}

void tst_MessageFetcher::withdrawnMessageDropsItsDownload()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.addMessages(5, 6);
    site.page();
    // Made before anything is asked: at rest again, every transfer since has
    // ended, its request on record and its end taken.
    const KelvoTest_ProcessCounts rest;
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(false));
    QVERIFY(site.waitForList(getter));
    // Keeps the record alive after removeItem(), so that its file name and state can still be
    // read.
    const QSharedPointer<KelvoMessageItemData> record = getter->item(5);

    // Withdrawn while its body is held. The body goes late: once every
    // transfer has ended and its end has been taken, it has changed nothing.
    site.holdNext("/message/body/5.htm");
    QSignalSpy files(getter, &ItemGetter::signal_GetFileDone);
    QCOMPARE(getter->fetchItem(5), int(KelvoMessageItemData::Downloading));
    QVERIFY(kelvoTestWaitFor([&] { return site.http.heldConnections().size() == 1; }));
    getter->removeItem(5);
    site.http.release();
    QVERIFY2(rest.waitForRest(), qPrintable(rest.describe()));
    QCOMPARE(files.size(), 0);
    QVERIFY(!QFile::exists(record->localFile));
    QVERIFY(!getter->item(5));
    // The state stays as it was at removal, which shows that the late body did not reach the
    // record.
    QCOMPARE(int(record->state), int(KelvoMessageItemData::Downloading));
    QVERIFY(getter->item(6));
}

void tst_MessageFetcher::withoutDataFolderNothingIsWritten()
{
    const QVariant before = qApp->property("DIRBASE");
    // No KelvoTest_DataHome here: the property that names the data folder is cleared, and put back
    // at the end because it belongs to the whole application.
    qApp->setProperty("DIRBASE", QVariant());
    MessageTestSite site;
    site.addMessages(1, 3);
    site.page();
    // Made before anything is asked: at rest again, every transfer since has
    // ended, its request on record and its end taken.
    const KelvoTest_ProcessCounts rest;
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(true));
    QVERIFY(site.waitForList(getter));
    QVERIFY(getter->item(3)->localFile.isEmpty());
    // With nowhere to store a body the fetch fails at once, and no request is made.
    QCOMPARE(getter->fetchItem(3), int(KelvoMessageItemData::Md5Failed));
    QVERIFY2(rest.waitForRest(), qPrintable(rest.describe()));
    QCOMPARE(site.bodyRequests(), 0);
    // An empty base joined with "message/" would give a relative path, so a stray folder would
    // turn up in the working directory.
    QVERIFY(!QFile::exists("message"));
    qApp->setProperty("DIRBASE", before);
}

void tst_MessageFetcher::trickledListsEndAndRefreshesWait()
{
    KelvoTest_DataHome home;
    MessageTestSite site;
    site.addMessages(40, 55);
    KelvoMessageForm* form = site.page();
    ItemGetter* getter = site.getter();
    QVERIFY(getter->requestList(true));
    QVERIFY(site.waitForList(getter));
    // Taken once the first list is over; both halves of the test must come back to this level.
    const KelvoTest_ProcessCounts rest;
    // Every list a byte at a time, 50 ms apart, for good.
    site.http.setHandler([](const QString&, KelvoTest_HttpResponder::Response* response) {
        *response = KelvoTest_HttpResponder::stream("<", KelvoTest_HttpResponder::kEndless, 50);
        return true;
    });
    KelvoTest_TcpServer& server = site.http.server();
    const int before = site.http.requests().size();

    // A list trickled in past its deadline fails, told once, its connection
    // closed and its thread gone.
    QSignalSpy done(getter, &ItemGetter::signal_GetListDone);
    {
        // Needed only while the request starts: the block ends before the wait, and the list still
        // fails by this deadline.
        const KelvoTest_DownloadDeadline deadline(1000);
        QVERIFY(getter->requestList(true));
    }
    QVERIFY(done.wait(kKelvoTestPatienceMs));
    QCOMPARE(done.first().first().toBool(), false);
    QVERIFY(kelvoTestWaitFor([&] { return server.openConnections().isEmpty() && rest.atRest(); }));
    // Counted after the connection and the thread are gone, when no second report can follow.
    QCOMPARE(done.count(), 1);

    // Pushes and clicks while a list of each kind trickles in ask nothing
    // more: one request of a kind at a time.
    const KelvoTest_DownloadDeadline never(3600000);
    const QString url = site.channelWidget()->setting()->url;
    std::unique_ptr<KelvoTest_ProcessCounts> first;
    for (int push = 1; push <= 1000; ++push) {
        QMetaObject::invokeMethod(form, "slot_NeedNewFront", Q_ARG(QString, url));
        // The slot above asks for a front list, this click for an older page. In the first round
        // both start; in later rounds both find their kind still running.
        site.channelWidget()->on_btn_new_clicked();
        QVERIFY(kelvoTestWaitFor([&] {
            // Three more than before: the list that failed, one front list and one list. The last
            // two are the open connections, and the numbers stay the same from push 1 to push
            // 1000.
            return site.http.requests().size() == before + 3 && server.openConnections().size() == 2;
        }));
        // The level with both lists running, taken in the first round. A push that left something
        // behind would show as a rise over it.
        if (!first)
            first.reset(new KelvoTest_ProcessCounts);
        QVERIFY2(first->atRest(), qPrintable(QStringLiteral("push %1: %2").arg(push).arg(first->describe())));
    }

    // The channel goes at once with both pending, and takes them.
    QElapsedTimer clock;
    clock.start();
    delete site.channelWidget();
    // The replies never end and the deadline is an hour away, so a deletion that waited for either
    // would go far past this second.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(kelvoTestWaitFor([&] { return server.openConnections().isEmpty() && rest.atRest(); }));
    // The two lists dropped with the channel send no report; the one counted is the earlier
    // failure.
    QCOMPARE(done.count(), 1);
}

QTEST_MAIN(tst_MessageFetcher)
#include "tst_MessageFetcher.moc"
