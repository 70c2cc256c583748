#pragma once

#include "KelvoPlatformExport.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <functional>

class KelvoPlatform_Keyring;

// Runs the keyring's calls one after another on a thread of their own: a
// keyring that waits for its service, or for the user to unlock it, never
// holds up the GUI. Each call goes to the keyring installed when it was
// queued; answers come back on the GUI thread, to a receiver still alive.
// The queue lives until end() or the application ends, either of which
// waits for the calls still queued. Called on the GUI thread.
class PLATFORM_EXPORT KelvoPlatform_KeyringQueue : public QObject
{
    Q_OBJECT

public:
    static KelvoPlatform_KeyringQueue* instance();
    ~KelvoPlatform_KeyringQueue() override;

    using Passwords = QMap<QString, QString>;
    // Looks the users' passwords up; `answer` gets those stored (an empty
    // map without a keyring).
    void find(const QString& pinyin, const QStringList& users, QObject* receiver,
              std::function<void(const Passwords&)> answer);
    void store(const QString& pinyin, const QString& user, const QString& password);
    void remove(const QString& pinyin, const QString& user);
    // Replaces the user's password where one is stored; nothing otherwise.
    void replace(const QString& pinyin, const QString& user, const QString& password);

    // Blocks until every queued call has run.
    void waitUntilIdle();
    // Ends the queue and its thread once the calls still queued have run;
    // a later instance() starts a new one.
    static void end();

private:
    KelvoPlatform_KeyringQueue();
    // Runs call on the queue's thread with the keyring, or with null when
    // it is not available.
    void post(std::function<void(KelvoPlatform_Keyring*)> call);

    QThread m_thread;
    QObject* m_worker;
    QMutex m_mutex;
    QWaitCondition m_idle;
    int m_pending = 0;
};
