#include "ForumTestSite.h"
#include "KelvoAnalystForum_Line.h"
#include "KelvoAnalystForum_MainWindow.h"
#include "KelvoAnalystForum_Widget.h"
#include "KelvoTest_ReadTrap.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QtTest>

namespace {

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
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    return QTest::qWaitFor([&answered] { return answered; }, 5000);
}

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

private:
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
    site.site.setBoards({{2, 1, text, QString(), false, 0}, {20, 9, text, QString(), true, 7}});
    site.site.setCategories({{5, QStringLiteral("要闻"), QString(), 0}});
    KelvoTest_ForumSite::Topic topic = ForumTestSite::topic(101, 2);
    topic.title = text;
    site.site.addTopic(topic);
    topic = ForumTestSite::topic(102, 20);
    topic.title = text;
    site.site.addTopic(topic);
    site.site.addNews({201, 5, text, QDateTime::currentDateTime()});
    m_trap.reset();

    KelvoAnalystForum_MainWindow* page = site.load();
    QVERIFY(page);
    page->resize(1200, 217);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QVERIFY(site.waitRows(site.panel("w0"), 1));
    QVERIFY(site.waitRows(site.panel("w1"), 1));
    QVERIFY(site.waitRows(site.panel("w2"), 1));
    page->grab();
    page->showNotice(text, site.base() + QStringLiteral("showtopic-101.aspx"));
    QWidget* notice = openNotice();
    QVERIFY(notice);
    notice->grab();

    QVERIFY(answers());
    QVERIFY(!m_trap.opened());
    delete notice;
}

void tst_ForumServerText::longTitleLeavesOtherPanelsTheirWidth()
{
    ForumTestSite site;
    site.addDefaultContent();
    KelvoTest_ForumSite::Topic topic = ForumTestSite::topic(150, 2);
    topic.title = QString(1 << 20, QChar(0x6c49));
    site.site.addTopic(topic);
    KelvoAnalystForum_MainWindow* page = site.load();
    page->resize(1200, 217);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    KelvoAnalystForum_Widget* w0 = site.panel("w0");
    QVERIFY(site.waitRows(w0, 5));
    QVERIFY(site.waitRows(site.panel("w2"), 1));
    QVERIFY(answers());
    // The three panels share the page; the long title ends in "…" within
    // its row.
    for (const char* name : {"w0", "w1", "w2"})
        QVERIFY2(site.panel(name)->width() > page->width() / 5, name);
    QLabel* title = nullptr;
    for (KelvoAnalystForum_Line* row : w0->findChildren<KelvoAnalystForum_Line*>()) {
        if (!row->isHidden() && row->id() == 150)
            title = row->findChild<QLabel*>(QStringLiteral("lab1"));
    }
    QVERIFY(title);
    QVERIFY(title->text().endsWith(QChar(0x2026)));
    QVERIFY(title->geometry().right() < w0->width());
}

QTEST_MAIN(tst_ForumServerText)
#include "tst_ForumServerText.moc"
