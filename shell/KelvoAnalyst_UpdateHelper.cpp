/*
 * Compares the build's version with a locally stored description, and fetches that description and
 * then the installer over HTTP. A finished download reaches slot_HttpDone, which picks
 * descriptionFetched or installerFetched by the state set when it was started. With a dialog open,
 * its pages and left button lead from step to step; without one, the same fetch runs in the
 * background and the helper then deletes itself. Flags are added and never cleared, so they carry
 * results between steps. A newly downloaded description must pass through reopenSettings before
 * its values are read.
 */
#include "KelvoAnalyst_UpdateHelper.h"

#include "DirBase.h"
#include "GbkCodec.h"
#include "KelvoAnalystUi_BringToFront.h"
#include "KelvoAnalystUi_HelperPi.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_SafeRichText.h"
#include "KelvoAnalystUi_TrayIco.h"
#include "KelvoAnalystUi_UpdateDlg.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_JsonParserLogin.h"
#include "KelvoLogging.h"
#include "KelvoPlatform_Launcher.h"
#include "Tovi_HttpDownload.h"
#include "Tovi_HttpDownloadPool.h"

#include <QAction>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

namespace {

const char* const kSettingsFile = "settings.ini";
// The installer's name in the update folder; the description names none.
const char* const kInstallerFile = "Setup.exe";
// The program's installer with every library it brings, and room to grow: a
// bigger answer is no installer of ours, and never fills the disk.
const quint64 kInstallerMaxBytes = 512 * 1024 * 1024;
// The installer may take a while on a slow line, though never for good.
const int kInstallerDeadlineMs = 30 * 60 * 1000;
// Stands in for an absent "update/filename" entry; a description holding this very text counts as
// having none, too.
const char* const kMissingFilename = "####";
const int kCheckDelayMs = 300000;
const qint64 kDescriptionMaxAgeSecs = 5 * 24 * 3600;

// Queued, so the caller finishes first. At start-up the main loop may not run yet, and a direct
// quit would then be lost; the queued one waits for it.
void queueQuit()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, &QCoreApplication::quit, Qt::QueuedConnection);
}

// An INI value with commas reads as a list; the text is what was written.
QString iniText(const QVariant& value)
{
    // QSettings splits an unquoted a,b,c into three strings; joining them gives a,b,c again, where
    // toString() on the list would give an empty text.
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

} // namespace

KelvoAnalyst_UpdateHelper::KelvoAnalyst_UpdateHelper(QObject* parent)
    : QObject(parent)
{
    // mkdir makes the last level only, so the folder above must exist already.
    const QString folder = updateFolder();
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder);
}

KelvoAnalyst_UpdateHelper::~KelvoAnalyst_UpdateHelper()
{
    // The pool belongs to the application and outlives this helper, so a running download has to
    // be told to end. The check timer is a child object and needs no delete.
    abandonDownload();
    delete m_settings;
    delete m_dialog;
}

// A forced update is tested first, because a build below the minimum is usually below the newest
// version as well and must not get away with a mere button.
void KelvoAnalyst_UpdateHelper::runAtStartUp(QObject* mainWindow)
{
    auto* helper = new KelvoAnalyst_UpdateHelper(mainWindow);
    if (helper->isUpdateForced()) {
        // Blocks until the dialog closes, so the helper can be deleted right after it.
        helper->showUpdateDialog(true);
        delete helper;
    } else if (helper->hasNewVersion()) {
        if (KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance())
            window->showUpdateButton();
        delete helper;
    } else {
        // Lives on for its background fetch; deletes itself after it.
        helper->scheduleCheck();
    }
}

QString KelvoAnalyst_UpdateHelper::updateFolder()
{
    // The trailing slash matters: callers append file names directly.
    return DirBase::filePath(QStringLiteral("update_temp/"));
}

// "1.2.30" becomes 1230, so the description has to give its versions as plain numbers as well. A
// result of 0 is below any positive version and counts as outdated against it.
qint64 KelvoAnalyst_UpdateHelper::buildVersion()
{
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    if (!config)
        return 0;
    QString digits = config->version;
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const qint64 version = digits.toLongLong(&ok);
    return ok ? version : 0;
}

Tovi_HttpDownloadPool* KelvoAnalyst_UpdateHelper::downloadPool()
{
    // The QPointer turns null when the application deletes the pool, so no dead pool is returned.
    // Without an application the result is null, which callers must check.
    static QPointer<Tovi_HttpDownloadPool> pool;
    if (!pool && QCoreApplication::instance())
        pool = new Tovi_HttpDownloadPool(QCoreApplication::instance());
    return pool;
}

int KelvoAnalyst_UpdateHelper::percent(quint64 done, quint64 total)
{
    if (total == 0)
        return 0;
    // Multiplies before dividing: 1 of 3 gives 100 / 3 = 33, while 1 / 3 first would give 0. The
    // cap is applied in 64 bits, before narrowing to int.
    return int(qMin<quint64>(done * 100 / total, 100));
}

QString KelvoAnalyst_UpdateHelper::remainingTime(quint64 done, quint64 total, quint32 speed)
{
    // An unknown total or a count beyond it has no remaining time; the
    // difference would wrap around.
    if (speed == 0 || total == 0 || done > total)
        return QString();
    // With 9,000,000 bytes left at 2,000 a second this is 4500 seconds, shown as 01:15:00.
    const quint64 seconds = (total - done) / speed;
    // Keeps the hours to two digits: 86399 seconds still show as 23:59:59, 86400 show nothing.
    if (seconds >= 24 * 3600)
        return QString();
    const QLatin1Char zero('0');
    return QStringLiteral("剩余时间: %1:%2:%3")
        .arg(seconds / 3600, 2, 10, zero)
        .arg(seconds % 3600 / 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

// Opened on first use and kept, so later reads come from the same object until reopenSettings
// replaces it.
QSettings* KelvoAnalyst_UpdateHelper::settings()
{
    if (!m_settings) {
        // The codec must be set before the first value is read, or Chinese texts would be decoded
        // wrongly.
        m_settings = new QSettings(updateFolder() + QLatin1String(kSettingsFile), QSettings::IniFormat);
        // GBK reads every GB2312 text too.
        m_settings->setIniCodec(GbkCodec::codec());
    }
    return m_settings;
}

// A QSettings keeps the values it has loaded, so a freshly downloaded file needs a new object.
// Pointers obtained from settings() earlier are dead after this call.
void KelvoAnalyst_UpdateHelper::reopenSettings()
{
    delete m_settings;
    m_settings = nullptr;
    settings();
}

// Build 1230 against a minimum of 1300 is forced; an equal build is not. A missing entry reads as
// 0 and forces nothing.
bool KelvoAnalyst_UpdateHelper::isUpdateForced()
{
    // Once set, the flag decides without looking at the description again, so a later description
    // cannot lift it.
    if (m_updateFlags & UpdateForced)
        return true;
    if (buildVersion() < settings()->value(QStringLiteral("update/minversion"), 0).toLongLong()) {
        m_updateFlags |= UpdateForced;
        return true;
    }
    return false;
}

// Judges by the stored description alone and fetches nothing. The offered version must be strictly
// higher: 1230 against 1230 is no update.
bool KelvoAnalyst_UpdateHelper::hasNewVersion()
{
    if (m_updateFlags & NewVersion)
        return true;
    const qint64 newest = settings()->value(QStringLiteral("update/version"), 0).toLongLong();
    qCDebug(lcShell) << "KelvoAnalyst_UpdateHelper: version" << newest << "offered, build" << buildVersion();
    if (buildVersion() < newest) {
        m_updateFlags |= NewVersion;
        return true;
    }
    return false;
}

// While the description is fresh no timer is armed, and the helper just stays until its parent
// deletes it.
void KelvoAnalyst_UpdateHelper::scheduleCheck()
{
    const QFileInfo description(updateFolder() + QLatin1String(kSettingsFile));
    // Each fetch writes the file anew, so its modification time is its age.
    if (description.isFile()
        && description.lastModified().addSecs(kDescriptionMaxAgeSecs) >= QDateTime::currentDateTime())
        return;
    // One timer serves repeated calls; starting it again begins the delay anew.
    if (!m_checkTimer) {
        m_checkTimer = new QTimer(this);
        m_checkTimer->setSingleShot(true);
        connect(m_checkTimer, &QTimer::timeout, this, &KelvoAnalyst_UpdateHelper::slot_Start);
    }
    m_checkTimer->start(kCheckDelayMs);
}

void KelvoAnalyst_UpdateHelper::showUpdateDialog(bool forced)
{
    // Asks for the program's open dialog rather than m_dialog, since another helper may have
    // opened it.
    if (KelvoAnalystUi_UpdateDlg* open = KelvoAnalystUi_UpdateDlg::instance()) {
        if (open->dialog()) {
            bringToFront(open->dialog());
            return;
        }
    }
    if (forced)
        m_updateFlags |= UpdateForced;

    // Set before any fetch starts: slot_Start and descriptionFetched take a null m_dialog for the
    // background case.
    m_dialog = new KelvoAnalystUi_UpdateDlg;
    if (QDialog* dialog = m_dialog->dialog()) {
        // Both buttons share one slot, which tells them apart by sender().
        connect(m_dialog->btnLeft(), &QPushButton::clicked, this, &KelvoAnalyst_UpdateHelper::slot_BtnClicked);
        connect(m_dialog->btnRight(), &QPushButton::clicked, this, &KelvoAnalyst_UpdateHelper::slot_BtnClicked);
        // A forced update waits on its first page for a click; otherwise the fetch begins at once.
        if (forced) {
            m_dialog->showPage(KelvoAnalystUi_UpdateDlg::PageExpired);
        } else {
            m_dialog->showPage(KelvoAnalystUi_UpdateDlg::PageGetSetting);
            m_dialog->pi()->start();
            slot_Start();
        }

        // The login window may be destroyed while the dialog runs its own event loop; the QPointer
        // then reads null.
        const QPointer<KelvoAnalystUi_Login> login = KelvoAnalystUi_Login::instance();
        KelvoAnalystUi_TrayIco* tray = KelvoAnalystUi_TrayIco::instance();
        const QList<QAction*> disabled = tray ? tray->disableActions({KelvoAnalystUi_TrayIco::ActRelogin,
                                                                      KelvoAnalystUi_TrayIco::ActUpdate})
                                              : QList<QAction*>();
        // Runs a nested event loop in which the download signals and button clicks arrive; it
        // returns when the dialog is closed or the program quits.
        dialog->exec();
        if (login)
            bringToFront(login);
        // Deleted and nulled together, so a late download signal finds no dialog to write to.
        delete m_dialog;
        m_dialog = nullptr;
        // Tests the flag, not the parameter, because isUpdateForced may have set it earlier.
        if (m_updateFlags & UpdateForced)
            queueQuit();
        // Closing the window by its frame passes through no button slot, so a download still
        // running is ended here.
        if (Tovi_HttpDownloadPool* pool = downloadPool())
            pool->setAllExitFlag();
        m_currentDownload = nullptr;
        // The tray may have gone while the dialog ran.
        if (tray && tray == KelvoAnalystUi_TrayIco::instance())
            tray->enableActions(disabled);
        return;
    }
    // A form that cannot be loaded offers nothing; a forced update still
    // ends the program.
    qCDebug(lcShell) << "KelvoAnalyst_UpdateHelper: the update dialog's form cannot be loaded";
    delete m_dialog;
    m_dialog = nullptr;
    if (m_updateFlags & UpdateForced)
        queueQuit();
}

// The new state is stored before the signal goes out, so a receiver calling updateState() already
// sees it.
void KelvoAnalyst_UpdateHelper::setState(int state)
{
    const int old = m_updateState;
    m_updateState = state;
    emit signal_StateChange(old, state);
}

// Flags the download to end and forgets it without waiting or deleting it. Does nothing when none
// is running, so it may be called at any time.
void KelvoAnalyst_UpdateHelper::abandonDownload()
{
    if (!m_currentDownload)
        return;
    if (Tovi_HttpDownloadPool* pool = downloadPool())
        pool->setExitFlag(m_currentDownload);
    m_currentDownload = nullptr;
}

void KelvoAnalyst_UpdateHelper::startDownload(const QString& url, const QString& localFile, quint64 maxBytes,
                                              int deadlineMs)
{
    // Keeps a helper to one current download; an earlier one is given up first.
    abandonDownload();
    Tovi_HttpDownloadPool* pool = downloadPool();
    if (!pool)
        return;
    m_currentDownload = pool->newHttp();
    // Connected before the start, so no early signal is missed.
    connect(m_currentDownload, &Tovi_HttpDownload::progress, this, &KelvoAnalyst_UpdateHelper::slot_HttpProcess);
    // done is overloaded; qOverload names the form that slot_HttpDone takes.
    connect(m_currentDownload,
            qOverload<int, bool, const QString&, QSharedPointer<QString>>(&Tovi_HttpDownload::done), this,
            &KelvoAnalyst_UpdateHelper::slot_HttpDone);
    // An address with :8080 gives 8080, one without a port gives 80. Port 0 also falls back to 80
    // below.
    const int port = QUrl(url).port(80);
    m_currentDownload->setDeadline(deadlineMs);
    m_currentDownload->startGetFile(url, port > 0 ? quint16(port) : quint16(80), localFile, maxBytes);
}

void KelvoAnalyst_UpdateHelper::slot_Start()
{
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    startDownload(config ? config->updateUrl : QString(), updateFolder() + QLatin1String(kSettingsFile),
                  KelvoAnalyst_JsonParserLogin::kUpdateDescriptionMaxBytes, Tovi_HttpDownload::defaultDeadline());
    // slot_HttpDone routes the result by this state.
    setState(FetchingDescription);
    // Off during the fetch, so a second click cannot start another step; descriptionFetched turns
    // it on when there is a version to offer.
    if (m_dialog && m_dialog->dialog())
        m_dialog->btnLeft()->setEnabled(false);
}

void KelvoAnalyst_UpdateHelper::slot_BtnClicked()
{
    if (!m_dialog || !m_dialog->dialog())
        return;
    // The right button cancels on every page. sender() is set only during a signal's delivery, so
    // a direct call takes this path too.
    if (sender() != m_dialog->btnLeft()) {
        abandonDownload();
        m_dialog->dialog()->reject();
        return;
    }
    switch (m_dialog->currentPage()) {
    case KelvoAnalystUi_UpdateDlg::PageExpired:
        m_dialog->showPage(KelvoAnalystUi_UpdateDlg::PageGetSetting);
        m_dialog->pi()->start();
        slot_Start();
        break;
    // Reached once descriptionFetched has shown the note and enabled the button.
    case KelvoAnalystUi_UpdateDlg::PageReleaseNote:
        startInstallerDownload();
        break;
    // Success and failure share this page; InstallerReady, set after the MD5 matched, decides
    // whether the click hands over the folder or just closes.
    case KelvoAnalystUi_UpdateDlg::PageFinish:
        if (m_updateFlags & InstallerReady)
            handOverInstaller();
        else
            m_dialog->dialog()->reject();
        break;
    default:
        break;
    }
}

// Host h, port 8080 and filename /a/b.exe are joined as h:8080/a/b.exe after the scheme.
QString KelvoAnalyst_UpdateHelper::installerAddress()
{
    QSettings* description = settings();
    const QString filename
        = iniText(description->value(QStringLiteral("update/filename"), QLatin1String(kMissingFilename)));
    if (filename == QLatin1String(kMissingFilename))
        return QString();
    // The default applies only when the entry is absent.
    const QString port = iniText(description->value(QStringLiteral("update/port"), QStringLiteral("80")));
    const QString host = iniText(description->value(QStringLiteral("update/host"), QString()));
    // The file name follows the port as written: it begins with its own "/".
    return QStringLiteral("http://") + host + QLatin1Char(':') + port + filename;
}

void KelvoAnalyst_UpdateHelper::startInstallerDownload()
{
    const QString address = installerAddress();
    if (address.isEmpty()) {
        m_dialog->showFinish(QStringLiteral("配置文件解析失败"));
        return;
    }
    startDownload(address, updateFolder() + QLatin1String(kInstallerFile), kInstallerMaxBytes, kInstallerDeadlineMs);
    // slot_HttpProcess ignores progress unless this page is showing.
    m_dialog->showPage(KelvoAnalystUi_UpdateDlg::PageProgress);
    m_dialog->progressBar()->setValue(0);
    setState(FetchingInstaller);
    m_dialog->btnLeft()->setEnabled(false);
    // The left button is disabled, so the focus goes to the one that still works, cancel.
    m_dialog->btnRight()->setFocus();
}

void KelvoAnalyst_UpdateHelper::handOverInstaller()
{
    // Downloaded code is never run here: the user gets the folder and
    // installs by hand. A file URL of the installer itself could reach a
    // handler that runs it.
    if (KelvoPlatform_Launcher* launcher = KelvoPlatform_Launcher::current())
        launcher->openUrl(QUrl::fromLocalFile(QDir(updateFolder()).absolutePath()), {});
    // Quits even when there is no launcher. The click handler returns first; the quit then ends
    // the dialog's loop along with the main one.
    queueQuit();
}

// The error flag alone is used: the downloaded content is in the local file, not in the last
// argument.
void KelvoAnalyst_UpdateHelper::slot_HttpDone(int, bool error, const QString&, QSharedPointer<QString>)
{
    // Cleared before the handlers run, so that neither a new download nor the destructor flags one
    // already over. A result arriving in any other state is dropped.
    m_currentDownload = nullptr;
    if (m_updateState == FetchingDescription)
        descriptionFetched(error);
    else if (m_updateState == FetchingInstaller)
        installerFetched(error);
}

void KelvoAnalyst_UpdateHelper::descriptionFetched(bool error)
{
    // Leaves the fetching state first, so a second result is not handled as a description.
    setState(DescriptionFetched);
    if (!m_dialog || !m_dialog->dialog()) {
        // The background fetch: a failed one leaves the old description,
        // which is read again all the same.
        reopenSettings();
        if (hasNewVersion()) {
            if (KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance())
                window->showUpdateButton();
        }
        // This runs inside a slot of the object itself, so the deletion must wait for the event
        // loop.
        deleteLater();
        return;
    }
    if (error) {
        m_dialog->showFinish(QStringLiteral("获取描述文件失败"));
        return;
    }
    // Reached only after a successful download; hasNewVersion would otherwise judge by the old
    // values.
    reopenSettings();
    if (hasNewVersion()) {
        KelvoAnalystUi_SafeRichText::setEditText(m_dialog->releaseNote(),
                                                 iniText(settings()->value(QStringLiteral("update/releasenote"))));
        m_dialog->showPage(KelvoAnalystUi_UpdateDlg::PageReleaseNote);
        if (KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance())
            window->showUpdateButton();
        // From here the left button leads to startInstallerDownload.
        m_dialog->btnLeft()->setEnabled(true);
    } else {
        m_dialog->showFinish(QStringLiteral("您的版本已经是最新的"));
    }
}

void KelvoAnalyst_UpdateHelper::installerFetched(bool error)
{
    // Without a dialog there is nobody to show the result to, and InstallerReady stays unset.
    if (!m_dialog || !m_dialog->dialog())
        return;
    if (error) {
        m_dialog->showFinish(QStringLiteral("获取安装文件失败"));
        return;
    }
    QFile installer(updateFolder() + QLatin1String(kInstallerFile));
    if (!installer.open(QIODevice::ReadOnly)) {
        m_dialog->showFinish(QStringLiteral("安装文件损坏"));
        return;
    }
    QCryptographicHash digest(QCryptographicHash::Md5);
    // Reads the file to its end from the device, without loading it whole into memory.
    digest.addData(&installer);
    installer.close();
    // Never executable, whatever the download left.
    installer.setPermissions(installer.permissions()
                             & ~(QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther));
    // The digest comes with the same unauthenticated description: it shows
    // a whole download, not a genuine one.
    const QString expected = iniText(settings()->value(QStringLiteral("update/md5")));
    // toHex writes lowercase and the comparison respects case, so the entry must be lowercase:
    // 0a1b matches 0a1b, not 0A1B. A missing entry reads as empty and never matches.
    if (QString::fromLatin1(digest.result().toHex()) == expected) {
        // 完成 opens the update folder and quits; the user runs the installer.
        m_dialog->showFinish(QStringLiteral("点击\"完成\"按钮打开更新文件夹并退出程序，请运行其中的安装文件完成更新"));
        // Makes the next click on the left button call handOverInstaller.
        m_updateFlags |= InstallerReady;
        m_dialog->btnLeft()->setEnabled(true);
    } else {
        m_dialog->showFinish(QStringLiteral("安装文件损坏"));
    }
}

// The description's download reports here as well, but its page has no bar to move, so the page
// test drops it.
void KelvoAnalyst_UpdateHelper::slot_HttpProcess(quint64 done, quint64 total, quint32 speed)
{
    if (!m_dialog || !m_dialog->dialog() || m_dialog->currentPage() != KelvoAnalystUi_UpdateDlg::PageProgress)
        return;
    // 30 of 120 bytes show as 25. An empty remaining time clears the text shown before.
    m_dialog->progressBar()->setValue(percent(done, total));
    m_dialog->remain()->setText(remainingTime(done, total, speed));
}
