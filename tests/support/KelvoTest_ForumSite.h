#pragma once

#include "KelvoTest_HttpResponder.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

// A forum server's side for an HTTP responder, under one path (e.g.
// "/forum/"): the board list of a user, the news categories, the newest
// topics of boards (public and private address) and the newest news of
// categories, as GBK XML behind a declaration; small pages for posts and
// lists. Topics and news are answered newest first. Thread-safe: the
// responder answers in its own thread.
class KelvoTest_ForumSite
{
public:
    struct Board
    {
        int id = 0;
        int displayorder = 0;
        QString name;
        QString path;
        bool isprivacy = false;
        // The only user who sees a private board (0: everybody).
        int ownerUid = 0;
    };
    struct Category
    {
        int id = 0;
        QString title;
        // As the server writes it (percent-encoded GBK).
        QString url;
        int parentId = 0;
    };
    struct Topic
    {
        int id = 0;
        int fid = 0;
        QString title;
        QDateTime dt;
        // Invalid: no "lastpost" element.
        QDateTime lastpost;
        int istop = 0;
        bool isnew = false;
        int attachment = 0;
        int isdigest = 0;
    };
    struct News
    {
        int id = 0;
        int category = 0;
        QString title;
        QDateTime creattime;
    };

    explicit KelvoTest_ForumSite(const QString& path);

    QString path() const { return m_path; }

    void setBoards(const QList<Board>& boards);
    void setCategories(const QList<Category>& categories);
    void addTopic(const Topic& topic);
    void addNews(const News& news);
    QList<Topic> topics() const;
    QList<News> news() const;
    // 0 when there is none.
    int newestTopicId() const;
    int newestNewsId() const;

    // Answers the site's targets; false for any other.
    bool answer(const QString& target, KelvoTest_HttpResponder::Response* response) const;

    static QByteArray boardsReply(const QList<Board>& boards);
    static QByteArray categoriesReply(const QList<Category>& categories);
    static QByteArray topicsReply(const QList<Topic>& topics);
    static QByteArray newsReply(const QList<News>& news);

private:
    // A record and its item as the site sends it, encoded when the record
    // is set: an answer only joins bytes, so a request never waits in the
    // responder's one thread while another's megabytes are encoded.
    template <typename Record>
    struct Kept
    {
        Record record;
        QByteArray item;
    };
    template <typename Record>
    static QList<Kept<Record>> kept(const QList<Record>& records);
    template <typename Record>
    static QList<Record> records(const QList<Kept<Record>>& kept);
    template <typename Record>
    static QByteArray newest(const QList<Kept<Record>>& kept, const QSet<int>& groups, int count);

    const QString m_path;
    mutable QMutex m_mutex;
    QList<Kept<Board>> m_boards;
    QList<Kept<Category>> m_categories;
    QList<Kept<Topic>> m_topics;
    QList<Kept<News>> m_news;
};
