/*
 * Loads the forum page from a ForumTestSite whose boards, categories, topics and news carry chosen
 * texts, then checks what panels, choosers and the notice do with them. Each test fills the site
 * first, calls load() and waits for rows in the panels it needs, since rows arrive only while the
 * event loop runs. The choosers are modal, so they are inspected from a timer queued before the
 * click that opens them. Several checks look for a closing "…", the sign that a long text was cut
 * before it was shown.
 */
#include "ForumTestSite.h"
#include "KelvoAnalystForum_Data.h"
#include "KelvoAnalystForum_Line.h"
#include "KelvoAnalystForum_MainWindow.h"
#include "KelvoAnalystForum_SettingDialog.h"
#include "KelvoAnalystForum_Widget.h"
#include "KelvoTest_GuiProbe.h"
#include "KelvoTest_WaitForExposed.h"
#include "KelvoTest_ReadTrap.h"
#include "KelvoTest_WaitFor.h"
#include "ServerText.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QTimer>
#include <QtTest>

namespace {

// Searches QApplication's top-level windows by object name and gives the first visible match, or
// null. A notice that is merely hidden is passed over, so it cannot be mistaken for the current
// one.
QWidget* openNotice()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("KelvoMessageNotifyRightBottomWidget") && window->isVisible())
            return window;
    }
    return nullptr;
}

// Whether the GUI thread still runs its event loop.
bool answers()
{
    // A zero timer fires only from the event loop, so the flag turns true once the loop comes
    // round to it. Work that holds the GUI thread delays it, and past kKelvoTestPatienceMs the
    // answer is false.
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    return kelvoTestWaitFor([&answered] { return answered; }, kKelvoTestPatienceMs);
}

// Runs `look` on the choice dialog the panel's setting button opens, then
// cancels it.
void lookAtChooser(KelvoAnalystForum_Widget* panel, const std::function<void(KelvoAnalystForum_SettingDialog*)>& look)
{
    // Queued before the click, because the click does not return until the dialog has closed: the
    // dialog's own modal loop fires this timer. Once lookAtChooser() returns, `look` has run and
    // callers can read what it stored.
    QTimer::singleShot(0, [look] {
        auto* dialog = qobject_cast<KelvoAnalystForum_SettingDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // A QVERIFY that fails inside `look` returns from `look` alone, so Cancel is still clicked
        // and the modal loop ends.
        look(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>("btn_cancel"), Qt::LeftButton);
    });
    QTest::mouseClick(panel->findChild<QPushButton*>("btn_setting"), Qt::LeftButton);
}

// The names a board chooser offers, as its boxes show them.
QStringList offeredBoards(KelvoAnalystForum_SettingDialog* dialog)
{
    // The name is on the check box set as the item's widget, not in the item itself, hence
    // itemWidget(). Names keep the row order, which chooserOffersWhatThePageRead() compares too.
    QStringList names;
    QListWidget* list = dialog->findChild<QListWidget*>("listWidget");
    for (int row = 0; row < list->count(); ++row)
        names.append(qobject_cast<QCheckBox*>(list->itemWidget(list->item(row)))->text());
    return names;
}

// Which step longNamesKeepGuiAnswering() puts under load. The value travels through the test table
// as an int, since Place is not declared to Qt's meta-type system.
enum Place { PageLoads, BoardChooser, CategoryChooser, TopicRows, NewsRows };

} // namespace

// Everything the forum server names: board names (the public panel's title
// and the private heading), topic and news titles and the notice's title.
class tst_ForumServerText : public QObject
{
    Q_OBJECT

private slots:
    void hostileTextsReadNothing_data();
    void hostileTextsReadNothing();
    void longTitleLeavesOtherPanelsTheirWidth();
    void longNamesKeepGuiAnswering_data();
    void longNamesKeepGuiAnswering();
    void chooserOffersWhatThePageRead();

private:
    // A member rather than a local: the data function takes the texts from it, and the test body,
    // run later, asks the same object whether it was opened.
    KelvoTest_ReadTrap m_trap;
};

void tst_ForumServerText::hostileTextsReadNothing_data()
{
    QTest::addColumn<QString>("text");
    for (const auto& hostile : m_trap.hostileTexts())
        QTest::newRow(qPrintable(hostile.first)) << hostile.second;
}

void tst_ForumServerText::hostileTextsReadNothing()
{
    QFETCH(QString, text);
    ForumTestSite site;
    // The same text goes into every name under test: both board names, a topic title in each board
    // (2 and 20) and a news title in category 5.
    site.site.setBoards({{2, 1, text, QString(), false, 0}, {20, 9, text, QString(), true, 7}});
    site.site.setCategories({{5, QStringLiteral("要闻"), QString(), 0}});
    KelvoTest_ForumSite::Topic topic = ForumTestSite::topic(101, 2);
    topic.title = text;
    site.site.addTopic(topic);
    topic = ForumTestSite::topic(102, 20);
    topic.title = text;
    site.site.addTopic(topic);
    site.site.addNews({201, 5, text, QDateTime::currentDateTime()});
    // Reset for each row before the page loads, so that what an earlier row left behind does not
    // count against this one.
    m_trap.reset();

    KelvoAnalystForum_MainWindow* page = site.load();
    QVERIFY(page);
    page->resize(1200, 217);
    page->show();
    QVERIFY(kelvoTestWaitForExposed(page));
    // One row in each of the three panels shows that the texts have arrived; without these waits
    // the trap could be asked before a label held one.
    QVERIFY(site.waitRows(site.panel("w0"), 1));
    QVERIFY(site.waitRows(site.panel("w1"), 1));
    QVERIFY(site.waitRows(site.panel("w2"), 1));
    // grab() renders the page into a pixmap, so the texts are laid out and painted here, whatever
    // the window system has drawn by now.
    page->grab();
    page->showNotice(text, site.base() + QStringLiteral("showtopic-101.aspx"));
    QWidget* notice = openNotice();
    QVERIFY(notice);
    notice->grab();

    // The pass through the event loop comes before the trap is read, so that a load a text set off
    // and left queued has its turn first.
    QVERIFY(answers());
    QVERIFY(!m_trap.opened());
    // openNotice() in the next row would find this notice if it stayed.
    delete notice;
}

void tst_ForumServerText::longTitleLeavesOtherPanelsTheirWidth()
{
    ForumTestSite site;
    site.addDefaultContent();
    KelvoTest_ForumSite::Topic topic = ForumTestSite::topic(150, 2);
    // 1 << 20 makes 1,048,576 characters without a single space.
    topic.title = QString(1 << 20, QChar(0x6c49));
    site.site.addTopic(topic);
    KelvoAnalystForum_MainWindow* page = site.load();
    // At a page width of 1200 each panel must stay wider than 1200 / 5 = 240 below. An even share
    // would be 400, so the bound leaves the layout room but catches a panel squeezed by its
    // neighbour's title.
    page->resize(1200, 217);
    page->show();
    QVERIFY(kelvoTestWaitForExposed(page));
    KelvoAnalystForum_Widget* w0 = site.panel("w0");
    // The default content gives this panel four rows; the long title is the fifth.
    QVERIFY(site.waitRows(w0, 5));
    QVERIFY(site.waitRows(site.panel("w2"), 1));
    QVERIFY(answers());
    // The three panels share the page; the long title ends in "…" within
    // its row.
    for (const char* name : {"w0", "w1", "w2"})
        QVERIFY2(site.panel(name)->width() > page->width() / 5, name);
    QLabel* title = nullptr;
    // Hidden rows are children of the panel as well, so they are skipped. If no visible row has id
    // 150, `title` stays null and the check after the loop reports it before the pointer is used.
    for (KelvoAnalystForum_Line* row : w0->findChildren<KelvoAnalystForum_Line*>()) {
        if (!row->isHidden() && row->id() == 150)
            title = row->findChild<QLabel*>(QStringLiteral("lab1"));
    }
    QVERIFY(title);
    QVERIFY(title->text().endsWith(QChar(0x2026)));
    QVERIFY(title->geometry().right() < w0->width());
}

void tst_ForumServerText::longNamesKeepGuiAnswering_data()
{
    QTest::addColumn<int>("place");
    QTest::newRow("board names as the page loads") << int(PageLoads);
    QTest::newRow("board names in the chooser") << int(BoardChooser);
    QTest::newRow("category titles in the chooser") << int(CategoryChooser);
    QTest::newRow("topic titles as a panel reloads") << int(TopicRows);
    QTest::newRow("news titles as a panel reloads") << int(NewsRows);
}

void tst_ForumServerText::longNamesKeepGuiAnswering()
{
    // 25 names of 400,000 characters each held the program for seconds as
    // the page loaded and each time the chooser opened.
    QFETCH(int, place);
    // The number stands in front, so names stay distinct even when cut: longName(3, 5) is
    // "板块3nnnnn".
    const auto longName = [](int n, int length) {
        return QStringLiteral("板块%1").arg(n) + QString(length, QLatin1Char('n'));
    };
    ForumTestSite site;
    QList<KelvoTest_ForumSite::Board> boards;
    QList<KelvoTest_ForumSite::Category> categories;
    for (int i = 0; i < 25; ++i) {
        // 25 × 400,000 makes over ten million characters of board names, 25 × 100,000 over two and
        // a half million of category titles. The topics below go to the first board, 2, and the
        // news to the first category, 40.
        boards.append({2 + i, 1 + i, longName(i, 400000), QString(), false, 0});
        categories.append({40 + i, longName(i, 100000), QString(), 0});
    }
    site.site.setBoards(boards);
    site.site.setCategories(categories);
    for (int i = 0; i < KelvoAnalystForum_Widget::kRows; ++i) {
        KelvoTest_ForumSite::Topic topic = ForumTestSite::topic(101 + i, 2);
        topic.title = longName(i, 400000);
        site.site.addTopic(topic);
        site.site.addNews({201 + i, 40, longName(i, 400000), QDateTime::currentDateTime()});
    }
    // Started before load(), so that the page load itself is under the probe. The rows that
    // measure a later step start it again once the panels are filled.
    KelvoTest_GuiProbe probe;
    probe.start();
    KelvoAnalystForum_MainWindow* page = site.load();
    QVERIFY(page);
    page->resize(1200, 217);
    page->show();
    QVERIFY(kelvoTestWaitForExposed(page));
    KelvoAnalystForum_Widget* w0 = site.panel("w0");
    KelvoAnalystForum_Widget* w1 = site.panel("w1");
    // Megabytes to read: on a loaded machine that takes long, away from
    // the GUI thread.
    QVERIFY(site.waitRows(w0, KelvoAnalystForum_Widget::kRows, kKelvoTestPatienceMs));
    QVERIFY(site.waitRows(w1, KelvoAnalystForum_Widget::kRows, kKelvoTestPatienceMs));

    // Set as the last step of each case. A chooser that never opened, or a check that left its
    // lambda early, leaves it false, which the check after the switch turns into a failure.
    bool looked = false;
    if (place != PageLoads)
        probe.start();
    switch (place) {
    case PageLoads:
        // The panel's title names its boards, cut.
        QVERIFY(w0->findChild<QLabel*>("forum_title")->text().endsWith(QChar(0x2026)));
        looked = true;
        break;
    case BoardChooser:
        lookAtChooser(w0, [&looked](KelvoAnalystForum_SettingDialog* dialog) {
            QListWidget* list = dialog->findChild<QListWidget*>("listWidget");
            QCOMPARE(list->count(), 25);
            // Each name on one line, cut with "…" within its box.
            QVERIFY(kelvoTestWaitForExposed(dialog));
            for (int row = 0; row < list->count(); ++row) {
                auto* box = qobject_cast<QCheckBox*>(list->itemWidget(list->item(row)));
                QVERIFY(kelvoTestWaitFor([box] { return box->text().endsWith(QChar(0x2026)); }, kKelvoTestPatienceMs));
                QVERIFY(box->fontMetrics().horizontalAdvance(box->text()) < box->width());
                // An item widget is a child of the list's viewport, so its right edge compares
                // directly with the viewport's width.
                QVERIFY(box->geometry().right() <= list->viewport()->width());
            }
            QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
            looked = true;
        });
        break;
    case CategoryChooser:
        lookAtChooser(w1, [&looked](KelvoAnalystForum_SettingDialog* dialog) {
            // The bound kMaxChars + 1 below counts the "…" after the cut. It is checked on the
            // items' own text, since eliding in the view alone would leave the long strings in the
            // tree.
            QTreeWidget* tree = dialog->findChild<QTreeWidget*>("treeWidget");
            QVERIFY(kelvoTestWaitForExposed(dialog));
            QCOMPARE(tree->topLevelItemCount(), 25);
            // Cut where read, elided where shown.
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                QVERIFY((*it)->text(0).size() <= ServerText::kMaxChars + 1 && (*it)->text(0).endsWith(QChar(0x2026)));
            QCOMPARE(tree->textElideMode(), Qt::ElideRight);
            QCOMPARE(tree->horizontalScrollBar()->maximum(), 0);
            looked = true;
        });
        break;
    case TopicRows:
    case NewsRows: {
        KelvoAnalystForum_Widget* panel = place == TopicRows ? w0 : w1;
        // The QPointer turns null when the row is destroyed. Waiting for that shows that the
        // reload has replaced the rows; waitRows() alone could be satisfied by the old ones.
        const QPointer<KelvoAnalystForum_Line> before = panel->findChild<KelvoAnalystForum_Line*>();
        panel->refresh();
        QVERIFY(kelvoTestWaitFor([&] { return !before; }, kKelvoTestPatienceMs));
        QVERIFY(site.waitRows(panel, KelvoAnalystForum_Widget::kRows));
        for (KelvoAnalystForum_Line* row : panel->findChildren<KelvoAnalystForum_Line*>()) {
            if (!row->isHidden())
                QVERIFY(row->findChild<QLabel*>("lab1")->text().endsWith(QChar(0x2026)));
        }
        looked = true;
        break;
    }
    }
    QVERIFY(looked);
    const qint64 longest = probe.longestHoldMs();
    qInfo("The GUI answered within %lld ms.", longest);
    QVERIFY2(longest < KelvoTest_GuiProbe::kHoldBoundMs, qPrintable(QString::number(longest) + " ms"));
}

void tst_ForumServerText::chooserOffersWhatThePageRead()
{
    // The chooser offers the board list the page read, not a second reading
    // of the stored copy.
    ForumTestSite site;
    site.addDefaultContent();
    site.load();
    KelvoAnalystForum_Widget* w0 = site.panel("w0");
    QVERIFY(site.waitRows(w0, 4));
    // Overwritten only after the rows are there, so the page has read its own list by then. The
    // stored reply now names a single board, "别的": a chooser that read it would offer that name
    // instead of the three expected.
    QVERIFY(KelvoAnalystForum_Data::saveValue(QStringLiteral("forumvalue.data"),
                                              KelvoTest_ForumSite::boardsReply({{99, 1, QStringLiteral("别的"), QString(),
                                                                                 false, 0}})));
    QStringList offered;
    lookAtChooser(w0, [&offered](KelvoAnalystForum_SettingDialog* dialog) { offered = offeredBoards(dialog); });
    QCOMPARE(offered, (QStringList{"行情", "现货", "交流"}));
}

QTEST_MAIN(tst_ForumServerText)
#include "tst_ForumServerText.moc"
