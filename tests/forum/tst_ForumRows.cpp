/*
 * Checks how forum and news rows draw their titles, icons and times, which addresses their clicks
 * open, and how the selection dialog changes what a panel loads. Some tests feed a bare row
 * directly and read its child labels by object name. Others start a test site, load it, click, and
 * then compare the launcher's addresses, the recorded requests or the saved selection. Dialog
 * tests must queue their handler before the click, because the click does not return until the
 * modal dialog closes.
 */
#include "ForumTestSite.h"
#include "KelvoAnalystForum_Data.h"
#include "KelvoAnalystForum_Line.h"
#include "KelvoAnalystForum_LoginQuery.h"
#include "KelvoAnalystForum_MainWindow.h"
#include "KelvoAnalystForum_SettingDialog.h"
#include "KelvoAnalystForum_Widget.h"
#include "KelvoTest_ProcessCounts.h"
#include "KelvoTest_WaitFor.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Login part expected in addresses on the forum's own server. It carries no separator, so
// expectations put "?" before it, or "&" when the address already has a query.
const QString kLogin = QStringLiteral("username=demo&password=629ecde99b6124eda55916d7ee4a0ae8");

// Stops at the first pixel that passes the test. An image without pixels gives false, so a check
// that a colour is absent means something only if the picture was really painted.
bool hasColour(const QImage& image, const std::function<bool(QColor)>& test)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (test(image.pixelColor(x, y)))
                return true;
        }
    }
    return false;
}

QLabel* label(QWidget* row, const char* name)
{
    // The search goes through all descendants and gives null for an unknown name. Callers use the
    // result unchecked, so renaming a label in the row crashes these tests instead of failing
    // them.
    return row->findChild<QLabel*>(QLatin1String(name));
}

// Accepts the modal dialog that opens next, after `act` has run on it.
void whenDialogOpens(const std::function<void(KelvoAnalystForum_SettingDialog*)>& act)
{
    // The zero timer fires only once an event loop runs, which here is the dialog's own loop
    // inside the click. Call this before the click: afterwards would be too late, as the click
    // would already be waiting on the dialog. The lambda copies act because this function returns
    // before it runs.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<KelvoAnalystForum_SettingDialog*>(QApplication::activeModalWidget());
        // If no such dialog is active when the timer fires, nothing is accepted and act never
        // runs; the timer does not try again.
        if (!dialog)
            return;
        act(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>("btn_ok"), Qt::LeftButton);
    });
}

// Walks the whole tree, nested items included, and returns the first match. A missing id converts
// to 0, so searching for 0 would also match an item that holds no number.
QTreeWidgetItem* treeItem(QTreeWidget* tree, int id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == id)
            return *it;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data instead fills the table for the
// test of the same name, which then runs once per row.
class tst_ForumRows : public QObject
{
    Q_OBJECT

private slots:
    void topicIcons();
    void greyedTitles_data();
    void greyedTitles();
    void titlesTakeTheRowsWidth_data();
    void titlesTakeTheRowsWidth();
    void timeTexts_data();
    void timeTexts();
    void rowsOpenPostsWithLogin();
    void moreButton_data();
    void moreButton();
    void titlesLoadNothing();
    void categoryTree();
    void sameLeavesChangeNothing();
    void sameBoardsReload();
};

void tst_ForumRows::topicIcons()
{
    ForumTestSite site;
    KelvoAnalystForum_Data data;
    QWidget panel;
    auto* row = new KelvoAnalystForum_Line(&panel);
    KelvoAnalystForum_Topic topic;
    topic.id = 9;
    topic.attachment = 2;
    // 3 << 5 is 96, the value 3 placed from bit 5 upward. Together with attachment 2 and the two
    // named flags it has to give four icons in exactly the order compared below.
    topic.flags = KelvoAnalystForum_Topic::New | KelvoAnalystForum_Topic::Replied | (3 << 5);
    row->setTopic(topic);
    QCOMPARE(row->icons(), (QVector<int>{1, 5, 6, 4}));
    QLabel* icons = label(row, "lab2");
    QVERIFY(icons->minimumWidth() >= 80);
    const QImage picture = icons->grab().toImage();
    // The column checks below read up to x = 79, so a narrower picture would put them outside the
    // image.
    QVERIFY(picture.width() >= 80);
    // Each icon's 16 columns at 20 * i hold paint; the gaps and what lies
    // right of the fourth are background.
    const QColor background = picture.pixelColor(picture.width() - 1, 0);
    // Covers columns from left up to but not including right, over the full height. For i = 1 the
    // icon is columns 20 to 35 and its gap 36 to 39.
    const auto painted = [&](int left, int right) {
        for (int x = left; x < right; ++x) {
            for (int y = 0; y < picture.height(); ++y) {
                if (picture.pixelColor(x, y) != background)
                    return true;
            }
        }
        return false;
    };
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(painted(20 * i, 20 * i + 16), qPrintable(QString::number(i)));
        QVERIFY2(!painted(20 * i + 16, 20 * i + 20), qPrintable(QString::number(i)));
    }
    QVERIFY(!painted(76, picture.width()));
    // The panel is never shown, so isVisible would be false for every label; isHidden tells which
    // ones the row itself has put away.
    QVERIFY(!label(row, "lab2")->isHidden());
    QVERIFY(label(row, "lab0")->isHidden());

    // The same row is filled again on purpose: icons and marks of the previous content must go
    // when new content arrives, first from topic to topic, then from topic to news.
    topic.flags = KelvoAnalystForum_Topic::Top;
    topic.attachment = 0;
    row->setTopic(topic);
    QVERIFY(row->icons().isEmpty());
    QVERIFY(label(row, "lab2")->isHidden());
    QVERIFY(!label(row, "lab3")->isHidden());

    KelvoAnalystForum_News news;
    news.title = QStringLiteral("新闻");
    row->setNews(news);
    QVERIFY(!label(row, "lab0")->isHidden());
    QVERIFY(label(row, "lab3")->isHidden());
}

void tst_ForumRows::greyedTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("plain") << "价格上涨" << true;
    // Capitals here and mixed case in the next row show that the match must ignore case. The next
    // title holds no STYLE=, so it has to be greyed on its own account.
    QTest::newRow("STYLE= in capitals") << "<span STYLE=\"color:red\">x</span>" << false;
    QTest::newRow("underline") << "<u Text-Decoration:Underline>x</u>" << false;
    QTest::newRow("bold markup") << "<b>x</b>" << true;
}

void tst_ForumRows::greyedTitles()
{
    QFETCH(QString, title);
    KelvoAnalystForum_Line row;
    KelvoAnalystForum_Topic topic;
    topic.title = title;
    row.setTopic(topic);
    QTEST(label(&row, "lab1")->isEnabled(), "enabled");
}

void tst_ForumRows::titlesTakeTheRowsWidth_data()
{
    QTest::addColumn<bool>("news");
    QTest::addColumn<QString>("title");
    // An empty value means the title must be cut; the test then checks the ending and the width
    // instead of an exact text, which would depend on the font.
    QTest::addColumn<QString>("shown");
    const QString fits = QStringLiteral("白银价格今日小幅上涨，市场交投活跃");
    QTest::newRow("topic that fits: whole") << false << fits << fits;
    QTest::newRow("news that fits: whole") << true << fits << fits;
    QTest::newRow("markup on two lines: one line")
        << false << QStringLiteral("<p>白银上涨</p><p>黄金下跌</p>") << QStringLiteral("白银上涨 黄金下跌");
    QTest::newRow("topic too long: cut with the mark") << false << QString(400000, QChar(0x6c49)) << QString();
    QTest::newRow("news too long: cut with the mark") << true << QString(400000, QLatin1Char('w')) << QString();
}

void tst_ForumRows::titlesTakeTheRowsWidth()
{
    // A row of a forum or news list gives its title all the width the
    // other parts leave: a title is cut only when that is too little, and
    // then ends in "…".
    QFETCH(bool, news);
    QFETCH(QString, title);
    QFETCH(QString, shown);
    KelvoAnalystForum_Line row;
    if (news) {
        KelvoAnalystForum_News item;
        item.title = title;
        row.setNews(item);
    } else {
        KelvoAnalystForum_Topic item;
        item.title = title;
        row.setTopic(item);
    }
    row.resize(700, 28);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row, kKelvoTestPatienceMs));
    QLabel* lab1 = label(&row, "lab1");
    // The layout may settle only after the window is exposed, so the width is polled rather than
    // read once.
    QTRY_VERIFY_WITH_TIMEOUT(lab1->width() > 500, kKelvoTestPatienceMs);
    QVERIFY(lab1->geometry().right() < row.width());
    if (!shown.isEmpty()) {
        QCOMPARE(lab1->text(), shown);
        return;
    }
    QVERIFY(lab1->text().endsWith(QChar(0x2026)));
    // The cut text must fit the label yet fill more than half of it, which catches cutting too
    // early as well as too late. With 560 pixels of content, 281 to 560 would pass.
    QVERIFY(lab1->fontMetrics().horizontalAdvance(lab1->text()) <= lab1->contentsRect().width());
    QVERIFY(lab1->fontMetrics().horizontalAdvance(lab1->text()) > lab1->contentsRect().width() / 2);
}

void tst_ForumRows::timeTexts_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    const QDate today(2014, 11, 3);
    QTest::newRow("today") << QDateTime(today, QTime(0, 0, 5)) << "00:00:05";
    // Only about 15 hours before the reference time of 15:00, yet "yesterday": calendar days
    // count, not spans of 24 hours.
    QTest::newRow("yesterday late") << QDateTime(today.addDays(-1), QTime(23, 59, 59)) << "昨天";
    QTest::newRow("two days back") << QDateTime(today.addDays(-2), QTime(12, 0)) << "11月01日";
    // A future day is neither today nor yesterday and falls back to the date form.
    QTest::newRow("tomorrow") << QDateTime(today.addDays(1), QTime(1, 0)) << "11月04日";
}

void tst_ForumRows::timeTexts()
{
    QFETCH(QDateTime, time);
    // The current time is passed in, so the result does not depend on the day the test runs.
    QTEST(KelvoAnalystForum_Line::timeText(time, QDateTime(QDate(2014, 11, 3), QTime(15, 0))), "text");
}

void tst_ForumRows::rowsOpenPostsWithLogin()
{
    ForumTestSite site;
    site.load();
    KelvoAnalystForum_Line row;
    row.resize(300, 28);
    KelvoAnalystForum_Topic topic;
    topic.id = 12;
    row.setTopic(topic);
    QTest::mousePress(&row, Qt::LeftButton, {}, QPoint(10, 10));
    // The row is 28 high, so a release at y = 40 lies outside it and must cancel the press. The
    // click after it shows that a press and release inside do open the post.
    QTest::mouseRelease(&row, Qt::LeftButton, {}, QPoint(10, 40));
    QVERIFY(site.launcher.urls.isEmpty());
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(10, 10));
    KelvoAnalystForum_News news;
    news.id = 5;
    row.setNews(news);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(site.launcher.urls, (QList<QUrl>{QUrl(site.base() + "showtopic-12.aspx?" + kLogin),
                                              QUrl(site.base() + "news/newsdetail.aspx?id=5&" + kLogin)}));
}

void tst_ForumRows::moreButton_data()
{
    QTest::addColumn<QString>("categoryUrl");
    QTest::addColumn<QString>("opened");
    // BASE stands for the site's address, which is known only once the site exists; the test
    // replaces it in both columns.
    QTest::newRow("one board without path") << QString() << "BASEshowforum-2.aspx?" + kLogin;
    QTest::newRow("a category on the forum server")
        << "BASEnews/list.aspx?c=1" << "BASEnews/list.aspx?c=1&" + kLogin;
    QTest::newRow("a foreign category gets no login") << "http://127.0.0.2:81/news/" << "http://127.0.0.2:81/news/";
    // Host and port must both match the forum server before the login is added; otherwise the
    // password would travel to another server.
    QTest::newRow("another port is foreign") << "http://127.0.0.1:1/x" << "http://127.0.0.1:1/x";
    QTest::newRow("javascript opens nothing") << "javascript:alert(1)" << QString();
}

void tst_ForumRows::moreButton()
{
    QFETCH(QString, categoryUrl);
    QFETCH(QString, opened);
    ForumTestSite site;
    site.load();
    categoryUrl.replace("BASE", site.base());
    opened.replace("BASE", site.base());
    // The row's tag decides which kind of panel is built, so renaming that row in the table means
    // changing this text too.
    const bool boards = QTest::currentDataTag() == QByteArray("one board without path");
    KelvoAnalystForum_Widget panel(boards ? KelvoAnalystForum_Widget::Boards : KelvoAnalystForum_Widget::News);
    if (boards) {
        auto board = ForumBoardPtr::create();
        board->id = 2;
        panel.setForumIds({board});
    } else {
        auto category = ForumCategoryPtr::create();
        category->id = 6;
        category->url = categoryUrl;
        panel.setNewsIds({category});
    }
    QTest::mouseClick(panel.findChild<QPushButton*>("btn_more"), Qt::LeftButton);
    QCOMPARE(site.launcher.urls, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
}

void tst_ForumRows::titlesLoadNothing()
{
    QTemporaryDir dir;
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = dir.filePath("red.png");
    QVERIFY(red.save(path));
    KelvoAnalystForum_Line row;
    KelvoAnalystForum_News news;
    // Offers the same red picture as a style background, as an image by file URL and as an image
    // by plain path, so that a loader honouring just one of these forms would still show up as
    // red.
    news.title = "<p style=\"background-image:url(" + QUrl::fromLocalFile(path).toString() + ")\"><img src=\""
        + QUrl::fromLocalFile(path).toString() + "\"><img src=\"" + path + "\">图<a href=\"http://127.0.0.1/\">a</a></p>";
    row.setNews(news);
    row.resize(300, 28);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row, kKelvoTestPatienceMs));
    const QImage picture = row.grab().toImage();
    QVERIFY(!hasColour(picture, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }));
    QVERIFY(!label(&row, "lab1")->openExternalLinks());
    QVERIFY(!(label(&row, "lab1")->textInteractionFlags() & Qt::LinksAccessibleByMouse));
}

void tst_ForumRows::categoryTree()
{
    ForumTestSite site;
    KelvoAnalystForum_Data data;
    // The last number of an entry is its parent: 6 and 7 hang under 5. The fourth entry has 0 both
    // as its id and as its parent, and must not end up as its own child.
    QVERIFY(KelvoAnalystForum_Data::saveValue(
        "newsvalue.data", KelvoTest_ForumSite::categoriesReply({{5, "要闻", QString(), 0},
                                                                  {6, "国内", QString(), 5},
                                                                  {7, "国际", QString(), 5},
                                                                  {0, "空", QString(), 0}})));
    KelvoAnalystForum_SettingDialog dialog;
    // Only leaf 6 is chosen, so its parent 5, with one of two children checked, has to appear
    // partly checked.
    dialog.prepare(false, {6});
    auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
    QTreeWidgetItem* five = treeItem(tree, 5);
    QVERIFY(five);
    QCOMPARE(five->childCount(), 2);
    QCOMPARE(treeItem(tree, 6)->checkState(0), Qt::Checked);
    QCOMPARE(treeItem(tree, 7)->checkState(0), Qt::Unchecked);
    QCOMPARE(five->checkState(0), Qt::PartiallyChecked);
    QVERIFY(five->isExpanded());
    // The category without ID and ParentID stands once, at the top.
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(treeItem(tree, 0)->childCount(), 0);

    // Checking a parent passes down to its children, and a change in a child passes back up: with
    // 7 off again, 5 returns to partly checked.
    five->setCheckState(0, Qt::Checked);
    QCOMPARE(treeItem(tree, 6)->checkState(0), Qt::Checked);
    QCOMPARE(treeItem(tree, 7)->checkState(0), Qt::Checked);
    treeItem(tree, 7)->setCheckState(0, Qt::Unchecked);
    QCOMPARE(five->checkState(0), Qt::PartiallyChecked);
    QVERIFY(dialog.findChild<QPushButton*>("btn_ok")->isEnabled());
    treeItem(tree, 6)->setCheckState(0, Qt::Unchecked);
    // With this last one off nothing in the tree is checked, and an empty selection must not be
    // confirmable.
    treeItem(tree, 0)->setCheckState(0, Qt::Unchecked);
    QCOMPARE(five->checkState(0), Qt::Unchecked);
    QVERIFY(!dialog.findChild<QPushButton*>("btn_ok")->isEnabled());
}

void tst_ForumRows::sameLeavesChangeNothing()
{
    ForumTestSite site;
    site.addDefaultContent();
    // Made before anything is asked: at rest again, every transfer since has
    // ended, its request on record and its end taken.
    const KelvoTest_ProcessCounts rest;
    site.load();
    KelvoAnalystForum_Widget* w1 = site.panel("w1");
    QVERIFY(site.waitRows(w1, 2));
    // Marks the end of the log so far; mid(requests) below then looks only at requests made after
    // this point.
    const int requests = site.http.requests().size();
    const QString file = site.home.dirBase() + "forum/newsselect.data";
    // Chosen by default: 5 and 6. 5 is an inner category: the tree shows
    // it partly checked, so confirming the tree as shown chooses 6 alone.
    whenDialogOpens([](KelvoAnalystForum_SettingDialog*) {});
    QTest::mouseClick(w1->findChild<QPushButton*>("btn_setting"), Qt::LeftButton);
    QCOMPARE(w1->ids(), QSet<int>{6});
    QCOMPARE(KelvoAnalystForum_Data::readSelection("newsselect.data"), QList<int>{6});
    // The other panels may still be loading: look for this panel's reload.
    const QString reload = QStringLiteral("/forum/admin/newshandler.ashx?action=news&category=6&count=6&index=1");
    QVERIFY(
        kelvoTestWaitFor([&] { return site.http.requests().mid(requests).contains(reload); }, kKelvoTestPatienceMs));

    // The same leaves again: no reload, the file as it was.
    const QDateTime written = QFileInfo(file).lastModified();
    // Lets the clock move on, so that a rewrite of the file would show as a different modification
    // time.
    QTest::qWait(20);
    whenDialogOpens([](KelvoAnalystForum_SettingDialog*) {});
    QTest::mouseClick(w1->findChild<QPushButton*>("btn_setting"), Qt::LeftButton);
    // Waiting for rest gives an unwanted second reload time to be recorded; counting straight
    // after the click could miss it. The one match left is the reload from the first confirmation.
    QVERIFY2(rest.waitForRest(), qPrintable(rest.describe()));
    QCOMPARE(site.http.requests().mid(requests).count(reload), 1);
    QCOMPARE(QFileInfo(file).lastModified(), written);
    QCOMPARE(w1->ids(), QSet<int>{6});
}

void tst_ForumRows::sameBoardsReload()
{
    ForumTestSite site;
    site.addDefaultContent();
    site.load();
    KelvoAnalystForum_Widget* w0 = site.panel("w0");
    QVERIFY(site.waitRows(w0, 4));
    const int requests = site.requestCount("admin/query.ashx");
    QStringList offered;
    // Capturing by reference works because the handler runs inside the click below, while offered
    // still exists. A checked board is noted with "+" after its name.
    whenDialogOpens([&offered](KelvoAnalystForum_SettingDialog* dialog) {
        QListWidget* list = dialog->findChild<QListWidget*>("listWidget");
        for (int row = 0; row < list->count(); ++row)
            offered.append(qobject_cast<QCheckBox*>(list->itemWidget(list->item(row)))->text()
                           + (qobject_cast<QCheckBox*>(list->itemWidget(list->item(row)))->isChecked() ? "+" : ""));
    });
    QTest::mouseClick(w0->findChild<QPushButton*>("btn_setting"), Qt::LeftButton);
    // Public boards only, by display order, the chosen ones checked.
    QCOMPARE(offered, (QStringList{"行情+", "现货+", "交流+"}));
    // Unlike the news leaves, confirming an unchanged choice of boards must ask the server again,
    // here with one more query.
    QVERIFY(
        kelvoTestWaitFor([&] { return site.requestCount("admin/query.ashx") == requests + 1; }, kKelvoTestPatienceMs));
    QCOMPARE(KelvoAnalystForum_Data::readSelection("forumselect.data").size(), 3);
    QVERIFY(site.waitRows(w0, 4));
}

// Supplies main with a QApplication, which the widgets need. The .moc include is required because
// the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(tst_ForumRows)
#include "tst_ForumRows.moc"
