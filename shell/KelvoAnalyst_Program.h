#pragma once

#include <QString>
#include <memory>

class KelvoAnalystLua_ScriptHost;
class KelvoAnalyst_HKSHelper;
class KelvoAnalystUi_MainWindow;
class KelvoAnalyst_SelfConfHelper;
class KelvoAnalyst_SingleProcessHandler;
class KelvoPlatform_EndSignals;
class KelvoPlatform_WindowPlaces;

// The program from the script host to the orderly shutdown. main creates the
// application object, the configuration and the data folder first; run()
// puts the process in the centre's time zone (MarketTimeZone), builds the
// HK-stock helper (F_USE_HKSTOCK_INTERFACE), the script host, the single-instance guard and the hidden main
// window, lets a later copy hand over to the running one, runs the update
// step and the login, shows the window maximized and runs the event loop
// once a login completed, and then destroys the main window, the guard and
// the script host in that order. SIGTERM, SIGINT and SIGHUP end it the same
// way: they leave the event loop (or the login dialog) and the whole end
// runs. GUI thread only; one run per object.
class KelvoAnalyst_Program
{
public:
    // Without "--script=<folder>" the scripts come from scriptFolder; empty
    // means the program's own folder.
    explicit KelvoAnalyst_Program(const QString& scriptFolder = QString());
    ~KelvoAnalyst_Program();

    // The exit code: 0 for a later copy that woke the running one and when
    // no login completed, 1 for a later copy that gave up (it says so on
    // stderr and, on a display, in a box), otherwise the event loop's.
    int run();
    // run() in two steps around an event loop the caller runs: start() goes
    // as far as the shown main window and says whether a login completed
    // (false for a later copy); finish() ends what start() began.
    bool start();
    void finish();

private:
    bool startFirstInstance();
    void sayGaveUp();
    void shutDown();

    void endOnSignal(int signalNumber);

    QString m_scriptFolder;
    // From the start until the end is through; ended: a signal asked for it.
    std::unique_ptr<KelvoPlatform_EndSignals> m_endSignals;
    bool m_ended = false;
    // Keeps Qt's idea of where the windows stand true, from before the
    // first window to after the last.
    std::unique_ptr<KelvoPlatform_WindowPlaces> m_windowPlaces;
    // The exit code when start() did not get as far as the event loop.
    int m_startExitCode = 0;
    // The web actions, there before the window and gone after it.
    std::unique_ptr<KelvoAnalyst_SelfConfHelper> m_webActions;
    // Only on the HK-stock path; made before the links and gone first.
    std::unique_ptr<KelvoAnalyst_HKSHelper> m_hkStock;
    std::unique_ptr<KelvoAnalystLua_ScriptHost> m_scriptHost;
    std::unique_ptr<KelvoAnalyst_SingleProcessHandler> m_guard;
    std::unique_ptr<KelvoAnalystUi_MainWindow> m_mainWindow;
    // The desktop setting to put back at the end; a later copy leaves it.
    quint32 m_foregroundLockTimeout = 0;
    bool m_restoreForegroundLockTimeout = false;
};
