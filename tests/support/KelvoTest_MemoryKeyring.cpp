/*
 * Keeps passwords in a map that the queue's thread and the test's thread share under one mutex.
 * Store, find and remove go through pass(), which blocks them while the keyring is held, and only
 * then look at m_available. The test's accessors first let the queue run dry, so they must not be
 * called while a held call is waiting: release() has to come before them.
 */
#include "KelvoTest_MemoryKeyring.h"

#include "KelvoPlatform_KeyringQueue.h"

#include <QMutexLocker>

#include <utility>

KelvoTest_MemoryKeyring::KelvoTest_MemoryKeyring()
{
    install(this);
}

KelvoTest_MemoryKeyring::~KelvoTest_MemoryKeyring()
{
    // The order matters: a held call would keep settle() from returning, and the queue must be
    // idle before the keyring is uninstalled and its members go.
    release();
    settle();
    install(nullptr);
}

void KelvoTest_MemoryKeyring::settle()
{
    KelvoPlatform_KeyringQueue::instance()->waitUntilIdle();
}

void KelvoTest_MemoryKeyring::setAvailable(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_available = on;
}

void KelvoTest_MemoryKeyring::hold()
{
    QMutexLocker lock(&m_mutex);
    m_held = true;
}

void KelvoTest_MemoryKeyring::release()
{
    QMutexLocker lock(&m_mutex);
    m_held = false;
    m_released.wakeAll();
}

int KelvoTest_MemoryKeyring::waitingCalls()
{
    QMutexLocker lock(&m_mutex);
    return m_waiting;
}

void KelvoTest_MemoryKeyring::pass()
{
    // Needs m_mutex locked by the caller; wait() gives it up while sleeping, so release() and
    // waitingCalls() can get in. When not held, the count rises and falls under one lock and is
    // never seen above 0.
    ++m_waiting;
    while (m_held)
        m_released.wait(&m_mutex);
    --m_waiting;
}

bool KelvoTest_MemoryKeyring::isAvailable()
{
    // Does not go through pass(), so it answers even while the keyring is held.
    QMutexLocker lock(&m_mutex);
    return m_available;
}

bool KelvoTest_MemoryKeyring::store(const QString& pinyin, const QString& user, const QString& password)
{
    QMutexLocker lock(&m_mutex);
    pass();
    if (!m_available)
        return false;
    m_secrets.insert(Key(pinyin, user), password);
    m_writes.append(QStringLiteral("store ") + user);
    return true;
}

QString KelvoTest_MemoryKeyring::find(const QString& pinyin, const QString& user)
{
    QMutexLocker lock(&m_mutex);
    pass();
    if (!m_available)
        return QString();
    m_reads.append(user);
    return m_secrets.value(Key(pinyin, user));
}

bool KelvoTest_MemoryKeyring::remove(const QString& pinyin, const QString& user)
{
    QMutexLocker lock(&m_mutex);
    pass();
    if (!m_available)
        return false;
    m_secrets.remove(Key(pinyin, user));
    // Recorded whether or not there was an entry to remove.
    m_writes.append(QStringLiteral("remove ") + user);
    return true;
}

QMap<KelvoTest_MemoryKeyring::Key, QString> KelvoTest_MemoryKeyring::secrets()
{
    // Before the lock is taken: the queued calls need the mutex to finish, so settling with it
    // locked would deadlock.
    settle();
    QMutexLocker lock(&m_mutex);
    return m_secrets;
}

QString KelvoTest_MemoryKeyring::secret(const QString& pinyin, const QString& user)
{
    return secrets().value(Key(pinyin, user));
}

void KelvoTest_MemoryKeyring::setSecret(const QString& pinyin, const QString& user, const QString& password)
{
    settle();
    QMutexLocker lock(&m_mutex);
    m_secrets.insert(Key(pinyin, user), password);
}

QStringList KelvoTest_MemoryKeyring::takeWrites()
{
    settle();
    QMutexLocker lock(&m_mutex);
    return std::exchange(m_writes, {});
}

QStringList KelvoTest_MemoryKeyring::takeReads()
{
    settle();
    QMutexLocker lock(&m_mutex);
    return std::exchange(m_reads, {});
}
