#pragma once

#include "KelvoTest_HttpResponder.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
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
    QList<Topic> newestTopics(const QSet<int>& fids, int count) const;
    QList<News> newestNews(const QSet<int>& categories, int count) const;

    const QString m_path;
    mutable QMutex m_mutex;
    QList<Board> m_boards;
    QList<Category> m_categories;
    QList<Topic> m_topics;
    QList<News> m_news;
};
