#include "KelvoTest_ForumSite.h"

#include "GbkCodec.h"

#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

namespace {

const char kTimeFormat[] = "yyyy/MM/dd hh:mm:ss";

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QString element(const char* name, const QString& text)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), escaped(text));
}

QByteArray document(const QString& items)
{
    return GbkCodec::fromUnicode(QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<list>") + items
                                 + QStringLiteral("</list>"));
}

QSet<int> idList(const QString& text)
{
    QSet<int> ids;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.insert(part.toInt());
    return ids;
}

KelvoTest_HttpResponder::Response page(const QString& title)
{
    return KelvoTest_HttpResponder::ok(
        QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head><body><h1>%1</h1></body></html>")
            .arg(escaped(title))
            .toUtf8());
}

} // namespace

KelvoTest_ForumSite::KelvoTest_ForumSite(const QString& path)
    : m_path(path)
{
}

void KelvoTest_ForumSite::setBoards(const QList<Board>& boards)
{
    QMutexLocker lock(&m_mutex);
    m_boards = boards;
}

void KelvoTest_ForumSite::setCategories(const QList<Category>& categories)
{
    QMutexLocker lock(&m_mutex);
    m_categories = categories;
}

void KelvoTest_ForumSite::addTopic(const Topic& topic)
{
    QMutexLocker lock(&m_mutex);
    m_topics.append(topic);
}

void KelvoTest_ForumSite::addNews(const News& news)
{
    QMutexLocker lock(&m_mutex);
    m_news.append(news);
}

QList<KelvoTest_ForumSite::Topic> KelvoTest_ForumSite::topics() const
{
    QMutexLocker lock(&m_mutex);
    return m_topics;
}

QList<KelvoTest_ForumSite::News> KelvoTest_ForumSite::news() const
{
    QMutexLocker lock(&m_mutex);
    return m_news;
}

int KelvoTest_ForumSite::newestTopicId() const
{
    QMutexLocker lock(&m_mutex);
    int id = 0;
    for (const Topic& topic : m_topics)
        id = std::max(id, topic.id);
    return id;
}

int KelvoTest_ForumSite::newestNewsId() const
{
    QMutexLocker lock(&m_mutex);
    int id = 0;
    for (const News& one : m_news)
        id = std::max(id, one.id);
    return id;
}

QByteArray KelvoTest_ForumSite::boardsReply(const QList<Board>& boards)
{
    QString items;
    for (const Board& board : boards) {
        items += QStringLiteral("<item>") + element("id", QString::number(board.id))
            + element("displayorder", QString::number(board.displayorder)) + element("name", board.name)
            + element("path", board.path)
            + element("isprivacy", board.isprivacy ? QStringLiteral("true") : QStringLiteral("false"))
            + QStringLiteral("</item>");
    }
    return document(items);
}

QByteArray KelvoTest_ForumSite::categoriesReply(const QList<Category>& categories)
{
    QString items;
    for (const Category& category : categories) {
        items += QStringLiteral("<item>") + element("ID", QString::number(category.id))
            + element("Title", category.title) + element("Url", category.url)
            + element("ParentID", QString::number(category.parentId)) + QStringLiteral("</item>");
    }
    return document(items);
}

QByteArray KelvoTest_ForumSite::topicsReply(const QList<Topic>& topics)
{
    QString items;
    for (const Topic& topic : topics) {
        items += QStringLiteral("<item>") + element("id", QString::number(topic.id)) + element("title", topic.title)
            + element("url", QStringLiteral("showtopic-%1.aspx").arg(topic.id))
            + element("dt", topic.dt.toString(QLatin1String(kTimeFormat)));
        if (topic.lastpost.isValid())
            items += element("lastpost", topic.lastpost.toString(QLatin1String(kTimeFormat)));
        items += element("istop", QString::number(topic.istop))
            + element("isnew", topic.isnew ? QStringLiteral("new") : QStringLiteral("old"))
            + element("attachment", QString::number(topic.attachment))
            + element("isdigest", QString::number(topic.isdigest)) + QStringLiteral("</item>");
    }
    return document(items);
}

QByteArray KelvoTest_ForumSite::newsReply(const QList<News>& news)
{
    QString items;
    for (const News& one : news) {
        items += QStringLiteral("<item>") + element("id", QString::number(one.id)) + element("title", one.title)
            + element("creattime", one.creattime.toString(QLatin1String(kTimeFormat))) + QStringLiteral("</item>");
    }
    return document(items);
}

QList<KelvoTest_ForumSite::Topic> KelvoTest_ForumSite::newestTopics(const QSet<int>& fids, int count) const
{
    QList<Topic> topics;
    for (const Topic& topic : m_topics) {
        if (fids.contains(topic.fid))
            topics.append(topic);
    }
    std::stable_sort(topics.begin(), topics.end(), [](const Topic& a, const Topic& b) { return a.dt > b.dt; });
    return topics.mid(0, std::max(0, count));
}

QList<KelvoTest_ForumSite::News> KelvoTest_ForumSite::newestNews(const QSet<int>& categories, int count) const
{
    QList<News> news;
    for (const News& one : m_news) {
        if (categories.contains(one.category))
            news.append(one);
    }
    std::stable_sort(news.begin(), news.end(), [](const News& a, const News& b) { return a.creattime > b.creattime; });
    return news.mid(0, std::max(0, count));
}

bool KelvoTest_ForumSite::answer(const QString& target, KelvoTest_HttpResponder::Response* response) const
{
    if (!target.startsWith(m_path))
        return false;
    const QUrl url(QStringLiteral("http://127.0.0.1") + target);
    const QString name = url.path().mid(m_path.size());
    const QUrlQuery query(url);
    const auto value = [&query](const char* key) { return query.queryItemValue(QLatin1String(key)); };
    QMutexLocker lock(&m_mutex);

    if (name == QLatin1String("admin/queryforum.ashx")) {
        const int uid = value("uid").toInt();
        QList<Board> boards;
        for (const Board& board : m_boards) {
            if (!board.isprivacy || board.ownerUid == 0 || board.ownerUid == uid)
                boards.append(board);
        }
        *response = KelvoTest_HttpResponder::ok(boardsReply(boards));
        return true;
    }
    if (name == QLatin1String("admin/query.ashx") || name == QLatin1String("admin/queryprivacy.ashx")) {
        *response = KelvoTest_HttpResponder::ok(topicsReply(newestTopics(idList(value("fid")), value("count").toInt())));
        return true;
    }
    if (name == QLatin1String("admin/newshandler.ashx")) {
        if (value("action") == QLatin1String("category")) {
            *response = KelvoTest_HttpResponder::ok(categoriesReply(m_categories));
            return true;
        }
        if (value("action") == QLatin1String("news")) {
            *response = KelvoTest_HttpResponder::ok(
                newsReply(newestNews(idList(value("category")), value("count").toInt())));
            return true;
        }
        return false;
    }
    // The pages a browser opens: a post, a board, a news item, a news list.
    if (name.startsWith(QLatin1String("showtopic-")) || name.startsWith(QLatin1String("showforum-"))
        || name.startsWith(QLatin1String("news/"))) {
        *response = page(name + QStringLiteral(" (") + value("username") + QStringLiteral(")"));
        return true;
    }
    return false;
}
