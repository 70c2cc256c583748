/*
 * Drives the forum page and its three panels against a local test site, from the first load
 * through failures, refresh commands, new choices, notices and opening posts in the browser. Most
 * tests prepare a ForumTestSite, load the page, change what the site answers and then act through
 * IForumInterface::command or a click. Results are read from row ids, request counts and widget
 * states. Since replies come asynchronously, a check that something did not happen is worth
 * something only after the transfers have ended, so several tests first wait for the process
 * counts to be at rest.
 */
#include "ForumTestSite.h"
#include "IForumInterface.h"
#include "KelvoAnalystForum_Data.h"
#include "KelvoAnalystForum_Line.h"
#include "KelvoAnalystForum_MainWindow.h"
#include "KelvoAnalystForum_SettingDialog.h"
#include "KelvoAnalystForum_Widget.h"
#include "KelvoTest_DownloadDeadline.h"
#include "KelvoTest_ProcessCounts.h"
#include "KelvoTest_ProgramBoxes.h"
#include "KelvoTest_WaitFor.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

// Notices are windows of their own, so they are searched for among the top-level widgets and known
// by their object name. Hidden ones do not count. The order is that of Qt's list and says nothing
// about age, so callers take the first when they expect just one.
QList<QWidget*> notices()
{
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("KelvoMessageNotifyRightBottomWidget") && widget->isVisible())
            found.append(widget);
    }
    return found;
}

// The loading wheel holds no timer: it has stopped turning.
bool wheelStopped(const QWidget* page)
{
    const QWidget* wheel = page->findChild<QWidget*>(QStringLiteral("pi"));
    // A page without a wheel counts as not stopped, so a renamed widget fails the test instead of
    // passing it. The cast is there because registeredTimers() takes a non-const object; nothing
    // is changed through it.
    return wheel && QAbstractEventDispatcher::instance()->registeredTimers(const_cast<QWidget*>(wheel)).isEmpty();
}

QString noticeTitle(QWidget* notice)
{
    return notice->findChild<QLabel*>(QStringLiteral("title"))->text();
}

// Every request of the site answered a byte at a time, 50 ms apart, for
// good.
void trickleEverything(ForumTestSite& site)
{
    // Returning true marks the request as answered, so no target falls through to the site's own
    // records. A lone "<" sent without end does not become a document, and the steady bytes keep
    // the transfer from looking idle.
    site.http.setHandler([](const QString&, KelvoTest_HttpResponder::Response* response) {
        *response = KelvoTest_HttpResponder::stream("<", KelvoTest_HttpResponder::kEndless, 50);
        return true;
    });
}

} // namespace

class tst_ForumPage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order of declaration. This one comes first and expects that no
    // page has been made yet in the process.
    void noPageNoCommands();
    void loadsThreePanels();
    void failedBoardListOffersRetry();
    void titleNamesEachBoardOnce();
    void emptyPanelSaysWhyAndAsksAgain_data();
    void emptyPanelSaysWhyAndAsksAgain();
    void failedReloadKeepsRows();
    void withoutPrivateBoards();
    void failedCategoryListKeepsTheNewsPanel();
    void showsSixRowsInReplyOrder();
    void refreshAnnouncesFirstNewPost();
    void commandsReachTheirPanelsOnly();
    void supersededReplyIsIgnored();
    void refreshesEndTheRequestsTheyReplace();
    void anEmptyChoiceEndsThePanelsRequest_data();
    void anEmptyChoiceEndsThePanelsRequest();
    void secondNoticeReplacesFirst();
    void noticeOpensPostWithLogin();
    void pageGoesWithNoticeOpen();
    void noBrowserIsTold_data();
    void noBrowserIsTold();
};

// Commands without a page return 0 and must not make one, which the second look at sMainWindow
// checks.
void tst_ForumPage::noPageNoCommands()
{
    QVERIFY(!IForumInterface::sMainWindow);
    QCOMPARE(IForumInterface::command(QStringLiteral("SetBlogSvrAddress"), 0), 0);
    QCOMPARE(IForumInterface::command(QStringLiteral("RefreshFid"), 2), 0);
    QVERIFY(!IForumInterface::sMainWindow);

    // The page follows its own life: gone with its parent, made anew after.
    auto* parent = new QWidget;
    QWidget* page = IForumInterface::createWidget(parent);
    QCOMPARE(page->parent(), parent);
    // While a page lives, createWidget() hands out the same one whatever parent is passed. The
    // null parent does not detach it either: deleting the first parent below still takes the page
    // along.
    QCOMPARE(IForumInterface::createWidget(nullptr), page);
    delete parent;
    QVERIFY(!IForumInterface::sMainWindow);
    QCOMPARE(IForumInterface::command(QStringLiteral("SetBlogSvrAddress"), 0), 0);
}

// The whole first load with default content: the order of requests, the rows and titles of each
// panel, and the lists kept on disk.
void tst_ForumPage::loadsThreePanels()
{
    ForumTestSite site;
    site.addDefaultContent();
    site.load();
    // Each list before the panels it feeds; the two lists go out at once,
    // so on a busy machine one's panel may ask before the other list is in.
    const QStringList requests = site.http.requests();
    // indexOf() gives -1 for a request that was not made. Both are checked before the loop, as any
    // index would be above -1 and the order checks would then pass without meaning.
    const int boards = requests.indexOf("/forum/admin/queryforum.ashx?uid=7");
    const int categories = requests.indexOf("/forum/admin/newshandler.ashx?action=category");
    QVERIFY(boards >= 0 && categories >= 0);
    for (int i = 0; i < requests.size(); ++i) {
        if (requests.at(i).contains("admin/query.ashx") || requests.at(i).contains("admin/queryprivacy.ashx"))
            QVERIFY(i > boards);
        if (requests.at(i).contains("action=news"))
            QVERIFY(i > categories);
    }
    // Index 1 holds the panels; index 0 is what stays up while loading and after a failed board
    // list.
    QCOMPARE(site.page->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 1);
    // The loading wheel stops with the page it turns on.
    QVERIFY(wheelStopped(site.page));

    KelvoAnalystForum_Widget* w0 = site.panel("w0");
    KelvoAnalystForum_Widget* w1 = site.panel("w1");
    KelvoAnalystForum_Widget* w2 = site.panel("w2");
    QVERIFY(site.waitRows(w0, 4));
    QVERIFY(site.waitRows(w1, 2));
    QVERIFY(site.waitRows(w2, 1));
    QVERIFY(site.http.requests().contains("/forum/admin/query.ashx?fid=2,3,4&count=6&index=1&uid=7"));
    QVERIFY(site.http.requests().contains("/forum/admin/newshandler.ashx?action=news&category=5,6&count=6&index=1"));
    QVERIFY(site.http.requests().contains("/forum/admin/queryprivacy.ashx?fid=20&count=6&index=1&uid=7"));
    QCOMPARE(ForumTestSite::rowIds(w0), (QList<int>{104, 103, 102, 101}));
    QCOMPARE(ForumTestSite::rowIds(w1), (QList<int>{202, 201}));
    QCOMPARE(w0->findChild<QLabel*>("forum_title")->property("title").toString(), QStringLiteral("行情|现货|交流"));
    QCOMPARE(w1->findChild<QLabel*>("forum_title")->property("title").toString(), QStringLiteral("新闻"));
    QCOMPARE(w2->findChild<QLabel*>("forum_title")->property("title").toString(), QStringLiteral("会员"));
    QVERIFY(!w2->isHidden());
    // The panel of private boards offers no choice, so its setting button is hidden while the one
    // of w0 is not.
    QVERIFY(w2->findChild<QPushButton*>("btn_setting")->isHidden());
    QVERIFY(!w0->findChild<QPushButton*>("btn_setting")->isHidden());
    // The first load announces nothing, every post being new.
    QVERIFY(notices().isEmpty());
    // The replies are kept for the choice dialog.
    QVERIFY(QFile::exists(site.home.dirBase() + "forum/forumvalue.data"));
    QVERIFY(QFile::exists(site.home.dirBase() + "forum/newsvalue.data"));
}

// Without the board list the page cannot go on: it stays on its first view with a retry button and
// asks for no posts. A click then has to bring it all the way to the panels.
void tst_ForumPage::failedBoardListOffersRetry()
{
    ForumTestSite site;
    site.addDefaultContent();
    site.http.setResponse("/forum/admin/queryforum.ashx?uid=7", KelvoTest_HttpResponder::status(500));
    site.load();
    auto* retry = site.page->findChild<QPushButton*>("btn_retry");
    auto* text = site.page->findChild<QLabel*>("lab_retry");
    QVERIFY(!retry->isHidden());
    QCOMPARE(retry->text(), QStringLiteral("重试"));
    QVERIFY(!text->isHidden());
    QCOMPARE(text->text(), QStringLiteral("获取论坛配置文件失败,请点击\"重试\"按钮"));
    QCOMPARE(site.page->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 0);
    // The match includes ".ashx", so the requests to queryforum.ashx and queryprivacy.ashx are not
    // counted here.
    QCOMPARE(site.requestCount("admin/query.ashx"), 0);

    site.http.setResponse("/forum/admin/queryforum.ashx?uid=7",
                          KelvoTest_HttpResponder::ok(
                              KelvoTest_ForumSite::boardsReply({{2, 1, QStringLiteral("现货"), QString(), false, 0}})));
    QTest::mouseClick(retry, Qt::LeftButton);
    // Checked right after the click, with no wait for a reply: the button and text go as the new
    // attempt starts, not when it succeeds.
    QVERIFY(retry->isHidden());
    QVERIFY(text->isHidden());
    QVERIFY(site.waitLoaded());
    // The retry asks for both lists again, the categories too although they had arrived the first
    // time, hence two requests of each.
    QCOMPARE(site.requestCount("admin/queryforum.ashx"), 2);
    QCOMPARE(site.requestCount("admin/newshandler.ashx?action=category"), 2);
    QCOMPARE(site.page->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 1);
    QVERIFY(wheelStopped(site.page));
}

void tst_ForumPage::titleNamesEachBoardOnce()
{
    // The defaults name 现货 and 行情; the top-up to three adds the board
    // first in display order, 行情, once more.
    ForumTestSite site(QStringLiteral("现货|行情"));
    site.addDefaultContent();
    KelvoAnalystForum_Widget* w0 = nullptr;
    // The second round logs in again on the page that already exists, so that names left over from
    // the first would show up as repeats in the title.
    for (int login = 1; login <= 2; ++login) {
        if (login == 1) {
            site.load();
        } else {
            // The command runs while the configuration document is loaded, and the document is
            // released right after it.
            site.config->loadDocument();
            IForumInterface::command(QStringLiteral("SetBlogSvrAddress"), 0);
            site.config->releaseDocument();
            QVERIFY(site.waitLoaded());
        }
        QCOMPARE(site.requestCount("admin/queryforum.ashx"), login);
        w0 = site.panel("w0");
        QVERIFY(site.waitRows(w0, 2));
        QCOMPARE(w0->findChild<QLabel*>("forum_title")->property("title").toString(), QStringLiteral("现货|行情"));
        QCOMPARE(w0->findChild<QLabel*>("forum_title")->text(), QStringLiteral("现货|行情"));
        // The trailing "&" closes the id list: a request for fid=2,3,4& or one that repeats an id,
        // such as fid=2,3,3&, would not match.
        QCOMPARE(site.requestCount("admin/query.ashx?fid=2,3&"), login);
    }
}

namespace {

// The ways a panel's list can fail. One test body runs them all, as the panel has to say the same
// thing each time.
enum Failure { Status500, DroppedMidBody, NoAnswer, Trickled, Refused, NotXml };

} // namespace

void tst_ForumPage::emptyPanelSaysWhyAndAsksAgain_data()
{
    QTest::addColumn<int>("failure");
    QTest::newRow("HTTP 500") << int(Status500);
    QTest::newRow("connection dropped within the body") << int(DroppedMidBody);
    QTest::newRow("no answer within the time-out") << int(NoAnswer);
    QTest::newRow("a list trickled in past the deadline") << int(Trickled);
    QTest::newRow("connection refused") << int(Refused);
    QTest::newRow("a reply that is no XML") << int(NotXml);
}

// Makes the request of a new choice fail in one of several ways, checks the text and button that
// take the place of the rows, then mends the site and asks again by the button.
void tst_ForumPage::emptyPanelSaysWhyAndAsksAgain()
{
    QFETCH(int, failure);
    ForumTestSite site;
    site.addDefaultContent();
    site.load();
    KelvoAnalystForum_Widget* w0 = site.panel("w0");
    QVERIFY(site.waitRows(w0, 4));
    auto* failed = w0->findChild<QWidget*>("failed");
    auto* text = w0->findChild<QLabel*>("lab_failed");
    auto* again = w0->findChild<QPushButton*>("btn_reload");
    QVERIFY(failed->isHidden());

    // A new choice of board 2 alone: its rows go, its request fails.
    const QString target = QStringLiteral("/forum/admin/query.ashx?fid=2&count=6&index=1&uid=7");
    const KelvoTest_HttpResponder::Response good
        = KelvoTest_HttpResponder::ok(KelvoTest_ForumSite::topicsReply({ForumTestSite::topic(102, 2)}));
    // Starts as a copy of the good reply, so that a case which changes one property, such as a
    // drop within the body, fails for that reason and not for its content.
    KelvoTest_HttpResponder::Response bad = good;
    // Declared outside the switch so that the changed deadline holds until the end of the test and
    // not just to the end of its case.
    std::unique_ptr<KelvoTest_DownloadDeadline> deadline;
    switch (failure) {
    case Status500:
        bad = KelvoTest_HttpResponder::status(500);
        break;
    case DroppedMidBody:
        bad.failure = KelvoTest_HttpResponder::DropMidBody;
        break;
    case NoAnswer:
        // Never answered: the download gives up after its wait with nothing
        // received, its deadline past the patience so that only that wait
        // ends it in time.
        deadline.reset(new KelvoTest_DownloadDeadline(2 * kKelvoTestPatienceMs));
        bad.held = true;
        break;
    case Trickled:
        // A byte every 50 ms makes about twenty bytes within the 1000 ms deadline. Data keeps
        // coming, so the wait for silence does not end the transfer and the deadline has to.
        deadline.reset(new KelvoTest_DownloadDeadline(1000));
        bad = KelvoTest_HttpResponder::stream("<", KelvoTest_HttpResponder::kEndless, 50);
        break;
    case Refused:
        // The response stays the good one here; the connection itself is what fails, and the
        // server is resumed before the second attempt.
        site.http.server().suspend();
        break;
    case NotXml:
        bad = KelvoTest_HttpResponder::ok("<list><item>");
        break;
    }
    site.http.setResponse(target, bad);
    auto board = ForumBoardPtr::create();
    board->id = 2;
    board->name = QStringLiteral("现货");
    w0->setForumIds({board});
    QVERIFY(kelvoTestWaitFor([&] { return !failed->isHidden(); }, kKelvoTestPatienceMs));
    // The old rows belong to the former choice, so they go even though nothing replaces them. A
    // failed reload of the same choice keeps its rows, which failedReloadKeepsRows checks.
    QVERIFY(ForumTestSite::rowIds(w0).isEmpty());
    QCOMPARE(text->text(), QStringLiteral("获取列表失败"));
    QCOMPARE(again->text(), QStringLiteral("重试"));
    site.page->resize(1200, 217);
    site.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(site.page, kKelvoTestPatienceMs));
    QVERIFY(text->isVisible() && again->isVisible());
    // The button's corner is mapped into the panel's coordinates, to see that at this low page
    // height the whole button lies within the panel and can be clicked.
    QVERIFY(w0->rect().contains(QRect(again->mapTo(w0, QPoint()), again->size())));

    // Asked again when the user says so; the rows come, the text goes.
    if (failure == Refused)
        QVERIFY(site.http.server().resume());
    site.http.setResponse(target, good);
    // Taken just before the click, because the failures leave different counts: a refused
    // connection did not reach the server, so its request is not on record.
    const int asked = site.requestCount("admin/query.ashx?fid=2&");
    QTest::mouseClick(again, Qt::LeftButton);
    QVERIFY(site.waitRows(w0, 1));
    QCOMPARE(site.requestCount("admin/query.ashx?fid=2&"), asked + 1);
    QCOMPARE(ForumTestSite::rowIds(w0), QList<int>{102});
    QVERIFY(failed->isHidden());
}

// A reload that fails leaves the former rows in place and shows no failure text, as the panel
// still has something to offer.
void tst_ForumPage::failedReloadKeepsRows()
{
    ForumTestSite site;
    site.addDefaultContent();
    // Made before anything is asked: at rest again, every transfer since has
    // ended, its request on record and its end taken.
    const KelvoTest_ProcessCounts rest;
    site.load();
    KelvoAnalystForum_Widget* w0 = site.panel("w0");
    QVERIFY(site.waitRows(w0, 4));
    site.http.setResponse("/forum/admin/query.ashx?fid=2,3,4&count=6&index=1&uid=7",
                          KelvoTest_HttpResponder::status(500));
    IForumInterface::command(QStringLiteral("RefreshFid"), 2);
    // One request from the load and one from the command. The count shows that the request has
    // arrived, not that its failure has been handled; the wait for rest below covers that.
    QVERIFY(kelvoTestWaitFor([&] { return site.requestCount("admin/query.ashx") == 2; }, kKelvoTestPatienceMs));
    QVERIFY2(rest.waitForRest(), qPrintable(rest.describe()));
    QCOMPARE(ForumTestSite::rowIds(w0), (QList<int>{104, 103, 102, 101}));
    QVERIFY(w0->findChild<QWidget*>("failed")->isHidden());
}

void tst_ForumPage::withoutPrivateBoards()
{
    ForumTestSite site;
    site.addDefaultContent();
    // Board 20 is private and belongs to 99, while the page asks as uid=7. The third panel has
    // nothing to show and hides, along with the split beside it.
    site.site.setBoards(
        {{2, 1, QStringLiteral("现货"), QString(), false, 0}, {20, 2, QStringLiteral("会员"), QString(), true, 99}});
    // A failed category reply does not keep the panels from showing.
    site.http.setResponse("/forum/admin/newshandler.ashx?action=category", KelvoTest_HttpResponder::ok("<list"));
    site.load();
    QCOMPARE(site.page->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 1);
    QVERIFY(site.waitRows(site.panel("w0"), 1));
    QVERIFY(site.panel("w2")->isHidden());
    QVERIFY(site.page->findChild<QWidget*>("split1")->isHidden());
    QCOMPARE(site.requestCount("admin/queryprivacy.ashx"), 0);
    // The broken category reply gives no ids to ask news for, so no news request goes out at all.
    QCOMPARE(site.requestCount("admin/newshandler.ashx?action=news"), 0);
}

// The page shows its panels without the categories, and the news panel keeps its type, title and
// setting button. Its reload button then has to ask for the category list, as the panel has no ids
// of its own yet.
void tst_ForumPage::failedCategoryListKeepsTheNewsPanel()
{
    ForumTestSite site;
    site.addDefaultContent();
    const QString categories = QStringLiteral("/forum/admin/newshandler.ashx?action=category");
    site.http.setResponse(categories, KelvoTest_HttpResponder::status(500));
    site.load();
    KelvoAnalystForum_Widget* w0 = site.panel("w0");
    KelvoAnalystForum_Widget* w1 = site.panel("w1");
    QVERIFY(site.waitRows(w0, 4));
    QCOMPARE(w1->type(), int(KelvoAnalystForum_Widget::News));
    QCOMPARE(w1->findChild<QLabel*>("forum_title")->property("title").toString(), QStringLiteral("新闻"));
    // The empty news panel says why and offers to ask again.
    auto* failed = w1->findChild<QWidget*>("failed");
    auto* again = w1->findChild<QPushButton*>("btn_reload");
    QVERIFY(!failed->isHidden());
    QCOMPARE(again->text(), QStringLiteral("重试"));

    // Its choice dialog is the category chooser, with nothing to offer: a
    // user who picks what it shows and confirms changes no panel and no file.
    QString shown;
    QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<KelvoAnalystForum_SettingDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = dialog->findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName();
        auto* list = dialog->findChild<QListWidget*>("listWidget");
        // Handles both views of the dialog, though the news one is expected. If the boards were
        // offered by mistake, this would pick one and confirm it, and the checks on w0 and the
        // select files below would notice.
        if (shown == QLatin1String("p_forumsetting") && list->count() > 0)
            qobject_cast<QCheckBox*>(list->itemWidget(list->item(0)))->click();
        auto* tree = dialog->findChild<QTreeWidget*>("treeWidget");
        if (shown == QLatin1String("p_newssetting") && tree->topLevelItemCount() > 0)
            tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(dialog->findChild<QPushButton*>("btn_ok"), Qt::LeftButton);
    });
    QTest::mouseClick(w1->findChild<QPushButton*>("btn_setting"), Qt::LeftButton);
    QCOMPARE(shown, QStringLiteral("p_newssetting"));
    QCOMPARE(w1->type(), int(KelvoAnalystForum_Widget::News));
    QVERIFY(w1->ids().isEmpty());
    QCOMPARE(w0->ids(), (QSet<int>{2, 3, 4}));
    QVERIFY(!QFile::exists(site.home.dirBase() + "forum/forumselect.data"));
    QVERIFY(!QFile::exists(site.home.dirBase() + "forum/newsselect.data"));
    // A failed reply is not kept on disk either; only a good one may feed the choice dialog later.
    QVERIFY(!QFile::exists(site.home.dirBase() + "forum/newsvalue.data"));
    QCOMPARE(site.requestCount("admin/query.ashx"), 1);

    // 重试 asks for the categories; their reply fills the panel.
    site.http.removeResponse(categories);
    QTest::mouseClick(again, Qt::LeftButton);
    QVERIFY(site.waitRows(w1, 2));
    QCOMPARE(site.requestCount("admin/newshandler.ashx?action=category"), 2);
    QCOMPARE(ForumTestSite::rowIds(w1), (QList<int>{202, 201}));
    QVERIFY(failed->isHidden());
    QCOMPARE(site.page->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 1);
}

// The reply holds ten posts although six were asked for. The panel shows the first six as they
// come, 1 to 6, and does not sort them by id.
void tst_ForumPage::showsSixRowsInReplyOrder()
{
    ForumTestSite site;
    site.site.setBoards({{2, 1, QStringLiteral("现货"), QString(), false, 0}});
    QList<KelvoTest_ForumSite::Topic> topics;
    for (int id = 1; id <= 10; ++id)
        topics.append(ForumTestSite::topic(id, 2));
    site.http.setResponse("/forum/admin/query.ashx?fid=2&count=6&index=1&uid=7",
                          KelvoTest_HttpResponder::ok(KelvoTest_ForumSite::topicsReply(topics)));
    site.load();
    QVERIFY(site.waitRows(site.panel("w0"), 6));
    QCOMPARE(ForumTestSite::rowIds(site.panel("w0")), (QList<int>{1, 2, 3, 4, 5, 6}));
}

// Two new posts arrive with one refresh, and a single notice opens for the first of them in the
// list, 106. A refresh that brings nothing new must leave that notice alone.
void tst_ForumPage::refreshAnnouncesFirstNewPost()
{
    ForumTestSite site;
    site.addDefaultContent();
    site.load();
    KelvoAnalystForum_Widget* w0 = site.panel("w0");
    QVERIFY(site.waitRows(w0, 4));
    QVERIFY(site.waitRows(site.panel("w1"), 2));
    QVERIFY(site.waitRows(site.panel("w2"), 1));
    // Counted before the command, to show later that refreshing board 3 asked for w0's list and
    // for neither of the others.
    const int w1Requests = site.requestCount("admin/newshandler.ashx?action=news");
    const int w2Requests = site.requestCount("admin/queryprivacy.ashx");

    site.site.addTopic(ForumTestSite::topic(105, 2, -1));
    site.site.addTopic(ForumTestSite::topic(106, 3, -2));
    IForumInterface::command(QStringLiteral("RefreshFid"), 3);
    QVERIFY(kelvoTestWaitFor([&] { return ForumTestSite::rowIds(w0).value(0) == 106; }, kKelvoTestPatienceMs));
    QCOMPARE(ForumTestSite::rowIds(w0), (QList<int>{106, 105, 104, 103, 102, 101}));
    QCOMPARE(notices().size(), 1);
    QCOMPARE(noticeTitle(notices().first()), QStringLiteral("话题106"));
    // If the notice were closed and another opened in its place, this pointer would turn null and
    // the last comparison would fail.
    const QPointer<QWidget> notice = notices().first();
    QCOMPARE(site.requestCount("admin/newshandler.ashx?action=news"), w1Requests);
    QCOMPARE(site.requestCount("admin/queryprivacy.ashx"), w2Requests);

    // Nothing new: once the reply's rows have taken the place of those on
    // show, the notice stays and none opens in its place.
    QPointer<KelvoAnalystForum_Line> row;
    for (KelvoAnalystForum_Line* each : w0->findChildren<KelvoAnalystForum_Line*>()) {
        if (!each->isHidden())
            row = each;
    }
    IForumInterface::command(QStringLiteral("RefreshFid"), 2);
    QVERIFY(
        kelvoTestWaitFor([&] { return row.isNull() && ForumTestSite::rowIds(w0).size() == 6; }, kKelvoTestPatienceMs));
    // One request from the load, one from the first refresh and one from this refresh.
    QCOMPARE(site.requestCount("admin/query.ashx"), 2 + 1);
    QCOMPARE(notices(), QList<QWidget*>{notice.data()});
}

// A refresh command acts on a panel only when its name matches exactly and the id is among those
// the panel shows.
void tst_ForumPage::commandsReachTheirPanelsOnly()
{
    ForumTestSite site;
    site.addDefaultContent();
    // Made before anything is asked: at rest again, every transfer since has
    // ended, its request on record and its end taken.
    const KelvoTest_ProcessCounts rest;
    site.load();
    QVERIFY(site.waitRows(site.panel("w0"), 4));
    QVERIFY(site.waitRows(site.panel("w1"), 2));
    // The private board loads too: its request must not land after `before`.
    QVERIFY(site.waitRows(site.panel("w2"), 1));
    const QStringList before = site.http.requests();

    // The name differs in case alone, and board 8 is in no panel: neither may cause a request.
    // Waiting for rest first gives a wrong request the time to show up in the comparison.
    IForumInterface::command(QStringLiteral("refreshfid"), 2);
    IForumInterface::command(QStringLiteral("RefreshFid"), 8);
    QVERIFY2(rest.waitForRest(), qPrintable(rest.describe()));
    QCOMPARE(site.http.requests(), before);

    // Category 5 shares no id with a board; board 2 is no category.
    IForumInterface::command(QStringLiteral("RefreshNid"), 2);
    IForumInterface::command(QStringLiteral("RefreshNid"), 5);
    // Two commands went out and one request is expected, for category 5. The wait for rest after
    // it would catch a second one that came late.
    QVERIFY(kelvoTestWaitFor([&] { return site.http.requests().size() == before.size() + 1; }, kKelvoTestPatienceMs));
    QVERIFY2(rest.waitForRest(), qPrintable(rest.describe()));
    QCOMPARE(site.http.requests().mid(before.size()),
             QStringList{"/forum/admin/newshandler.ashx?action=news&category=5,6&count=6&index=1"});
}

// Two reloads of the same list overlap and the older is answered last. The rows have to stay those
// of the newer one.
void tst_ForumPage::supersededReplyIsIgnored()
{
    ForumTestSite site;
    site.addDefaultContent();
    // Made before anything is asked: at rest again, every transfer since has
    // ended, its request on record and its end taken.
    const KelvoTest_ProcessCounts rest;
    site.load();
    KelvoAnalystForum_Widget* w0 = site.panel("w0");
    QVERIFY(site.waitRows(w0, 4));
    const QString target = "/forum/admin/query.ashx?fid=2,3,4&count=6&index=1&uid=7";
    // The first reload's answer is held and would show 1 and 2 only.
    site.http.setResponse(target, [] {
        KelvoTest_HttpResponder::Response late = KelvoTest_HttpResponder::ok(
            KelvoTest_ForumSite::topicsReply({ForumTestSite::topic(1, 2), ForumTestSite::topic(2, 2)}));
        late.held = true;
        return late;
    }());
    IForumInterface::command(QStringLiteral("RefreshFid"), 2);
    // The first request must have reached the server and taken the held answer before the response
    // is exchanged. Otherwise both reloads could get the new one and nothing would be superseded.
    QVERIFY(kelvoTestWaitFor([&] { return site.http.heldConnections().size() == 1; }, kKelvoTestPatienceMs));
    site.http.setResponse(target,
                          KelvoTest_HttpResponder::ok(KelvoTest_ForumSite::topicsReply(
                              {ForumTestSite::topic(104, 4), ForumTestSite::topic(103, 3)})));
    IForumInterface::command(QStringLiteral("RefreshFid"), 2);
    QVERIFY(kelvoTestWaitFor([&] { return ForumTestSite::rowIds(w0) == QList<int>{104, 103}; }, kKelvoTestPatienceMs));
    // The first reload's answer goes now, late: once every transfer has
    // ended and its end has been taken, it has changed nothing.
    site.http.release();
    QVERIFY2(rest.waitForRest(), qPrintable(rest.describe()));
    QCOMPARE(ForumTestSite::rowIds(w0), (QList<int>{104, 103}));
    // Posts 1 and 2 would have been new to the panel, so a notice here would mean that the late
    // reply had been read after all.
    QVERIFY(notices().isEmpty());
}

void tst_ForumPage::refreshesEndTheRequestsTheyReplace()
{
    ForumTestSite site;
    site.addDefaultContent();
    site.load();
    QVERIFY(site.waitRows(site.panel("w0"), 4));
    QVERIFY(site.waitRows(site.panel("w1"), 2));
    QVERIFY(site.waitRows(site.panel("w2"), 1));
    // The counts of an idle page. They are compared again once the page is gone, after every
    // pending request has ended.
    const KelvoTest_ProcessCounts rest;
    // Longer than the test: only a refresh ends a request.
    const KelvoTest_DownloadDeadline never(3600000);
    trickleEverything(site);
    KelvoTest_TcpServer& server = site.http.server();
    const int before = site.http.requests().size();

    // Each push asks again for both panel lists and, as a retry does, the
    // page's two lists; each replaced request is ended, its connection
    // closed and its thread gone before the next push.
    std::unique_ptr<KelvoTest_ProcessCounts> first;
    // Each push makes four requests: after push 3 the server has seen 12 more than before, yet
    // just four connections may be open. A replaced request that lived on would raise that number.
    for (int push = 1; push <= 1000; ++push) {
        IForumInterface::command(QStringLiteral("RefreshFid"), 2);
        IForumInterface::command(QStringLiteral("RefreshNid"), 5);
        site.page->refresh();
        QVERIFY2(
            kelvoTestWaitFor([&] {
                return site.http.requests().size() == before + 4 * push && server.openConnections().size() == 4;
            }),
            qPrintable(QStringLiteral("push %1: %2 connections open").arg(push).arg(server.openConnections().size())));
        // Taken once, with the first push's four requests pending. Each later push has to come
        // back to these counts, so that even one thread left over per push would show.
        if (!first)
            first.reset(new KelvoTest_ProcessCounts);
        QVERIFY2(kelvoTestWaitFor([&] { return first->atRest(); }),
                 qPrintable(QStringLiteral("push %1: %2").arg(push).arg(first->describe())));
    }

    // The page goes at once with its four requests pending, and takes them.
    QElapsedTimer clock;
    clock.start();
    // The transfers would trickle on for the hour the deadline allows, so the page can only go
    // this fast by ending them and not by waiting for them.
    delete site.page;
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(kelvoTestWaitFor([&] { return server.openConnections().isEmpty() && rest.atRest(); }));
}

namespace {

// What the site's lists lack when the page asks for them again; each value empties one of the
// three panels.
enum EmptyChoice { NoPublicBoard, NoPrivateBoard, NoCategory };

} // namespace

// In each row the pushed id is one the panel shows, so the push starts a request of that panel.
// `rows` is what the default content puts there, and `list` is the part of the target by which the
// panel's requests are known.
void tst_ForumPage::anEmptyChoiceEndsThePanelsRequest_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("push");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("change");
    QTest::newRow("boards, no public one left") << "w0" << 4 << "admin/query.ashx"
                                                << "RefreshFid" << 2 << int(NoPublicBoard);
    QTest::newRow("private boards, none left") << "w2" << 1 << "admin/queryprivacy.ashx"
                                               << "RefreshFid" << 20 << int(NoPrivateBoard);
    QTest::newRow("news, no category left") << "w1" << 2 << "admin/newshandler.ashx?action=news"
                                            << "RefreshNid" << 5 << int(NoCategory);
}

// Leaves a panel's request streaming, then reloads the page's lists so that nothing is left for
// the panel to ask for. No new request replaces the old one here, so the empty choice itself has
// to end it.
void tst_ForumPage::anEmptyChoiceEndsThePanelsRequest()
{
    QFETCH(QString, panel);
    QFETCH(int, rows);
    QFETCH(QString, list);
    QFETCH(QString, push);
    QFETCH(int, id);
    QFETCH(int, change);
    ForumTestSite site;
    site.addDefaultContent();
    site.load();
    KelvoAnalystForum_Widget* widget = site.panel(qPrintable(panel));
    QVERIFY(site.waitRows(widget, rows));
    // Longer than the test: only the new choice ends the request.
    const KelvoTest_DownloadDeadline never(3600000);
    KelvoTest_TcpServer& server = site.http.server();
    // The panel's list comes a byte at a time, for good.
    site.http.setHandler([&site, list](const QString& target, KelvoTest_HttpResponder::Response* response) {
        if (!target.contains(list))
            return site.site.answer(target, response);
        *response = KelvoTest_HttpResponder::stream("<", KelvoTest_HttpResponder::kEndless, 50);
        return true;
    });
    // Another panel's request may still be open: the panel's own request
    // has come, and is the one left.
    const int asked = site.requestCount(list);
    IForumInterface::command(push, id);
    QVERIFY(kelvoTestWaitFor(
        [&] { return site.requestCount(list) == asked + 1 && server.openConnections().size() == 1; }));

    // The page's lists come back leaving the panel nothing to show: its
    // request ends with its choice, and nothing of it is shown.
    if (change == NoPublicBoard)
        site.site.setBoards({{20, 9, QStringLiteral("会员"), QString(), true, 7}});
    else if (change == NoPrivateBoard)
        site.site.setBoards({{2, 2, QStringLiteral("现货"), QString(), false, 0}});
    else
        site.site.setCategories({});
    site.page->refresh();
    // One request of each list from the load and one from the refresh. With both answered, an open
    // connection could only be a transfer that was not ended.
    QVERIFY2(kelvoTestWaitFor([&] {
                 return site.requestCount("admin/queryforum.ashx") == 2
                     && site.requestCount("admin/newshandler.ashx?action=category") == 2
                     && server.openConnections().isEmpty();
             }),
             qPrintable(QStringLiteral("%1 connections open").arg(server.openConnections().size())));
    // The rows of the former choice go too, although no reply came to replace them.
    QVERIFY(ForumTestSite::rowIds(widget).isEmpty());
}

// The page shows one notice at a time: a second closes the first and takes its place on the
// screen.
void tst_ForumPage::secondNoticeReplacesFirst()
{
    ForumTestSite site;
    site.load();
    site.page->showNotice(QStringLiteral("第一"), site.base() + "showtopic-1.aspx");
    QPointer<QWidget> first = notices().value(0);
    QVERIFY(first);
    // The end of the slide-in animation is the resting place. The widget's own geometry might
    // still be that of a step on the way.
    const QRect place = first->findChild<QPropertyAnimation*>()->endValue().toRect();
    site.page->showNotice(QStringLiteral("第二"), site.base() + "showtopic-2.aspx");
    QVERIFY(kelvoTestWaitFor([&] { return !first; }, kKelvoTestPatienceMs));
    QCOMPARE(notices().size(), 1);
    QWidget* second = notices().first();
    QCOMPARE(noticeTitle(second), QStringLiteral("第二"));
    // In the first one's place, not a slot above it.
    QTRY_COMPARE_WITH_TIMEOUT(second->geometry(), place, kKelvoTestPatienceMs);
    QCOMPARE(site.page->noticeCount(), 1);
    // Closing it through its frame leaves the page's set.
    notices().first()->close();
    QVERIFY(kelvoTestWaitFor([&] { return site.page->noticeCount() == 0; }, kKelvoTestPatienceMs));
}

// The notice is given a plain address, and the one opened carries the login as query parameters.
// They are added on the way to the browser, not by whoever shows the notice.
void tst_ForumPage::noticeOpensPostWithLogin()
{
    ForumTestSite site;
    site.load();
    site.page->showNotice(QStringLiteral("话题9"), site.base() + "showtopic-9.aspx");
    QPointer<QWidget> notice = notices().value(0);
    QVERIFY(notice);
    QTest::mouseClick(notice->findChild<QPushButton*>("btn_view"), Qt::LeftButton);
    QCOMPARE(
        site.launcher.urls,
        QList<QUrl>{QUrl(site.base() + "showtopic-9.aspx?username=demo&password=629ecde99b6124eda55916d7ee4a0ae8")});
    QVERIFY(kelvoTestWaitFor([&] { return !notice; }, kKelvoTestPatienceMs));
    QCOMPARE(site.page->noticeCount(), 0);
}

// Deleting the page takes the open notice along at once. No events run before the checks, so a
// deletion merely put off to the event loop would fail them.
void tst_ForumPage::pageGoesWithNoticeOpen()
{
    ForumTestSite site;
    site.load();
    site.page->showNotice(QStringLiteral("一"), site.base() + "showtopic-1.aspx");
    QPointer<QWidget> open = notices().value(0);
    QVERIFY(open);
    delete site.page;
    QVERIFY(!open);
    QVERIFY(!IForumInterface::sMainWindow);
    QVERIFY(notices().isEmpty());
}

namespace {

// The forum's ways to a page in the browser.
enum ForumWay { PostRow, MoreButton, NoticeView };

} // namespace

// Three ways times three outcomes make nine rows. The "opened" ones are the counterpart in which
// no box may appear.
void tst_ForumPage::noBrowserIsTold_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("outcome");
    const struct
    {
        const char* name;
        ForumWay way;
    } ways[]
        = {{"a post's row", PostRow}, {"the panel's more button", MoreButton}, {"a notice's view button", NoticeView}};
    for (const auto& each : ways) {
        QTest::addRow("%s: no opener program", each.name) << int(each.way) << int(KelvoTest_LauncherRecorder::NotTaken);
        QTest::addRow("%s: the opener finds no browser", each.name)
            << int(each.way) << int(KelvoTest_LauncherRecorder::GivesUp);
        QTest::addRow("%s: opened", each.name) << int(each.way) << int(KelvoTest_LauncherRecorder::Opens);
    }
}

// Opens a page in one of three ways and checks that a failure puts one box with the launcher's
// text over the window it came from, while success shows none.
void tst_ForumPage::noBrowserIsTold()
{
    QFETCH(int, way);
    QFETCH(int, outcome);
    ForumTestSite site;
    site.load();
    site.launcher.outcome = KelvoTest_LauncherRecorder::Outcome(outcome);
    // Made before the click, so that it is there when a box comes up.
    KelvoTest_ProgramBoxes boxes;
    // The row and the panel are made outside the switch because the box may come after it and is
    // then compared with them as the window it goes over.
    KelvoAnalystForum_Line row;
    KelvoAnalystForum_Widget panel(KelvoAnalystForum_Widget::Boards);
    // The window the box goes over; a notice goes as it opens the post.
    QWidget* over = nullptr;
    switch (way) {
    case PostRow: {
        row.resize(300, 28);
        KelvoAnalystForum_Topic topic;
        topic.id = 12;
        row.setTopic(topic);
        // The point lies inside the 300 by 28 row set above; a row without a size would have no
        // place to click.
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(10, 10));
        over = &row;
        break;
    }
    case MoreButton: {
        auto board = ForumBoardPtr::create();
        board->id = 2;
        panel.setForumIds({board});
        QTest::mouseClick(panel.findChild<QPushButton*>("btn_more"), Qt::LeftButton);
        over = &panel;
        break;
    }
    case NoticeView: {
        site.page->showNotice(QStringLiteral("话题9"), site.base() + "showtopic-9.aspx");
        QWidget* notice = notices().value(0);
        QVERIFY(notice);
        QTest::mouseClick(notice->findChild<QPushButton*>("btn_view"), Qt::LeftButton);
        break;
    }
    }
    // One attempt whatever the outcome: a failed opening is reported and not tried again.
    QCOMPARE(site.launcher.urls.size(), 1);
    if (outcome == KelvoTest_LauncherRecorder::Opens) {
        // A box would come through a call queued by the launcher, as its
        // give-up does: those queued so far run now.
        QCoreApplication::sendPostedEvents();
        QVERIFY(boxes.boxes().isEmpty());
        return;
    }
    // Waits, since the opener's give-up arrives later through a queued call. Comparing the whole
    // list also shows that just one box came.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{KelvoPlatform_Launcher::notOpenedText()},
                              kKelvoTestPatienceMs);
    // For a notice `over` is still null, so the box is expected over no window at all.
    QCOMPARE(boxes.boxes().first().over.data(), over);
}

// The tests need widgets and so a QApplication, which this macro makes before it runs the slots.
// The moc output is included after it because the class is declared in this .cpp.
QTEST_MAIN(tst_ForumPage)
#include "tst_ForumPage.moc"
