#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>

class KelvoAnalystUi_UpdateDlg;
class QSettings;
class QTimer;
class Tovi_HttpDownload;
class Tovi_HttpDownloadPool;

// The automatic update: a local copy of the centre's update description
// (DIRBASE "update_temp/settings.ini"), the build's version against it, and
// the modal five-page update dialog that fetches the description, shows the
// release note, downloads the installer ("update_temp/Setup.exe") and checks
// its MD5. The verified installer is never run: the update folder is handed
// to the launcher for the user to install by hand. A forced update quits
// the program once its dialog closes. GUI thread only.
class KelvoAnalyst_UpdateHelper : public QObject
{
    Q_OBJECT

public:
    enum Flag { UpdateForced = 0x1, NewVersion = 0x2, InstallerReady = 0x4 };
    enum State { Idle = 0, FetchingDescription = 1, DescriptionFetched = 2, FetchingInstaller = 3 };

    // Creates the update folder when it is missing.
    explicit KelvoAnalyst_UpdateHelper(QObject* parent = nullptr);
    ~KelvoAnalyst_UpdateHelper() override;

    // The start-up step: the forced dialog, else the window's update button,
    // else a delayed background fetch by a helper parented to `mainWindow`.
    static void runAtStartUp(QObject* mainWindow);

    bool isUpdateForced();
    bool hasNewVersion();
    // Arms a fetch in 5 minutes when the description is missing or more
    // than 5 days old.
    void scheduleCheck();
    // Runs the dialog modally; only raises one that is already open.
    void showUpdateDialog(bool forced);

    // The installer's address from the description: "http://" host ":"
    // port (80 when none) and the file name; empty without a file name.
    QString installerAddress();

    int updateFlags() const { return m_updateFlags; }
    int updateState() const { return m_updateState; }
    // The armed background fetch, or null.
    const QTimer* scheduledCheck() const { return m_checkTimer; }

    // DIRBASE + "update_temp/".
    static QString updateFolder();
    // The configuration's version with its dots removed, as a number (0
    // when that is none).
    static qint64 buildVersion();
    // The program's one pool of update downloads (owned by the application).
    static Tovi_HttpDownloadPool* downloadPool();
    // The progress bar's value: done of total in percent, 0 for an unknown
    // total, at most 100.
    static int percent(quint64 done, quint64 total);
    // "剩余时间: hh:mm:ss", or empty when speed or total is unknown, done is
    // beyond total or the time is a day or more.
    static QString remainingTime(quint64 done, quint64 total, quint32 speed);

signals:
    void signal_StateChange(int oldState, int newState);

public slots:
    void slot_Start();
    void slot_HttpDone(int session, bool error, const QString& errstr, QSharedPointer<QString> data);
    void slot_HttpProcess(quint64 done, quint64 total, quint32 speed);
    void slot_BtnClicked();

private:
    void setState(int state);
    // The download of url into localFile, failing past maxBytes or past
    // deadlineMs.
    void startDownload(const QString& url, const QString& localFile, quint64 maxBytes, int deadlineMs);
    void abandonDownload();
    QSettings* settings();
    void reopenSettings();
    void descriptionFetched(bool error);
    void installerFetched(bool error);
    void startInstallerDownload();
    void handOverInstaller();

    int m_updateFlags = 0;
    Tovi_HttpDownload* m_currentDownload = nullptr;
    QSettings* m_settings = nullptr;
    KelvoAnalystUi_UpdateDlg* m_dialog = nullptr;
    int m_updateState = Idle;
    QTimer* m_checkTimer = nullptr;
};
