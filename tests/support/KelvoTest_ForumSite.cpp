/*
 * Answers a forum's HTTP requests from records held in memory, with GBK-encoded XML lists and
 * small HTML pages. The setters encode each record once, before taking the lock, and store it
 * beside its XML item. A request then selects records under the lock and joins their ready items
 * into a document. The reply functions build the same kind of document straight from the records
 * passed in, without touching the store. One mutex guards the stored lists, so they can change
 * while another thread is being answered.
 */
#include "KelvoTest_ForumSite.h"

#include "GbkCodec.h"

#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

namespace {

// Without an AM/PM marker hh counts 24 hours, so three in the afternoon is written as 15.
const char kTimeFormat[] = "yyyy/MM/dd hh:mm:ss";

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The two-argument arg fills both places in one pass, so a text that itself contains %1 is left as
// it is.
QString element(const char* name, const QString& text)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), escaped(text));
}

// GBK holds no state between characters: items encoded apart join into the
// document encoded whole.
QByteArray document(const QList<QByteArray>& items)
{
    // The header names gb2312, of which GBK is a superset.
    QByteArray bytes = GbkCodec::fromUnicode(QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<list>"));
    for (const QByteArray& item : items)
        bytes += item;
    return bytes + "</list>";
}

QByteArray item(const KelvoTest_ForumSite::Board& board)
{
    return GbkCodec::fromUnicode(
        QStringLiteral("<item>") + element("id", QString::number(board.id))
        + element("displayorder", QString::number(board.displayorder)) + element("name", board.name)
        + element("path", board.path)
        + element("isprivacy", board.isprivacy ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral("</item>"));
}

// These tag names are capitalised, unlike those of the other items, and XML names are
// case-sensitive.
QByteArray item(const KelvoTest_ForumSite::Category& category)
{
    return GbkCodec::fromUnicode(QStringLiteral("<item>") + element("ID", QString::number(category.id))
                                 + element("Title", category.title) + element("Url", category.url)
                                 + element("ParentID", QString::number(category.parentId))
                                 + QStringLiteral("</item>"));
}

QByteArray item(const KelvoTest_ForumSite::Topic& topic)
{
    // The url is relative and leads back to this site: topic 12 gives showtopic-12.aspx, which
    // answer serves as a page.
    QString text = QStringLiteral("<item>") + element("id", QString::number(topic.id))
        + element("title", topic.title) + element("url", QStringLiteral("showtopic-%1.aspx").arg(topic.id))
        + element("dt", topic.dt.toString(QLatin1String(kTimeFormat)));
    // A topic without a last post has no such element at all, rather than an empty one.
    if (topic.lastpost.isValid())
        text += element("lastpost", topic.lastpost.toString(QLatin1String(kTimeFormat)));
    text += element("istop", QString::number(topic.istop))
        + element("isnew", topic.isnew ? QStringLiteral("new") : QStringLiteral("old"))
        + element("attachment", QString::number(topic.attachment))
        + element("isdigest", QString::number(topic.isdigest)) + QStringLiteral("</item>");
    return GbkCodec::fromUnicode(text);
}

QByteArray item(const KelvoTest_ForumSite::News& news)
{
    return GbkCodec::fromUnicode(QStringLiteral("<item>") + element("id", QString::number(news.id))
                                 + element("title", news.title)
                                 + element("creattime", news.creattime.toString(QLatin1String(kTimeFormat)))
                                 + QStringLiteral("</item>"));
}

// The record type picks the matching item overload at compile time, so another kind of record
// needs only an overload of its own.
template <typename Record>
QByteArray reply(const QList<Record>& records)
{
    QList<QByteArray> items;
    for (const Record& record : records)
        items.append(item(record));
    return document(items);
}

// What a topic or a news item is listed under, and when it was written.
int groupOf(const KelvoTest_ForumSite::Topic& topic)
{
    return topic.fid;
}

int groupOf(const KelvoTest_ForumSite::News& news)
{
    return news.category;
}

QDateTime writtenAt(const KelvoTest_ForumSite::Topic& topic)
{
    return topic.dt;
}

QDateTime writtenAt(const KelvoTest_ForumSite::News& news)
{
    return news.creattime;
}

// Reads a comma-separated list: "3,5,,3" gives 3 and 5, since empty parts are skipped and
// duplicates merge. A part that is no number becomes 0.
QSet<int> idList(const QString& text)
{
    QSet<int> ids;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.insert(part.toInt());
    return ids;
}

// arg puts the escaped title at both %1 places, the head and the heading.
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

// Pairs each record with its encoded item, so answering a request does not encode the records
// again.
template <typename Record>
QList<KelvoTest_ForumSite::Kept<Record>> KelvoTest_ForumSite::kept(const QList<Record>& records)
{
    QList<Kept<Record>> kept;
    for (const Record& record : records)
        kept.append({record, item(record)});
    return kept;
}

// The reverse of kept: drops the encoded items and copies the records out. The callers hold the
// lock meanwhile.
template <typename Record>
QList<Record> KelvoTest_ForumSite::records(const QList<Kept<Record>>& kept)
{
    QList<Record> records;
    for (const Kept<Record>& one : kept)
        records.append(one.record);
    return records;
}

void KelvoTest_ForumSite::setBoards(const QList<Board>& boards)
{
    // Encoding happens before the lock is taken, so a request waits only for the assignment.
    const QList<Kept<Board>> encoded = kept(boards);
    QMutexLocker lock(&m_mutex);
    m_boards = encoded;
}

void KelvoTest_ForumSite::setCategories(const QList<Category>& categories)
{
    const QList<Kept<Category>> encoded = kept(categories);
    QMutexLocker lock(&m_mutex);
    m_categories = encoded;
}

void KelvoTest_ForumSite::addTopic(const Topic& topic)
{
    // Topics are stored in the order they are added, which newest falls back on for equal times.
    const Kept<Topic> encoded{topic, item(topic)};
    QMutexLocker lock(&m_mutex);
    m_topics.append(encoded);
}

void KelvoTest_ForumSite::addNews(const News& news)
{
    const Kept<News> encoded{news, item(news)};
    QMutexLocker lock(&m_mutex);
    m_news.append(encoded);
}

QList<KelvoTest_ForumSite::Topic> KelvoTest_ForumSite::topics() const
{
    // The result is a copy, so it stays valid after the lock is released and does not follow later
    // additions.
    QMutexLocker lock(&m_mutex);
    return records(m_topics);
}

QList<KelvoTest_ForumSite::News> KelvoTest_ForumSite::news() const
{
    QMutexLocker lock(&m_mutex);
    return records(m_news);
}

// Newest here means the highest id, whatever the dates say, while the lists in answer are sorted
// by date. Without topics the result is 0.
int KelvoTest_ForumSite::newestTopicId() const
{
    QMutexLocker lock(&m_mutex);
    int id = 0;
    for (const Kept<Topic>& topic : m_topics)
        id = std::max(id, topic.record.id);
    return id;
}

int KelvoTest_ForumSite::newestNewsId() const
{
    QMutexLocker lock(&m_mutex);
    int id = 0;
    for (const Kept<News>& one : m_news)
        id = std::max(id, one.record.id);
    return id;
}

// Lists the boards exactly as given, private ones included; the check on the owner is made in
// answer alone.
QByteArray KelvoTest_ForumSite::boardsReply(const QList<Board>& boards)
{
    return reply(boards);
}

QByteArray KelvoTest_ForumSite::categoriesReply(const QList<Category>& categories)
{
    return reply(categories);
}

QByteArray KelvoTest_ForumSite::topicsReply(const QList<Topic>& topics)
{
    return reply(topics);
}

QByteArray KelvoTest_ForumSite::newsReply(const QList<News>& news)
{
    return reply(news);
}

// Selects the records of the wanted groups, sorts them latest first and joins the first count
// items. It takes no lock itself: the caller must hold it, because the pointers below refer into
// the stored list.
template <typename Record>
QByteArray KelvoTest_ForumSite::newest(const QList<Kept<Record>>& kept, const QSet<int>& groups, int count)
{
    QList<const Kept<Record>*> listed;
    for (const Kept<Record>& one : kept) {
        if (groups.contains(groupOf(one.record)))
            listed.append(&one);
    }
    // The sort is stable, so records of the same time keep the order they were added in: ids 1, 2,
    // 3 written at 10:00, 12:00, 12:00 come out as 2, 3, 1.
    std::stable_sort(listed.begin(), listed.end(), [](const Kept<Record>* a, const Kept<Record>* b) {
        return writtenAt(a->record) > writtenAt(b->record);
    });
    QList<QByteArray> items;
    // A negative length would make mid return the whole list, so it is raised to 0. A count beyond
    // the end gives all there are.
    for (const Kept<Record>* one : listed.mid(0, std::max(0, count)))
        items.append(one->item);
    return document(items);
}

// Returns true once the response is filled; on false the response is untouched and the caller has
// to deal with the request.
bool KelvoTest_ForumSite::answer(const QString& target, KelvoTest_HttpResponder::Response* response) const
{
    if (!target.startsWith(m_path))
        return false;
    // The target has only a path and a query, so a scheme and host are put in front to let QUrl
    // split it as a full URL.
    const QUrl url(QStringLiteral("http://127.0.0.1") + target);
    // With the prefix "/forum/", a request for "/forum/admin/query.ashx?fid=3" leaves
    // "admin/query.ashx". The names below have no leading slash, so the prefix has to end with
    // one.
    const QString name = url.path().mid(m_path.size());
    const QUrlQuery query(url);
    // A missing parameter reads as an empty string, which toInt turns into 0: without a count, a
    // topic or news list comes back empty.
    const auto value = [&query](const char* key) { return query.queryItemValue(QLatin1String(key)); };
    QMutexLocker lock(&m_mutex);

    if (name == QLatin1String("admin/queryforum.ashx")) {
        const int uid = value("uid").toInt();
        QList<QByteArray> items;
        for (const Kept<Board>& board : m_boards) {
            // A private board is listed for its owner, or for everyone when its owner is 0. With
            // owner 7, uid 7 gets it and uid 8 does not.
            if (!board.record.isprivacy || board.record.ownerUid == 0 || board.record.ownerUid == uid)
                items.append(board.item);
        }
        *response = KelvoTest_HttpResponder::ok(document(items));
        return true;
    }
    // Both names give the same answer: the latest topics of the boards in fid.
    if (name == QLatin1String("admin/query.ashx") || name == QLatin1String("admin/queryprivacy.ashx")) {
        *response = KelvoTest_HttpResponder::ok(newest(m_topics, idList(value("fid")), value("count").toInt()));
        return true;
    }
    if (name == QLatin1String("admin/newshandler.ashx")) {
        if (value("action") == QLatin1String("category")) {
            QList<QByteArray> items;
            for (const Kept<Category>& category : m_categories)
                items.append(category.item);
            *response = KelvoTest_HttpResponder::ok(document(items));
            return true;
        }
        if (value("action") == QLatin1String("news")) {
            *response = KelvoTest_HttpResponder::ok(newest(m_news, idList(value("category")), value("count").toInt()));
            return true;
        }
        // An unknown action counts as an unknown address.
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
