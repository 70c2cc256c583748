#pragma once

#include "KelvoTest_ForumSite.h"
#include "KelvoTest_HttpResponder.h"

#include <QObject>
#include <QTimer>

class KelvoTest_LoginServer;

// The centre's forum on the web server: public boards, a private board of
// the demonstration user, a two-level news category tree, topics with
// every mark dated today, yesterday and earlier, and news. Every interval a
// new topic is posted and announced to every login connection (cmd 108,
// message cmd 5 with its board's fid); every third round a news item
// follows (cmd 5 with "newsid").
class KelvoDemo_Forum : public QObject
{
    Q_OBJECT

public:
    // path: the forum's path on the web server ("/forum/"); ownerUids: the
    // users who see the private board.
    KelvoDemo_Forum(const QString& path, const QList<int>& ownerUids, KelvoTest_LoginServer* login,
                    QObject* parent = nullptr);

    // Posts every intervalMs (0: never).
    void start(int intervalMs);
    // Answers the forum's targets; false for any other. Any thread.
    bool answer(const QString& target, KelvoTest_HttpResponder::Response* response) const;
    // The next round at once.
    void publish();

    const KelvoTest_ForumSite& site() const { return m_site; }

private:
    void seed(const QList<int>& ownerUids);
    void push(const QJsonObject& item);

    KelvoTest_ForumSite m_site;
    KelvoTest_LoginServer* m_login;
    QTimer m_timer;
    int m_round = 0;
};
