#pragma once

#include "KelvoMessageForumExport.h"
#include "Singleton.h"
#include "Tovi_HttpDownloadPool.h"

#include <QByteArray>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class BackgroundWork;
class KelvoAnalystForum_Data;
struct ForumBoardLists;
struct ForumCategoryTree;
class KelvoMessageNotifyRightBottomWidget;
class Ui_KelvoAnalystForum_MainWindow;

// The forum page: three panels (chosen boards, chosen news categories,
// private boards) under a loading page with a spinner and a retry button.
// It owns the data holder, the one download pool of the page and its
// panels, and the open notice of a new post.
class FORUM_EXPORT KelvoAnalystForum_MainWindow : public QWidget, public Singleton<KelvoAnalystForum_MainWindow>
{
    Q_OBJECT

public:
    explicit KelvoAnalystForum_MainWindow(QWidget* parent = nullptr);
    ~KelvoAnalystForum_MainWindow() override;

    // Reads the configuration's "forum" section into the data holder.
    void readServerAddress();
    // Asks for the board list and the categories; the loading page shows.
    void refresh();
    void refreshPanels(bool boardCommand, int id);
    // Asks for the categories again, the page staying as it is.
    void refreshCategories();
    // Replaces the open notice with one for this post.
    void showNotice(const QString& title, const QString& url);

    // The most of a reply read: a forum list is kilobytes.
    static constexpr unsigned long long kMaxReplyBytes = 32 * 1024 * 1024;
    // A GET from the page's pool whose done reaches receiver's
    // slot_HttpRequestEnd; returns the session number. A longer reply
    // fails, and so does one not whole by the download's deadline. The
    // request of session `replaced`, when it still runs, ends first: a
    // panel asks one thing at a time, however often it is refreshed.
    int startRequest(const QString& address, QObject* receiver, int replaced);
    // The request of that session ends, when it still runs; nothing of it
    // is told.
    void endRequest(int session);
    // A notice that goes leaves the set.
    void forgetNotice(KelvoMessageNotifyRightBottomWidget* notice);
    int noticeCount() const { return mNotices.size(); }

public slots:
    void slot_HttpRequestEnd(int session, bool error, const QString& serror, QSharedPointer<QByteArray> pStr);
    void on_btn_retry_clicked();

private:
    void boardsRead(int session, const ForumBoardLists& boards);
    void categoriesRead(int session, const ForumCategoryTree& categories);
    void showWhenBothIn();

    QSet<KelvoMessageNotifyRightBottomWidget*> mNotices;
    Tovi_HttpDownloadPool mHttpPool;
    bool mForumReplied = false;
    bool mNewsReplied = false;
    bool mForumOk = false;
    bool mHasPrivacy = false;
    int mGetNewsSession = -1;
    int mGetForumSession = -1;
    // Reads the board list and the categories.
    BackgroundWork* mReading;
    KelvoAnalystForum_Data* mData;
    Ui_KelvoAnalystForum_MainWindow* ui;
};
