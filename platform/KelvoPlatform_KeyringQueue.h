#pragma once

#include "KelvoPlatformExport.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>

class KelvoPlatform_Keyring;
class QThread;

// Runs the keyring's calls one after another on a thread of their own: a
// keyring that waits for its service, or for the user to unlock it, never
// holds up the GUI. Each call goes to the keyring installed when it was
// queued; answers come back on the GUI thread, to a receiver still alive.
// The queue lives until end() or the application ends. Called on the GUI
// thread.
class PLATFORM_EXPORT KelvoPlatform_KeyringQueue : public QObject
{
    Q_OBJECT

public:
    // How long end() gives the calls still queued.
    static const int kEndWaitMs = 1500;

    static KelvoPlatform_KeyringQueue* instance();
    ~KelvoPlatform_KeyringQueue() override;

    // Looks the users' passwords up in their order and stops at the first
    // one stored: no other user's secret is read. `answer` gets that user
    // and password, or two empty texts when none is stored (also without a
    // keyring).
    void find(const QString& pinyin, const QStringList& users, QObject* receiver,
              std::function<void(const QString& user, const QString& password)> answer);
    void store(const QString& pinyin, const QString& user, const QString& password);
    void remove(const QString& pinyin, const QString& user);
    // Replaces the user's password where one is stored; nothing otherwise.
    void replace(const QString& pinyin, const QString& user, const QString& password);

    // Blocks until every queued call has run.
    void waitUntilIdle();
    // Ends the queue within kEndWaitMs whatever the keyring does: the calls
    // still queued then are dropped, and every write among them is logged.
    // afterLastCall runs once no call of the queue can run any more: before
    // end() returns, or on the queue's thread when a call the keyring still
    // holds returns. A later instance() starts a new queue.
    static void end(std::function<void()> afterLastCall = {});

private:
    struct Calls;

    KelvoPlatform_KeyringQueue();
    // Runs call on the queue's thread with the keyring, or with null when
    // it is not available; label names a write for the log ("store <user>"),
    // empty for a lookup.
    void post(const QString& label, std::function<void(KelvoPlatform_Keyring*)> call);
    void close(std::function<void()> afterLastCall);

    QThread* m_thread;
    QObject* m_worker;
    // Shared with the calls, which may outlive the queue.
    QSharedPointer<Calls> m_calls;
};
