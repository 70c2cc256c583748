/*
 * Runs a forum page against a local server for the tests: writes a configuration file that names
 * the server, passes requests on to a scripted site, and reads back what the page shows. Content
 * goes into the site first, then load() creates the page and waits for it. waitLoaded() and
 * panel() search the page pointer that load() sets, so they can be used only after it.
 */
#include "ForumTestSite.h"

#include "GbkCodec.h"
#include "IForumInterface.h"
#include "KelvoAnalystForum_Line.h"
#include "KelvoAnalystForum_MainWindow.h"
#include "KelvoAnalystForum_Widget.h"
#include "KelvoTest_WaitFor.h"

#include <QFile>
#include <QLayout>
#include <QStackedWidget>
#include <QPushButton>

ForumTestSite::ForumTestSite(const QString& defaultforum, const QString& defaultnews)
    : site(QStringLiteral("/forum/"))
{
    // The handler refers to the site member through this, so the object has to stay where it is
    // while the server answers.
    http.setHandler([this](const QString& target, KelvoTest_HttpResponder::Response* response) {
        return site.answer(target, response);
    });
    const QString path = m_dir.filePath(QStringLiteral("Configs.xml"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // The bytes have to match the encoding the XML declaration names. The three texts go in
        // unescaped and in one pass, so a %1 inside a default name is not replaced again.
        file.write(GbkCodec::fromUnicode(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?><allConfigs><sysInfo><name>论坛</name>"
                           "<pinyin>kelvotest</pinyin></sysInfo><forum><url>%1</url><defaultforum>%2</defaultforum>"
                           "<defaultnews>%3</defaultnews></forum></allConfigs>")
                .arg(base(), defaultforum, defaultnews)));
        file.close();
    }
    config.reset(new KelvoAnalyst_ConfigHelper(path));
    config->userId = 7;
    config->userName = QStringLiteral("demo");
    config->password = QStringLiteral("demo123");
}

ForumTestSite::~ForumTestSite()
{
    // Runs before the members are destroyed, so the page goes while server, configuration and data
    // folder still exist. Deleting null does nothing.
    delete IForumInterface::sMainWindow.data();
}

QString ForumTestSite::base() const
{
    return http.url(QStringLiteral("/forum/"));
}

KelvoTest_ForumSite::Topic ForumTestSite::topic(int id, int fid, int minutesAgo)
{
    KelvoTest_ForumSite::Topic topic;
    topic.id = id;
    topic.fid = fid;
    topic.title = QStringLiteral("话题%1").arg(id);
    topic.dt = QDateTime::currentDateTime().addSecs(-60 * minutesAgo - 3600 * 0);
    // Equal times describe a topic without replies.
    topic.lastpost = topic.dt;
    return topic;
}

void ForumTestSite::addDefaultContent()
{
    site.setBoards({{2, 2, QStringLiteral("现货"), QString(), false, 0},
                    {3, 1, QStringLiteral("行情"), QString(), false, 0},
                    {4, 3, QStringLiteral("交流"), QString(), false, 0},
                    {20, 9, QStringLiteral("会员"), QString(), true, 7}});
    site.setCategories({{5, QStringLiteral("要闻"), QString(), 0},
                        {6, QStringLiteral("国内"), QString(), 5},
                        {7, QStringLiteral("国际"), QString(), 5},
                        {8, QStringLiteral("公告"), QString(), 0}});
    int minutes = 100;
    for (int id = 101; id <= 104; ++id)
        site.addTopic(topic(id, 2 + (id % 3), minutes--));
    site.addTopic(topic(120, 20, minutes--));
    for (int id = 201; id <= 203; ++id) {
        KelvoTest_ForumSite::News news;
        news.id = id;
        news.category = id == 203 ? 8 : 6;
        news.title = QStringLiteral("新闻%1").arg(id);
        news.creattime = QDateTime::currentDateTime().addSecs(-60 * minutes--);
        site.addNews(news);
    }
}

KelvoAnalystForum_MainWindow* ForumTestSite::load()
{
    IForumInterface::createWidget(nullptr);
    page = IForumInterface::sMainWindow;
    // The document is held open only around the command.
    config->loadDocument();
    IForumInterface::command(QStringLiteral("SetBlogSvrAddress"), 0);
    config->releaseDocument();
    waitLoaded();
    return page;
}

bool ForumTestSite::waitLoaded()
{
    return kelvoTestWaitFor(
        [this] {
            const auto* stack = page->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
            const auto* retry = page->findChild<QPushButton*>(QStringLiteral("btn_retry"));
            // isHidden() tells the widget's own state; isVisible() would stay false on a page that
            // was never shown.
            return stack->currentIndex() == 1 || !retry->isHidden();
        },
        kKelvoTestPatienceMs);
}

KelvoAnalystForum_Widget* ForumTestSite::panel(const char* name) const
{
    return page->findChild<KelvoAnalystForum_Widget*>(QLatin1String(name));
}

QList<int> ForumTestSite::rowIds(KelvoAnalystForum_Widget* panel)
{
    QList<int> ids;
    QLayout* layout = panel->findChild<QWidget*>(QStringLiteral("content"))->layout();
    for (int i = 0; i < layout->count(); ++i) {
        // Spacers have no widget and other widgets fail the cast; both give null and are skipped.
        const auto* row = qobject_cast<KelvoAnalystForum_Line*>(layout->itemAt(i)->widget());
        if (row && !row->isHidden())
            ids.append(row->id());
    }
    return ids;
}

bool ForumTestSite::waitRows(KelvoAnalystForum_Widget* panel, int count, int timeoutMs)
{
    // Compares the number only: old rows of the same number satisfy it too.
    return kelvoTestWaitFor([panel, count] { return rowIds(panel).size() == count; }, timeoutMs);
}

int ForumTestSite::requestCount(const QString& prefix) const
{
    int count = 0;
    for (const QString& target : http.requests())
        count += target.startsWith(QStringLiteral("/forum/") + prefix) ? 1 : 0;
    return count;
}
