#include "KelvoPlatform_KeyringQueue.h"

#include "KelvoPlatform_Keyring.h"

#include <QCoreApplication>
#include <QMutexLocker>

namespace {

QPointer<KelvoPlatform_KeyringQueue> sQueue;

} // namespace

KelvoPlatform_KeyringQueue* KelvoPlatform_KeyringQueue::instance()
{
    if (!sQueue)
        sQueue = new KelvoPlatform_KeyringQueue;
    return sQueue;
}

void KelvoPlatform_KeyringQueue::end()
{
    delete sQueue;
}

KelvoPlatform_KeyringQueue::KelvoPlatform_KeyringQueue()
    : QObject(QCoreApplication::instance())
    , m_worker(new QObject)
{
    m_thread.setObjectName(QStringLiteral("keyring"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

KelvoPlatform_KeyringQueue::~KelvoPlatform_KeyringQueue()
{
    // What is queued still runs: a password stored at a login is kept.
    waitUntilIdle();
    m_thread.quit();
    m_thread.wait();
}

void KelvoPlatform_KeyringQueue::post(std::function<void(KelvoPlatform_Keyring*)> call)
{
    KelvoPlatform_Keyring* keyring = KelvoPlatform_Keyring::current();
    {
        QMutexLocker lock(&m_mutex);
        ++m_pending;
    }
    QMetaObject::invokeMethod(
        m_worker,
        [this, keyring, call] {
            call(keyring->isAvailable() ? keyring : nullptr);
            QMutexLocker lock(&m_mutex);
            if (--m_pending == 0)
                m_idle.wakeAll();
        },
        Qt::QueuedConnection);
}

void KelvoPlatform_KeyringQueue::find(const QString& pinyin, const QStringList& users, QObject* receiver,
                                      std::function<void(const Passwords&)> answer)
{
    // Checked on the GUI thread, where the receiver lives and may go.
    const QPointer<QObject> alive = receiver;
    post([this, pinyin, users, alive, answer](KelvoPlatform_Keyring* keyring) {
        Passwords found;
        for (const QString& user : keyring ? users : QStringList()) {
            const QString password = keyring->find(pinyin, user);
            if (!password.isEmpty())
                found.insert(user, password);
        }
        QMetaObject::invokeMethod(
            this,
            [alive, answer, found] {
                if (alive)
                    answer(found);
            },
            Qt::QueuedConnection);
    });
}

void KelvoPlatform_KeyringQueue::store(const QString& pinyin, const QString& user, const QString& password)
{
    post([pinyin, user, password](KelvoPlatform_Keyring* keyring) {
        if (keyring)
            keyring->store(pinyin, user, password);
    });
}

void KelvoPlatform_KeyringQueue::remove(const QString& pinyin, const QString& user)
{
    post([pinyin, user](KelvoPlatform_Keyring* keyring) {
        if (keyring)
            keyring->remove(pinyin, user);
    });
}

void KelvoPlatform_KeyringQueue::replace(const QString& pinyin, const QString& user, const QString& password)
{
    post([pinyin, user, password](KelvoPlatform_Keyring* keyring) {
        if (keyring && !keyring->find(pinyin, user).isEmpty())
            keyring->store(pinyin, user, password);
    });
}

void KelvoPlatform_KeyringQueue::waitUntilIdle()
{
    QMutexLocker lock(&m_mutex);
    while (m_pending > 0)
        m_idle.wait(&m_mutex);
}
