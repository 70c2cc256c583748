#include "KelvoAnalyst_SingleProcessHandler.h"

#include "KelvoAnalyst_WatchDog.h"
#include "KelvoLogging.h"
#include "KelvoPlatform_KeyringQueue.h"

#include <QDebug>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <utility>

KelvoAnalyst_SingleProcessHandler* sSingleProcessHandler = nullptr;

namespace {

const int kKnockTimeoutMs = 3000;
// How long a copy that ends may hold the lock after its watchdog went: its
// end takes a few seconds whatever its links and readers are doing (the
// keyring's bound among them), more on a busy machine.
const int kEndingCopyMs = 10 * KelvoPlatform_KeyringQueue::kEndWaitMs;

} // namespace

KelvoAnalyst_SingleProcessHandler::KelvoAnalyst_SingleProcessHandler(const QString& pinyin, QObject* parent)
    : KelvoAnalyst_SingleProcessHandler(pinyin, KelvoAnalyst_WatchDog::kDefaultQuietMs, parent)
{
}

KelvoAnalyst_SingleProcessHandler::KelvoAnalyst_SingleProcessHandler(const QString& pinyin, int quietMs,
                                                                     QObject* parent)
    : QObject(parent)
    , m_pinyin(pinyin)
    , m_watchDog(new KelvoAnalyst_WatchDog(watchDogPath(pinyin), quietMs, this))
    , m_lock(nullptr)
{
    if (runtimeFolder().isEmpty()) {
        qCWarning(lcShell) << "No runtime folder: every start counts as the first copy";
    } else {
        m_lock = new QLockFile(lockFilePath(pinyin));
        // A copy running for days keeps its lock: only a gone owner makes it stale.
        m_lock->setStaleLockTime(0);
    }
    connect(m_watchDog, &KelvoAnalyst_WatchDog::dogwakeup, this,
            &KelvoAnalyst_SingleProcessHandler::signal_OtherProcessStarted);
}

KelvoAnalyst_SingleProcessHandler::~KelvoAnalyst_SingleProcessHandler()
{
    // The name goes before the lock, so the next first copy finds it free.
    delete m_watchDog;
    delete m_lock;
}

bool KelvoAnalyst_SingleProcessHandler::isFirstInstance()
{
    if (!m_lock || m_lock->isLocked())
        return true;
    if (m_lock->tryLock(0))
        return lockTaken();
    qCDebug(lcShell) << "KelvoAnalyst is already running!";
    if (knock())
        return false;
    // Nobody answers: the copy that holds the lock is ending (it keeps the
    // lock a while after its watchdog went, and drops a knock it had not
    // taken yet) or only just starting.
    qCDebug(lcShell) << "no copy took the knock: waiting for the lock";
    if (m_lock->tryLock(kEndingCopyMs)) {
        qCDebug(lcShell) << "the running copy has ended";
        return lockTaken();
    }
    m_gaveUp = !knock();
    return false;
}

bool KelvoAnalyst_SingleProcessHandler::lockTaken()
{
    // It names the process and the machine of the user's session.
    QFile::setPermissions(lockFilePath(m_pinyin), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void KelvoAnalyst_SingleProcessHandler::startWatchDog()
{
    if (m_lock && m_lock->isLocked())
        m_watchDog->start();
}

QSharedPointer<QLockFile> KelvoAnalyst_SingleProcessHandler::takeLock()
{
    // The copy ends: a knock now would be taken and never answered, and the
    // later copy would end too. Refused, it waits for the lock instead.
    m_watchDog->stop();
    return QSharedPointer<QLockFile>(std::exchange(m_lock, nullptr));
}

QString KelvoAnalyst_SingleProcessHandler::runtimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString KelvoAnalyst_SingleProcessHandler::lockFilePath(const QString& pinyin)
{
    return runtimeFolder() + QStringLiteral("/KelvoAnalyst_SingleProcessHandler") + pinyin + QStringLiteral(".lock");
}

QString KelvoAnalyst_SingleProcessHandler::watchDogPath(const QString& pinyin)
{
    return runtimeFolder() + QStringLiteral("/KelvoAnalyst_WatchDog_Sem") + pinyin;
}

bool KelvoAnalyst_SingleProcessHandler::knock() const
{
    QLocalSocket socket;
    socket.connectToServer(watchDogPath(m_pinyin));
    if (!socket.waitForConnected(kKnockTimeoutMs))
        return false;
    // A connection is made while the running copy is busy, or as it ends:
    // the knock counts only once the copy's answer says it took it.
    const bool answered = socket.bytesAvailable() > 0 || socket.waitForReadyRead(kKnockTimeoutMs);
    const bool taken = answered && socket.read(1) == "1";
    socket.abort();
    return taken;
}
