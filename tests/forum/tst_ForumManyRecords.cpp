/*
 * Serves the forum page replies of a hundred thousand records, or replies with records nested past
 * the XML reader's bound, and checks rows, requests and chooser entries while measuring how long
 * the GUI thread is held. Each reply is set on the test site before the page loads, since loading
 * is what asks for it. A probe runs across the load and across what follows, a reload or the
 * opening of the choice dialog, and its longest hold is judged last. The dialog is examined from a
 * callback that runs while it is modal, and a flag set there shows afterwards that the look took
 * place.
 */
#include "ForumTestSite.h"
#include "KelvoAnalystForum_Data.h"
#include "KelvoAnalystForum_Line.h"
#include "KelvoAnalystForum_MainWindow.h"
#include "KelvoAnalystForum_SettingDialog.h"
#include "KelvoAnalystForum_Widget.h"
#include "KelvoTest_GuiProbe.h"
#include "KelvoTest_WaitForExposed.h"
#include "KelvoTest_WaitFor.h"
#include "XmlRecordReader.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

namespace {

// Has to be above KelvoAnalystForum_Data::kMaxRecords: the chooser checks expect the list to be
// cut at that bound and the label that says so to be visible.
constexpr int kMany = 100000;

// Which reply is made large and where its effect is looked at. BoardList and BoardChooser serve
// the same boards; the first checks the request the page makes, the second the dialog. The test
// data carries the value as an int, which the test casts back.
enum Kind { BoardList, PrivateBoardList, CategoryList, BoardChooser, CategoryChooser, CategoryChain, Topics, News };

// Runs `look` on the choice dialog the panel's setting button opens, then
// cancels it.
void lookAtChooser(KelvoAnalystForum_Widget* panel, const std::function<void(KelvoAnalystForum_SettingDialog*)>& look)
{
    // Queued before the click, because the click does not come back until the modal dialog closes;
    // the timer fires within the dialog's own event loop. `look` is captured by copy, so the call
    // stays valid even if no dialog opened and the timer fires after this function has returned.
    QTimer::singleShot(0, [look] {
        auto* dialog = qobject_cast<KelvoAnalystForum_SettingDialog*>(QApplication::activeModalWidget());
        // With no dialog up `look` does not run, and the caller's flag stays false, which is how
        // the caller notices.
        if (!dialog)
            return;
        look(dialog);
        // A QVERIFY that fails inside `look` returns from that callback alone, so Cancel is still
        // pressed and the modal loop ends.
        QTest::mouseClick(dialog->findChild<QPushButton*>("btn_cancel"), Qt::LeftButton);
    });
    QTest::mouseClick(panel->findChild<QPushButton*>("btn_setting"), Qt::LeftButton);
}

// Walks the items at every depth, in collapsed branches too; a count of the top-level items would
// miss the categories that hang below others.
int treeItems(QTreeWidget* tree)
{
    int count = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++count;
    return count;
}

// A hundred thousand records of the kind behind what the user sees, each a
// few bytes: the board list is 12 MB, the topics 25 MB.
void serveMany(ForumTestSite& site, Kind kind)
{
    switch (kind) {
    case BoardList:
    case PrivateBoardList:
    case BoardChooser: {
        // The three kinds differ just in whether the many are private. Their orders start at 10,
        // behind boards 2 and 20 with orders 1 and 9, so the two named boards lead the list and
        // are kept when it is cut.
        const bool hidden = kind == PrivateBoardList;
        QList<KelvoTest_ForumSite::Board> boards;
        boards.append({2, 1, QStringLiteral("现货"), QString(), false, 0});
        boards.append({20, 9, QStringLiteral("会员"), QString(), true, 7});
        for (int i = 0; i < kMany; ++i)
            boards.append({1000 + i, 10 + i, QStringLiteral("b%1").arg(i), QString(), hidden, 0});
        site.site.setBoards(boards);
        break;
    }
    case CategoryList:
    case CategoryChooser:
    case CategoryChain: {
        QList<KelvoTest_ForumSite::Category> categories;
        categories.append({5, QStringLiteral("要闻"), QString(), 0});
        categories.append({6, QStringLiteral("国内"), QString(), 5});
        // Half of them below the first, or each below the one before.
        for (int i = 0; i < kMany; ++i) {
            // For the chain, i = 0 hangs below 6, i = 1 below 1000 and i = 2 below 1001: one
            // branch a hundred thousand levels deep. Otherwise an even i hangs below 5, and an odd
            // i has parent 0 as category 5 itself has.
            const int parent = kind == CategoryChain ? (i == 0 ? 6 : 999 + i) : (i % 2 ? 0 : 5);
            categories.append({1000 + i, QStringLiteral("c%1").arg(i), QString(), parent});
        }
        site.site.setCategories(categories);
        break;
    }
    case Topics: {
        QList<KelvoTest_ForumSite::Topic> topics;
        for (int i = 0; i < kMany; ++i)
            topics.append(ForumTestSite::topic(1000 + i, 2));
        // Has to match the request that the default boards lead to. That request asks for count=6
        // and gets all hundred thousand, so the panel itself must stop at its rows. The same reply
        // answers the first load and the later reload.
        site.http.setResponse("/forum/admin/query.ashx?fid=2,3,4&count=6&index=1&uid=7",
                              KelvoTest_HttpResponder::ok(KelvoTest_ForumSite::topicsReply(topics)));
        break;
    }
    case News: {
        QList<KelvoTest_ForumSite::News> news;
        for (int i = 0; i < kMany; ++i)
            news.append({1000 + i, 6, QStringLiteral("n%1").arg(i), QDateTime::currentDateTime()});
        site.http.setResponse("/forum/admin/newshandler.ashx?action=news&category=5,6&count=6&index=1",
                              KelvoTest_HttpResponder::ok(KelvoTest_ForumSite::newsReply(news)));
        break;
    }
    }
}

} // namespace

// Every forum reply with a hundred thousand tiny records: the page, its
// panels and the choice dialog answer as with a few, and the dialog says
// when it does not offer every record.
class tst_ForumManyRecords : public QObject
{
    Q_OBJECT

private slots:
    void manyRecordsKeepGuiAnswering_data();
    void manyRecordsKeepGuiAnswering();
    void recordsNestedTooDeeplyAreLeftOutAndSaid_data();
    void recordsNestedTooDeeplyAreLeftOutAndSaid();
};

void tst_ForumManyRecords::manyRecordsKeepGuiAnswering_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("public boards as the page loads") << int(BoardList);
    QTest::newRow("private boards as the page loads") << int(PrivateBoardList);
    QTest::newRow("categories as the page loads") << int(CategoryList);
    QTest::newRow("boards in the chooser") << int(BoardChooser);
    QTest::newRow("categories in the chooser") << int(CategoryChooser);
    QTest::newRow("a chain of categories in the chooser") << int(CategoryChain);
    QTest::newRow("topics as a panel reloads") << int(Topics);
    QTest::newRow("news as a panel reloads") << int(News);
}

// One run for each kind: load the page with the large reply, wait for the rows, check what the
// kind is about, and judge the longest hold at the end.
void tst_ForumManyRecords::manyRecordsKeepGuiAnswering()
{
    QFETCH(int, kind);
    ForumTestSite site;
    // The defaults come first, so that serveMany replaces one part of them and the other panels
    // still have something to show.
    site.addDefaultContent();
    serveMany(site, Kind(kind));

    // Started ahead of load(), so that taking in the first replies is measured too.
    KelvoTest_GuiProbe probe;
    probe.start();
    KelvoAnalystForum_MainWindow* page = site.load();
    QVERIFY(page);
    page->resize(1200, 217);
    page->show();
    QVERIFY(kelvoTestWaitForExposed(page));
    // Megabytes to read: on a loaded machine that takes long, away from the
    // GUI thread.
    QVERIFY(kelvoTestWaitFor([&] { return site.waitLoaded(); }, kKelvoTestPatienceMs));
    KelvoAnalystForum_Widget* w0 = site.panel("w0");
    KelvoAnalystForum_Widget* w1 = site.panel("w1");
    KelvoAnalystForum_Widget* w2 = site.panel("w2");
    // The panel that shows the records, with the rows it has of the site.
    KelvoAnalystForum_Widget* shown = w1;
    // The default news gives w1 two rows. The board kinds get one, as the many added boards have
    // no posts, and the large post lists fill the panel.
    int rows = 2;
    if (kind == BoardList || kind == BoardChooser || kind == PrivateBoardList) {
        shown = kind == PrivateBoardList ? w2 : w0;
        rows = 1;
    } else if (kind == Topics || kind == News) {
        shown = kind == Topics ? w0 : w1;
        rows = KelvoAnalystForum_Widget::kRows;
    }
    QVERIFY(site.waitRows(shown, rows, kKelvoTestPatienceMs));

    const int most = KelvoAnalystForum_Data::kMaxRecords;
    bool looked = false;
    switch (kind) {
    // The public boards with the lowest orders are 2, 1000 and 1001, with 1, 10 and 11. Board 20
    // has order 9 but is private, so it is not among them.
    case BoardList:
        // The chosen boards are among those read, the default first.
        QVERIFY(site.http.requests().contains(QStringLiteral("/forum/admin/query.ashx?fid=2,1000,1001&count=6&index=1&uid=7")));
        looked = true;
        break;
    case PrivateBoardList:
        // Of the kMaxRecords boards read, one is the public board 2; board 20 and kMaxRecords - 2
        // of the added ones are private, which makes one less than the bound.
        QCOMPARE(w2->ids().size(), most - 1);
        looked = true;
        break;
    case CategoryList:
        // Every second added category hangs below 5, yet the request still names just 5 and 6.
        QVERIFY(site.http.requests().contains(
            QStringLiteral("/forum/admin/newshandler.ashx?action=news&category=5,6&count=6&index=1")));
        looked = true;
        break;
    case BoardChooser:
    case CategoryChooser:
    case CategoryChain:
        probe.start();
        lookAtChooser(kind == BoardChooser ? w0 : w1, [&](KelvoAnalystForum_SettingDialog* dialog) {
            QVERIFY(kelvoTestWaitForExposed(dialog));
            // Those read but the private one.
            if (kind == BoardChooser)
                QCOMPARE(dialog->findChild<QListWidget*>("listWidget")->count(), most - 1);
            else
                QCOMPARE(treeItems(dialog->findChild<QTreeWidget*>("treeWidget")), most);
            // Told that the list is not whole.
            auto* told = dialog->findChild<QLabel*>("lab_cut");
            // isVisible() is true only once the dialog around the label is shown as well, hence
            // the wait for exposure above.
            QVERIFY(told->isVisible());
            QCOMPARE(told->text(), QStringLiteral("%1过多,只列出了前%2个")
                                       .arg(kind == BoardChooser ? QStringLiteral("板块") : QStringLiteral("分类"))
                                       .arg(most));
            looked = true;
        });
        break;
    case Topics:
    case News: {
        // The reload brings the same ids in the same number, so the rows cannot tell the old from
        // the new. The old line widgets go when a reply's rows are put in, and this pointer
        // turning null shows that it has happened.
        const QPointer<KelvoAnalystForum_Line> before = shown->findChild<KelvoAnalystForum_Line*>();
        probe.start();
        shown->refresh();
        QVERIFY(kelvoTestWaitFor([&] { return !before; }, kKelvoTestPatienceMs));
        QVERIFY(site.waitRows(shown, KelvoAnalystForum_Widget::kRows, kKelvoTestPatienceMs));
        // The first six of the reply, 1000 + 0 to 1000 + 5, in the reply's order.
        QCOMPARE(ForumTestSite::rowIds(shown), (QList<int>{1000, 1001, 1002, 1003, 1004, 1005}));
        looked = true;
        break;
    }
    }
    const qint64 longest = probe.longestHoldMs();
    qInfo("The GUI answered within %lld ms.", longest);
    QVERIFY2(longest < KelvoTest_GuiProbe::kReplyHoldBoundMs, qPrintable(QString::number(longest) + " ms"));
    // Without this, a run in which the dialog did not open would pass with nothing looked at.
    QVERIFY(looked);
}

void tst_ForumManyRecords::recordsNestedTooDeeplyAreLeftOutAndSaid_data()
{
    QTest::addColumn<bool>("boards");
    QTest::newRow("boards in the chooser") << true;
    QTest::newRow("categories in the chooser") << false;
}

void tst_ForumManyRecords::recordsNestedTooDeeplyAreLeftOutAndSaid()
{
    // Two records of the list nest past the bound, one of them a hundred
    // thousand levels: the others are read and offered, and the chooser
    // says what it left out, as it says what it cuts of a long list.
    QFETCH(bool, boards);
    ForumTestSite site;
    site.addDefaultContent();
    // For two levels this gives <b><b>x</b></b>. The text is well-formed, so its depth is the sole
    // reason to leave the record out.
    const auto nested = [](int levels) {
        return QByteArray("<b>").repeated(levels) + "x" + QByteArray("</b>").repeated(levels);
    };
    // The <b> elements sit inside the record's own elements, so kMaxDepth of them already go past
    // the bound. The pair covers a title near the bound and one far beyond it.
    const QList<QByteArray> titles{nested(XmlRecordReader::kMaxDepth), nested(100000)};
    QByteArray reply;
    // Goes in before the second <item> of the reply, between plain records: a reader that stopped
    // at the deep ones would offer one record instead of three.
    QByteArray deep;
    if (boards) {
        reply = KelvoTest_ForumSite::boardsReply({{2, 2, QStringLiteral("行情"), QString(), false, 0},
                                                  {3, 1, QStringLiteral("现货"), QString(), false, 0},
                                                  {4, 3, QStringLiteral("交流"), QString(), false, 0}});
        for (int i = 0; i < titles.size(); ++i)
            deep += "<item><id>" + QByteArray::number(50 + i) + "</id><displayorder>9</displayorder><name>"
                + titles.at(i) + "</name><isprivacy>false</isprivacy></item>";
    } else {
        reply = KelvoTest_ForumSite::categoriesReply({{5, QStringLiteral("要闻"), QString(), 0},
                                                      {6, QStringLiteral("国内"), QString(), 5},
                                                      {8, QStringLiteral("国际"), QString(), 0}});
        for (int i = 0; i < titles.size(); ++i)
            deep += "<item><ID>" + QByteArray::number(50 + i) + "</ID><Title>" + titles.at(i)
                + "</Title><ParentID>0</ParentID></item>";
    }
    // The deep records amid the others.
    reply.insert(reply.indexOf("<item>", reply.indexOf("<item>") + 1), deep);
    // Replaces the site's own answer for this one list; the other list and the posts still come
    // from the default content.
    site.http.setResponse(boards ? "/forum/admin/queryforum.ashx?uid=7" : "/forum/admin/newshandler.ashx?action=category",
                          KelvoTest_HttpResponder::ok(reply));

    KelvoTest_GuiProbe probe;
    probe.start();
    KelvoAnalystForum_MainWindow* page = site.load();
    QVERIFY(page);
    page->resize(1200, 217);
    page->show();
    QVERIFY(kelvoTestWaitForExposed(page));
    QVERIFY(site.waitLoaded());
    KelvoAnalystForum_Widget* panel = site.panel(boards ? "w0" : "w1");
    bool looked = false;
    lookAtChooser(panel, [&](KelvoAnalystForum_SettingDialog* dialog) {
        QVERIFY(kelvoTestWaitForExposed(dialog));
        if (boards)
            QCOMPARE(dialog->findChild<QListWidget*>("listWidget")->count(), 3);
        else
            QCOMPARE(treeItems(dialog->findChild<QTreeWidget*>("treeWidget")), 3);
        auto* told = dialog->findChild<QLabel*>("lab_cut");
        QVERIFY(told->isVisible());
        // Both deep records are counted, the one near the bound like the extreme one, and none of
        // the three that are offered.
        QCOMPARE(told->text(), QStringLiteral("2个%1嵌套过深,未列出").arg(boards ? "板块" : "分类"));
        looked = true;
    });
    QVERIFY(looked);
    const qint64 longest = probe.longestHoldMs();
    QVERIFY2(longest < KelvoTest_GuiProbe::kReplyHoldBoundMs, qPrintable(QString::number(longest) + " ms"));
}

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(tst_ForumManyRecords)
#include "tst_ForumManyRecords.moc"
