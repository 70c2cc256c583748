#pragma once

#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_ForumSite.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_LauncherRecorder.h"
#include "KelvoTest_WaitFor.h"

#include <QScopedPointer>
#include <QTemporaryDir>

class KelvoAnalystForum_MainWindow;
class KelvoAnalystForum_Widget;

// A forum server on loopback at "/forum/", a configuration whose forum
// section points at it (user 7, demo / demo123), a data folder and a
// launcher recorder: the forum page is made and loaded on it.
class ForumTestSite
{
public:
    explicit ForumTestSite(const QString& defaultforum = QString(), const QString& defaultnews = QString());
    ~ForumTestSite();

    // Boards 2 (order 2), 3 (1), 4 (3), the private board 20 of user 7;
    // categories 5 > {6, 7} and 8; topics 101.. and news 201.. below.
    void addDefaultContent();
    static KelvoTest_ForumSite::Topic topic(int id, int fid, int minutesAgo = 0);

    // The page made through the library's entry, "SetBlogSvrAddress" sent;
    // waits until both replies are in.
    KelvoAnalystForum_MainWindow* load();
    // Waits for the loading page to end (panels or retry).
    bool waitLoaded();
    KelvoAnalystForum_Widget* panel(const char* name) const;
    // Ids of the rows a panel shows, top to bottom.
    static QList<int> rowIds(KelvoAnalystForum_Widget* panel);
    // Waits until the panel shows rows again after its last request.
    bool waitRows(KelvoAnalystForum_Widget* panel, int count, int timeoutMs = kKelvoTestPatienceMs);
    int requestCount(const QString& prefix) const;
    QString base() const;

    KelvoTest_DataHome home;
    KelvoTest_HttpResponder http;
    KelvoTest_ForumSite site;
    KelvoTest_LauncherRecorder launcher;
    QScopedPointer<KelvoAnalyst_ConfigHelper> config;
    KelvoAnalystForum_MainWindow* page = nullptr;

private:
    QTemporaryDir m_dir;
};
