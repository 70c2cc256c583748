/*
 * Serves one reply of twenty thousand messages to a visible page and measures how long the GUI
 * thread is kept from answering, once for a list page and once for a front list. It then checks
 * that the held items and their rows stop at kMaxEntries and that the older messages can still be
 * reached through the button.
 */
#include "ItemGetter.h"
#include "KelvoMessageForm.h"
#include "KelvoMessageWidget.h"
#include "KelvoMessageWidgetItem.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_GuiProbe.h"
#include "KelvoTest_WaitForExposed.h"
#include "KelvoTest_WaitFor.h"
#include "MessageTestSite.h"

#include <QPushButton>

#include <QtTest>

namespace {

// As many tiny messages as a list reply may bring: a megabyte of them.
QByteArray tinyMessages(int newest, int count)
{
    QByteArray reply = "<?xml version=\"1.0\" encoding=\"gb2312\"?><list>";
    // Newest first, 200000 down to 180001: the reader keeps the first entries, so this order
    // decides that the newest survive.
    for (int id = newest; id > newest - count; --id)
        reply += "<item><id>" + QByteArray::number(id) + "</id><title>t</title></item>";
    return reply + "</list>";
}

} // namespace

// A channel's list reply of tens of thousands of tiny messages: the page
// answers as with a page of ten.
class tst_MessageManyRecords : public QObject
{
    Q_OBJECT

private slots:
    void manyRecordsKeepGuiAnswering_data();
    void manyRecordsKeepGuiAnswering();
};

void tst_MessageManyRecords::manyRecordsKeepGuiAnswering_data()
{
    QTest::addColumn<bool>("front");
    QTest::newRow("a list page as the channel opens") << false;
    QTest::newRow("a front list") << true;
}

void tst_MessageManyRecords::manyRecordsKeepGuiAnswering()
{
    QFETCH(bool, front);
    KelvoTest_DataHome home;
    MessageTestSite site;
    const QByteArray reply = tinyMessages(200000, 20000);
    // Below the byte limit, so that the bound on entries is what is tested and not the size of the
    // reply.
    QVERIFY(reply.size() < int(ItemGetter::kMaxListBytes));
    site.http.setResponse("/message/query.php?count=10", KelvoTest_HttpResponder::ok(reply));
    KelvoMessageForm* page = site.page();
    page->resize(900, 600);
    page->show();
    QVERIFY(kelvoTestWaitForExposed(page));
    KelvoMessageWidget* channel = site.channelWidget();
    ItemGetter* getter = site.getter();

    KelvoTest_GuiProbe probe;
    probe.start();
    // Set before either request starts; opening the channel through setPage(0) sends its list
    // request by itself.
    QSignalSpy done(getter, &ItemGetter::signal_GetListDone);
    if (front)
        QVERIFY(getter->requestList(true));
    else
        page->setPage(0);
    QVERIFY(done.wait(kKelvoTestPatienceMs));
    // The page may still be at work after the signal. The probe is read once the current row is
    // checked, so that building the rows is measured too.
    QVERIFY(kelvoTestWaitFor([channel] { return channel->getCurBtn() && channel->getCurBtn()->isChecked(); },
                            kKelvoTestPatienceMs));
    const qint64 longest = probe.longestHoldMs();
    qInfo("The GUI answered within %lld ms.", longest);
    QVERIFY2(longest < KelvoTest_GuiProbe::kReplyHoldBoundMs, qPrintable(QString::number(longest) + " ms"));

    // The newest of the reply, each with its row; the older ones come with
    // "更多", which asks below the oldest held.
    const int most = KelvoMessageListReply::kMaxEntries;
    QCOMPARE(getter->items().size(), most);
    QCOMPARE(getter->items().lastKey(), 200000);
    // With a bound of 100, for example, ids 200000..199901 would be held.
    QCOMPARE(getter->items().firstKey(), 200000 - most + 1);
    QCOMPARE(channel->findChildren<KelvoMessageWidgetItem*>().size(), most);
    QCOMPARE(channel->getCurBtn()->item()->id, 200000);
    auto* more = channel->findChild<QPushButton*>("btn_new");
    // A cut reply is not the end of the list, so the button stays and its request continues below
    // the oldest id kept.
    QVERIFY(!getter->endOfList());
    QVERIFY(more->isVisible());
    QCOMPARE(more->text(), QStringLiteral("更多"));
    QTest::mouseClick(more, Qt::LeftButton);
    QVERIFY(kelvoTestWaitFor(
        [&] {
            return site.http.requests().contains(
                QStringLiteral("/message/query.php?count=10&lt=%1").arg(200000 - most + 1));
        },
        kKelvoTestPatienceMs));
}

QTEST_MAIN(tst_MessageManyRecords)
#include "tst_MessageManyRecords.moc"
