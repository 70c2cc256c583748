#pragma once

#include "KelvoPlatform_Keyring.h"

#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

// A keyring in memory for tests, installed while it exists; its calls come
// from the keyring queue's thread. It records its writes and which users'
// secrets were asked for. Switched off it behaves as a desktop
// without a session bus: nothing is kept or found. Held, every call waits
// until it is released, as a locked keyring waits for the user. The
// readers wait until the queued calls have run.
class KelvoTest_MemoryKeyring final : public KelvoPlatform_Keyring
{
public:
    using Key = QPair<QString, QString>; // pinyin, user

    KelvoTest_MemoryKeyring();
    ~KelvoTest_MemoryKeyring();

    void setAvailable(bool on);
    void hold();
    void release();
    // The calls waiting while held.
    int waitingCalls();

    bool isAvailable() override;
    bool store(const QString& pinyin, const QString& user, const QString& password) override;
    QString find(const QString& pinyin, const QString& user) override;
    bool remove(const QString& pinyin, const QString& user) override;

    QMap<Key, QString> secrets();
    QString secret(const QString& pinyin, const QString& user);
    void setSecret(const QString& pinyin, const QString& user, const QString& password);
    // "store <user>" and "remove <user>", in the order they came; emptied.
    QStringList takeWrites();
    // The users whose password was looked up, in order; emptied.
    QStringList takeReads();

private:
    // Waits while held; with the lock taken.
    void pass();
    void settle();

    QMutex m_mutex;
    QWaitCondition m_released;
    QMap<Key, QString> m_secrets;
    QStringList m_writes;
    QStringList m_reads;
    bool m_available = true;
    bool m_held = false;
    int m_waiting = 0;
};
