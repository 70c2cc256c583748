#include "KelvoAnalyst_Program.h"

#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystUi_MessageBoxHelper.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_HKSHelper.h"
#include "KelvoAnalyst_SelfConfHelper.h"
#include "KelvoAnalyst_SingleProcessHandler.h"
#include "KelvoAnalyst_UpdateHelper.h"
#include "KelvoLogging.h"
#include "KelvoPlatform_Desktop.h"
#include "KelvoPlatform_DesktopLauncher.h"
#include "KelvoPlatform_EndSignals.h"
#include "KelvoPlatform_KeyringQueue.h"
#include "KelvoPlatform_MachineZone.h"
#include "KelvoPlatform_WindowPlaces.h"
#include "MarketTimeZone.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QLockFile>

#include <cstdio>

namespace {

// Whether a box would be seen: not on the platforms that draw nowhere.
bool hasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

KelvoAnalyst_Program::KelvoAnalyst_Program(const QString& scriptFolder)
    : m_scriptFolder(scriptFolder)
{
}

KelvoAnalyst_Program::~KelvoAnalyst_Program()
{
    finish();
}

int KelvoAnalyst_Program::run()
{
    // A signal handled before the event loop runs has ended start() already.
    const int exitCode = start() ? QApplication::exec() : m_startExitCode;
    finish();
    return exitCode;
}

bool KelvoAnalyst_Program::start()
{
    // Before the market model and the scripts: their days are the centre's.
    // The programs it starts for the user keep the machine's zone.
    if (qgetenv("TZ") != MarketTimeZone::kZone)
        KelvoPlatform_MachineZone::remember();
    MarketTimeZone::apply();
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    m_endSignals.reset(new KelvoPlatform_EndSignals);
    QObject::connect(m_endSignals.get(), &KelvoPlatform_EndSignals::endRequested,
                     [this](int signalNumber) { endOnSignal(signalNumber); });
    KelvoPlatform_DesktopLauncher::setBuild(config ? config->pinyin : QString());
    m_windowPlaces.reset(new KelvoPlatform_WindowPlaces);
    m_foregroundLockTimeout = KelvoPlatform_Desktop::foregroundLockTimeout();
    KelvoPlatform_Desktop::setForegroundLockTimeout(0);

    m_webActions.reset(new KelvoAnalyst_SelfConfHelper);
    if (config && config->testFlag(F_USE_HKSTOCK_INTERFACE))
        m_hkStock.reset(new KelvoAnalyst_HKSHelper);
    m_scriptHost.reset(new KelvoAnalystLua_ScriptHost(m_scriptFolder));
    m_guard.reset(new KelvoAnalyst_SingleProcessHandler(config ? config->pinyin : QString()));
    sSingleProcessHandler = m_guard.get();
    // Hidden until a login completes.
    m_mainWindow.reset(new KelvoAnalystUi_MainWindow);

    // A later copy has woken the running one, or has given up on one that
    // neither answers nor ends; it leaves the desktop setting as the running
    // copy set it.
    if (!m_guard->isFirstInstance()) {
        if (m_guard->gaveUp())
            sayGaveUp();
        return false;
    }
    m_restoreForegroundLockTimeout = true;
    return startFirstInstance();
}

bool KelvoAnalyst_Program::startFirstInstance()
{
    m_guard->startWatchDog();
    // Pages an earlier run left with a login token in them: none can be in
    // use, no other copy of this build runs.
    KelvoPlatform_DesktopLauncher::removeOwnPages();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/selfconf/logo.ico")));
    KelvoAnalyst_UpdateHelper::runAtStartUp(m_mainWindow.get());

    KelvoAnalyst_DataManager* dataManager = KelvoAnalyst_DataManager::instance();
    dataManager->execLoginDialog(1, QString());
    if (m_ended || !dataManager->loggedIn()) {
        qCDebug(lcShell) << "main: no login completed";
        return false;
    }
    // Shown maximized at once: shown normal first, the window system's late
    // answer to the first show could undo the maximizing.
    m_mainWindow->showMaximized();
    return true;
}

void KelvoAnalyst_Program::sayGaveUp()
{
    // The running copy neither answers nor ends: a start that ended without
    // a word would look as if it had not been made.
    const QString text = QStringLiteral("KelvoAnalyst 已在运行，但既没有应答也没有结束；这次启动没有进行。请稍后再试。");
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
    if (hasDisplay()) {
        if (KelvoAnalystUi_MessageBoxHelper* boxes = KelvoAnalystUi_MessageBoxHelper::instance())
            boxes->showMessage(text, false);
    }
    m_startExitCode = 1;
}

void KelvoAnalyst_Program::endOnSignal(int signalNumber)
{
    qCDebug(lcShell) << "main: ending on signal" << signalNumber;
    m_ended = true;
    // Leaves every event loop that runs, the login dialog's too.
    QApplication::quit();
}

void KelvoAnalyst_Program::finish()
{
    if (m_restoreForegroundLockTimeout)
        KelvoPlatform_Desktop::setForegroundLockTimeout(m_foregroundLockTimeout);
    m_restoreForegroundLockTimeout = false;
    shutDown();
}

void KelvoAnalyst_Program::shutDown()
{
    // From here on a SIGTERM or SIGINT ends the program at once (the second,
    // when a SIGHUP began the end: the session's SIGTERM comes with it).
    if (m_endSignals)
        m_endSignals->endBegun();
    // Taken first: a copy started from here on waits for the lock instead of
    // knocking at a copy that will not answer. The lock outlives the guard:
    // no later copy starts while a keyring call of this one may still reach
    // the user's passwords.
    const QSharedPointer<QLockFile> lock = m_guard ? m_guard->takeLock() : nullptr;
    m_hkStock.reset();
    // The window goes while the guard and the script host it uses still
    // stand; the script host takes the market model and its links with it.
    m_mainWindow.reset();
    sSingleProcessHandler = nullptr;
    // Only the copy that holds the lock owns the build's pages.
    if (lock && lock->isLocked())
        KelvoPlatform_DesktopLauncher::removeOwnPages();
    m_guard.reset();
    m_scriptHost.reset();
    m_webActions.reset();
    // The passwords a login stored get a short while; a hung keyring never
    // holds the end of the program.
    KelvoPlatform_KeyringQueue::end([lock] {
        if (lock)
            lock->unlock();
    });
    m_endSignals.reset();
    m_windowPlaces.reset();
}
