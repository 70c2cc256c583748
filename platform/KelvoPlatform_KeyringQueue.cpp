#include "KelvoPlatform_KeyringQueue.h"

#include "KelvoPlatform_Keyring.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

// What the queue and its calls share; guarded by mutex.
struct KelvoPlatform_KeyringQueue::Calls
{
    QMutex mutex;
    QWaitCondition idle;
    // The calls queued and not begun, by serial: a write's label, or empty.
    QMap<quint64, QString> waiting;
    quint64 lastSerial = 0;
    // The label of the call the keyring has now, while busy.
    QString running;
    bool busy = false;
    // Set when the queue ends: calls not begun by then never run.
    bool closed = false;
};

namespace {

QPointer<KelvoPlatform_KeyringQueue> sQueue;

// The threads of ended queues whose call the keyring still held; each is
// deleted once found finished. Never freed, so none counts as leaked.
QList<QThread*>& abandonedThreads()
{
    static auto* threads = new QList<QThread*>;
    return *threads;
}

void deleteFinishedThreads()
{
    QList<QThread*>& threads = abandonedThreads();
    for (auto it = threads.begin(); it != threads.end();) {
        if ((*it)->isFinished()) {
            delete *it;
            it = threads.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

KelvoPlatform_KeyringQueue* KelvoPlatform_KeyringQueue::instance()
{
    if (!sQueue) {
        deleteFinishedThreads();
        sQueue = new KelvoPlatform_KeyringQueue;
    }
    return sQueue;
}

void KelvoPlatform_KeyringQueue::end(std::function<void()> afterLastCall)
{
    if (!sQueue) {
        if (afterLastCall)
            afterLastCall();
        return;
    }
    sQueue->close(afterLastCall);
    delete sQueue;
}

KelvoPlatform_KeyringQueue::KelvoPlatform_KeyringQueue()
    : QObject(QCoreApplication::instance())
    , m_thread(new QThread)
    , m_worker(new QObject)
    , m_calls(QSharedPointer<Calls>::create())
{
    m_thread->setObjectName(QStringLiteral("keyring"));
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

KelvoPlatform_KeyringQueue::~KelvoPlatform_KeyringQueue()
{
    if (m_thread)
        close({});
}

void KelvoPlatform_KeyringQueue::close(std::function<void()> afterLastCall)
{
    // A remembered password is a convenience: a keyring that waits for its
    // service or for an unlock never holds the end of the program.
    const QDeadlineTimer deadline(kEndWaitMs);
    {
        QMutexLocker lock(&m_calls->mutex);
        while ((m_calls->busy || !m_calls->waiting.isEmpty()) && m_calls->idle.wait(&m_calls->mutex, deadline)) {
        }
        m_calls->closed = true;
        if (m_calls->busy && !m_calls->running.isEmpty())
            qCWarning(lcPlatform) << "keyring: no answer before the end; not finished:" << m_calls->running;
        for (const QString& label : qAsConst(m_calls->waiting)) {
            if (!label.isEmpty())
                qCWarning(lcPlatform) << "keyring: no answer before the end; dropped:" << label;
        }
        m_calls->waiting.clear();
    }
    QThread* thread = m_thread;
    m_thread = nullptr;
    QMetaObject::invokeMethod(
        m_worker,
        [thread, afterLastCall] {
            if (afterLastCall)
                afterLastCall();
            thread->quit();
        },
        Qt::QueuedConnection);
    if (thread->wait(deadline))
        delete thread;
    else
        abandonedThreads().append(thread);
    deleteFinishedThreads();
}

void KelvoPlatform_KeyringQueue::post(const QString& label, std::function<void(KelvoPlatform_Keyring*)> call)
{
    KelvoPlatform_Keyring* keyring = KelvoPlatform_Keyring::current();
    const QSharedPointer<Calls> calls = m_calls;
    quint64 serial = 0;
    {
        QMutexLocker lock(&calls->mutex);
        serial = ++calls->lastSerial;
        calls->waiting.insert(serial, label);
    }
    QMetaObject::invokeMethod(
        m_worker,
        [calls, serial, keyring, call] {
            {
                QMutexLocker lock(&calls->mutex);
                if (calls->closed)
                    return;
                calls->running = calls->waiting.take(serial);
                calls->busy = true;
            }
            call(keyring->isAvailable() ? keyring : nullptr);
            QMutexLocker lock(&calls->mutex);
            calls->busy = false;
            calls->running.clear();
            if (calls->waiting.isEmpty())
                calls->idle.wakeAll();
        },
        Qt::QueuedConnection);
}

void KelvoPlatform_KeyringQueue::find(const QString& pinyin, const QStringList& users, QObject* receiver,
                                      std::function<void(const QString& user, const QString& password)> answer)
{
    // Checked on the GUI thread, where the receiver lives and may go.
    const QPointer<QObject> alive = receiver;
    const QSharedPointer<Calls> calls = m_calls;
    post(QString(), [this, calls, pinyin, users, alive, answer](KelvoPlatform_Keyring* keyring) {
        QString user;
        QString password;
        for (const QString& candidate : keyring ? users : QStringList()) {
            password = keyring->find(pinyin, candidate);
            if (!password.isEmpty()) {
                user = candidate;
                break;
            }
        }
        // The queue is there while it is not closed; an answer after the
        // end has nobody to go to.
        QMutexLocker lock(&calls->mutex);
        if (calls->closed)
            return;
        QMetaObject::invokeMethod(
            this,
            [alive, answer, user, password] {
                if (alive)
                    answer(user, password);
            },
            Qt::QueuedConnection);
    });
}

void KelvoPlatform_KeyringQueue::store(const QString& pinyin, const QString& user, const QString& password)
{
    post(QStringLiteral("store ") + user, [pinyin, user, password](KelvoPlatform_Keyring* keyring) {
        if (keyring)
            keyring->store(pinyin, user, password);
    });
}

void KelvoPlatform_KeyringQueue::remove(const QString& pinyin, const QString& user)
{
    post(QStringLiteral("remove ") + user, [pinyin, user](KelvoPlatform_Keyring* keyring) {
        if (keyring)
            keyring->remove(pinyin, user);
    });
}

void KelvoPlatform_KeyringQueue::replace(const QString& pinyin, const QString& user, const QString& password)
{
    post(QStringLiteral("replace ") + user, [pinyin, user, password](KelvoPlatform_Keyring* keyring) {
        if (keyring && !keyring->find(pinyin, user).isEmpty())
            keyring->store(pinyin, user, password);
    });
}

void KelvoPlatform_KeyringQueue::waitUntilIdle()
{
    QMutexLocker lock(&m_calls->mutex);
    while (m_calls->busy || !m_calls->waiting.isEmpty())
        m_calls->idle.wait(&m_calls->mutex);
}
