#pragma once

#include "KelvoAnalystForum_Data.h"
#include "KelvoMessageForumExport.h"

#include <QSet>
#include <QSharedPointer>
#include <QWidget>

class BackgroundWork;
class Ui_KelvoAnalystForum_Widget;

// A forum panel: the newest topics of some boards or the newest news of
// some categories, at most six rows, with "更多" and the choice dialog. Its
// kind is its place's, whatever the server answers. A reload that brings a
// post not on show announces it on the page. A panel left empty by a failed
// request (its list, or the news panel's category list) says so and offers
// to ask again.
class FORUM_EXPORT KelvoAnalystForum_Widget : public QWidget
{
    Q_OBJECT

public:
    enum Type { Boards = 0, News = 1 };
    static constexpr int kRows = 6;

    explicit KelvoAnalystForum_Widget(Type type, QWidget* parent = nullptr);
    ~KelvoAnalystForum_Widget() override;

    void setForumIds(const QList<ForumBoardPtr>& boards);
    void setNewsIds(const QList<ForumCategoryPtr>& categories);
    void refresh();
    void refreshIfShown(bool boardCommand, int id);
    QString joinIds() const;
    QSet<int> shownIds() const;
    void clearLines();
    // Its list could not be had (its own request, or the news panel's
    // category list): an empty panel says so and offers to ask again.
    void requestFailed();

    int type() const { return mType; }
    QSet<int> ids() const { return mIds; }
    QString moreUrl() const { return mMoreUrl; }

public slots:
    void slot_HttpRequestEnd(int session, bool error, const QString& serror, QSharedPointer<QByteArray> pStr);
    void on_btn_more_clicked();
    void on_btn_setting_clicked();
    // Asks again after a request failed.
    void on_btn_reload_clicked();

private:
    void noticeNewTopics(const QList<ForumTopicPtr>& topics);
    void noticeNewNews(const QList<ForumNewsPtr>& news);
    void announceFirstNew(const QList<QPair<int, QString>>& records);
    void showRows(int session, bool ok, const QList<ForumTopicPtr>& topics, const QList<ForumNewsPtr>& news);

    // Reads the replies.
    BackgroundWork* mReading;
    Ui_KelvoAnalystForum_Widget* ui;
    const int mType;
    bool mIsPrivacy = false;
    int mSession = -1;
    QString mMoreUrl;
    QSet<int> mIds;
};
