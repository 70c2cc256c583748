#pragma once

#include "ServerEntry.h"
#include "Tovi_HttpDownloadPool.h"
#include "TradeWebReplies.h"

#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QVector>
#include <memory>

class CHttpDownloadFile;

// The trade-server list: DIRBASE + "trade/SvrConfig.xml", refreshed once a
// run from the web when the version file at trade0's ConfigUrl names a
// different version. Servers whose AcName matches TestSvrParttern serve the
// test users (TestUserParttern), those matching NoUseSvrParttern none, the
// others everyone else; each login takes the next server of its list.
//
// Owns the plug-in's download pool, so that it goes with the session, long
// before the application object. GUI thread only.
class CTradeConfig : public QObject
{
    Q_OBJECT

public:
    enum State {
        Constructed = 0,
        UpdateStarted = 1,
        Reading = 4,
        // A list was read and a ConfigUrl is configured: servers may be chosen.
        Ready = 5,
    };

    // downloadDeadlineMs: the most the version file and the list may take
    // each to come.
    explicit CTradeConfig(int downloadDeadlineMs = kTradeWebDeadlineMs);
    ~CTradeConfig() override;

    // Reads the trade0 settings (the configuration's document must be loaded)
    // and the local list, then checks the web for a new one.
    void start();
    // The next server for user from the list its test-user match picks;
    // false when no list is ready or that list is empty.
    bool chooseServer(const QString& user, ServerEntry& out);

    // Whether the user of the last server choice is a test user; false
    // before the first.
    static bool isTestUser();

    State state() const { return m_state; }
    const QVector<ServerEntry>& testServers() const { return m_testServers; }
    const QVector<ServerEntry>& normalServers() const { return m_normalServers; }
    // DIRBASE + "trade/SvrConfig.xml"; empty while no DIRBASE is published.
    static QString listPath();
    // The application's data location + "/TEMP/".
    static QString downloadFolder();

signals:
    // At the end of each stage of an update: resultCode 0 and "无更新" or "更新后".
    void finished(int resultCode, QString errorInfo);

private slots:
    void on_downloadVersionConfigFinish(bool error);
    void on_downloadTradeConfigFinish(bool error);

private:
    struct RoundRobin
    {
        bool started = false;
        quint32 next = 0;
    };

    void readSettings();
    // Replaces both lists with the servers of the local list.
    void readSvrConfig();
    void sortEntry(const ServerEntry& entry, QVector<ServerEntry>& test, QVector<ServerEntry>& normal) const;
    // Ends a stage that kept the local list.
    void keepLocalList(void (CTradeConfig::*stage)(bool));

    Tovi_HttpDownloadPool m_pool;
    std::unique_ptr<CHttpDownloadFile> m_download;
    QString m_configUrl;
    QString m_versionFilePath;
    State m_state = Constructed;
    QRegularExpression m_testUserPattern;
    QRegularExpression m_testServerPattern;
    QRegularExpression m_noUseServerPattern;
    QVector<ServerEntry> m_testServers;
    QVector<ServerEntry> m_normalServers;
    RoundRobin m_testTurn;
    RoundRobin m_normalTurn;
};
