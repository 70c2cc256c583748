#pragma once

#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_LoginServer.h"
#include "KelvoTest_MessageChannel.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QTimer>

// The centre's message channels: each configured channel on the web server
// starts with a dozen messages of the last days; every interval one more is
// published and announced to every login connection (cmd 108, message cmd
// 0 with the channel's url), and now and then a message is changed (cmd 1)
// or withdrawn (cmd 2).
class KelvoDemo_Messages : public QObject
{
    Q_OBJECT

public:
    // urls: the channels' addresses as the configuration names them; their
    // paths are served.
    KelvoDemo_Messages(const QStringList& urls, KelvoTest_LoginServer* login, QObject* parent = nullptr);

    // Opens the channels on the web server's actual port (their urls name
    // it) and publishes every intervalMs (0: never).
    void start(quint16 webPort, int intervalMs);
    // Answers a channel's target; false for any other. Any thread.
    bool answer(const QString& target, KelvoTest_HttpResponder::Response* response) const;
    // Publishes the next round at once.
    void publish();

    QList<QSharedPointer<KelvoTest_MessageChannel>> channels() const;

private:
    static KelvoTest_MessageChannel::Message message(int id, const QDateTime& dt);
    void push(const QJsonObject& item);

    QStringList m_paths;
    mutable QMutex m_mutex;
    QList<QSharedPointer<KelvoTest_MessageChannel>> m_channels;
    KelvoTest_LoginServer* m_login;
    QTimer m_timer;
    int m_round = 0;
};
