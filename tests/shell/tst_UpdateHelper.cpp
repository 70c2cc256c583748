/*
 * Drives the update helper and its dialog against the loopback server and compares the files,
 * pages, flags and requests that result. The fixture of init() and cleanup() surrounds each run
 * with a fixed build number, a data folder, a main window and recorders for message boxes and
 * launched addresses. A description comes in either straight on disk through writeDescription() or
 * as a server response made by newerDescription(). The open dialog holds up the call that shows
 * it, so a test queues its steps beforehand and compares the outcome once that call has returned.
 */
#include "KelvoAnalyst_DispatcherUi.h"
#include "GbkCodec.h"
#include "KelvoAnalystUi_HelperPi.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_TrayIco.h"
#include "KelvoAnalystUi_UpdateDlg.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_UpdateHelper.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_LauncherRecorder.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_QueuedCallCatcher.h"
#include "KelvoTest_ReadTrap.h"
#include "KelvoTest_WaitFor.h"
#include "Tovi_HttpDownload.h"
#include "Tovi_HttpDownloadPool.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

using Responder = KelvoTest_HttpResponder;

// The two paths the server answers for: init() puts the first into the configured update address,
// and newerDescription() names the second inside the description.
const char kDescriptionPath[] = "/update/settings.ini";
const char kInstallerPath[] = "/pkg/Setup.bin";

// The content is the same at each call, so the digest in the description and the served body
// agree. The 200000 bytes run from a to z over and over; the last one, index 199999, is an h,
// since 199999 % 26 = 7.
QByteArray installerBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 200000; ++i)
        bytes.append(char('a' + i % 26));
    return bytes;
}

// Gives the digest in lower-case hex, as toHex() writes it. The case matters: failures() turns it
// into capitals and expects the same installer to be rejected.
QString md5Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// A file that cannot be opened gives an empty array, just like an empty file. The callers compare
// with content that is not empty, so a missing file still fails them.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The update helper and its dialog against a loopback web server, for the
// build 00.00.00.11 in a temporary data folder, beside a main window.
class tst_UpdateHelper : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() and cleanup() around each test function and around each row of its data,
    // so no row sees the files or requests of another.
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // for each row and takes its values with QFETCH.
    void versions_data();
    void versions();
    void startUpForcedOpensOnTheExpiredPage();
    void startUpNewerShowsTheButtonOnly();
    void scheduleCheck_data();
    void scheduleCheck();
    void backgroundFetch_data();
    void backgroundFetch();
    void installerAddress_data();
    void installerAddress();
    void walkToTheVerifiedInstaller();
    void hostileReleaseNoteReadsNothing_data();
    void hostileReleaseNoteReadsNothing();
    void failures_data();
    void failures();
    void cancelAbandonsTheDownload();
    void openDialogIsOnlyRaisedAndTrayRowsWait();
    void remainingTime_data();
    void remainingTime();

private:
    void writeDescription(const QByteArray& text);
    QByteArray newerDescription(const QString& md5, const QString& filename = QString::fromLatin1(kInstallerPath));
    // Runs the helper's dialog; `steps` acts on it, and whatever they leave
    // open is closed afterwards so that a failed step cannot hang the test.
    void runDialog(KelvoAnalyst_UpdateHelper* helper, bool forced,
                   const std::function<void(KelvoAnalystUi_UpdateDlg*)>& steps);
    // Both paths are joined without a separator, so updateFolder() has to end in one.
    QString settingsPath() const { return KelvoAnalyst_UpdateHelper::updateFolder() + "settings.ini"; }
    // The installer is stored under this name whatever the description calls it: the server offers
    // /pkg/Setup.bin, and the tests look for Setup.exe.
    QString installerPath() const { return KelvoAnalyst_UpdateHelper::updateFolder() + "Setup.exe"; }

    // These pointers are null until init() fills them, and cleanup() empties them again, so two
    // fixtures never exist at the same time.
    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    std::unique_ptr<KelvoTest_DataHome> m_home;
    std::unique_ptr<KelvoTest_MessageBoxRecorder> m_boxes;
    std::unique_ptr<KelvoAnalystUi_MainWindow> m_window;
    std::unique_ptr<Responder> m_web;
    std::unique_ptr<KelvoTest_LauncherRecorder> m_launcher;
    // A plain member, unlike the others, because hostileReleaseNoteReadsNothing_data() takes its
    // texts from it and QtTest calls a _data slot before init(). It therefore outlives the single
    // rows and has to be reset before use.
    KelvoTest_ReadTrap m_trap;
};

// Builds the fixture in the order of dependency: the server must exist before its address can go
// into the configuration, and the configuration is complete before the window is created.
void tst_UpdateHelper::init()
{
    m_market.reset(new KelvoTest_MarketFixture);
    QVERIFY(m_market->rebuild());
    m_home.reset(new KelvoTest_DataHome(QStringLiteral("kelvoupdate")));
    QVERIFY(QDir().mkpath(m_home->dirBase()));
    m_web.reset(new Responder);
    m_market->config().version = QStringLiteral("00.00.00.11");
    m_market->config().name = QStringLiteral("凯沃更新");
    m_market->config().updateUrl = m_web->url(QString::fromLatin1(kDescriptionPath));
    m_boxes.reset(new KelvoTest_MessageBoxRecorder(true));
    m_window.reset(new KelvoAnalystUi_MainWindow);
    m_launcher.reset(new KelvoTest_LauncherRecorder);
}

// Takes the fixture down in the reverse order of init(), so the window goes while the server, the
// folder and the configuration are still there.
void tst_UpdateHelper::cleanup()
{
    m_launcher.reset();
    m_window.reset();
    m_boxes.reset();
    m_web.reset();
    m_home.reset();
    m_market.reset();
    // A dialog left over here would be the one that the next test gets from instance().
    QVERIFY(!KelvoAnalystUi_UpdateDlg::instance());
}

// Writes the bytes unchanged, so the caller decides on encoding and line ends. A QVERIFY that
// fails in here returns from this function only; the calling test goes on.
void tst_UpdateHelper::writeDescription(const QByteArray& text)
{
    // The object is not used again, but it has to come before open(), which creates a file and no
    // missing folder.
    KelvoAnalyst_UpdateHelper folderMaker;
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Version 12 is above the build's 11 and the minimum of 0 is below it, so this update is offered
// and not forced. The file name and the md5 go in together through one arg() call, so a percent
// sign in the name cannot be taken for the place of the md5.
QByteArray tst_UpdateHelper::newerDescription(const QString& md5, const QString& filename)
{
    // The centre writes its description in GBK.
    return GbkCodec::fromUnicode(QStringLiteral("[update]\r\nversion=12\r\nminversion=0\r\nhost=127.0.0.1\r\nport=%1\r\n"
                          "filename=%2\r\nmd5=%3\r\nreleasenote=新版本: 更快的行情\r\n")
                                     .arg(m_web->port())
                                     .arg(filename, md5));
}

// showUpdateDialog() returns only when the dialog is closed, so the steps are queued first and run
// from the event loop inside that call. The references the lambda holds to locals are valid for
// the same reason.
void tst_UpdateHelper::runDialog(KelvoAnalyst_UpdateHelper* helper, bool forced,
                                 const std::function<void(KelvoAnalystUi_UpdateDlg*)>& steps)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        KelvoAnalystUi_UpdateDlg* dialog = KelvoAnalystUi_UpdateDlg::instance();
        if (dialog && dialog->dialog())
            steps(dialog);
        // Asked for again, since the steps may have closed the dialog and the pointer from above
        // may no longer be good.
        if (KelvoAnalystUi_UpdateDlg* open = KelvoAnalystUi_UpdateDlg::instance())
            open->dialog()->reject();
    });
    helper->showUpdateDialog(forced);
    // Fails if the call came back without running the queued steps; a test whose checks were all
    // skipped would pass otherwise.
    QVERIFY(ran);
}

// The descriptions are judged against build 11. Both comparisons are strict: version 12 is newer
// and version 11 is not, a minimum of 12 forces the update and a minimum of 11 does not.
void tst_UpdateHelper::versions_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<bool>("newer");
    QTest::newRow("minimum above the build") << QByteArray("[update]\nversion=12\nminversion=12\n") << true << true;
    QTest::newRow("newer, build still allowed")
        << QByteArray("[update]\nversion=12\nminversion=11\n") << false << true;
    QTest::newRow("the build's own version") << QByteArray("[update]\nversion=11\nminversion=0\n") << false << false;
    // An empty array means that no file is written at all; versions() skips writeDescription() for
    // it.
    QTest::newRow("no file") << QByteArray() << false << false;
    QTest::newRow("versions not numbers") << QByteArray("[update]\nversion=abc\nminversion=1.2\n") << false << false;
    // The length of 16 is given because the text holds a zero byte; without it the array would end
    // there, after 8 bytes.
    QTest::newRow("no INI at all") << QByteArray("\xff\xfe<html>\0\x01 = [[[", 16) << false << false;
}

void tst_UpdateHelper::versions()
{
    QFETCH(QByteArray, description);
    QFETCH(bool, forced);
    QFETCH(bool, newer);
    if (!description.isEmpty())
        writeDescription(description);
    KelvoAnalyst_UpdateHelper helper;
    QCOMPARE(KelvoAnalyst_UpdateHelper::buildVersion(), qint64(11));
    QCOMPARE(helper.isUpdateForced(), forced);
    QCOMPARE(helper.hasNewVersion(), newer);
    // Bit 0x1 means forced and 0x2 newer, so the first row gives 3, the second 2 and the others 0.
    QCOMPARE(helper.updateFlags(), (forced ? 0x1 : 0) | (newer ? 0x2 : 0));
}

// Version and minimum are both 12, above build 11, so the start-up step opens the dialog by itself
// and returns when it is closed. The lambda copies what it sees into locals; page starts at -1, so
// the comparison after the call fails if the lambda never got that far.
void tst_UpdateHelper::startUpForcedOpensOnTheExpiredPage()
{
    writeDescription("[update]\nversion=12\nminversion=12\n");
    KelvoTest_QueuedCallCatcher calls;
    int page = -1;
    QString text;
    QString title;
    QTimer::singleShot(0, [&] {
        KelvoAnalystUi_UpdateDlg* dialog = KelvoAnalystUi_UpdateDlg::instance();
        QVERIFY(dialog && dialog->dialog());
        page = dialog->currentPage();
        text = dialog->dialog()->findChild<QLabel*>(QStringLiteral("lab_expired"))->text();
        title = dialog->dialog()->windowTitle();
        QCOMPARE(dialog->dialog()->size(), QSize(407, 223));
        dialog->btnRight()->click();
    });
    KelvoAnalyst_UpdateHelper::runAtStartUp(m_window.get());
    QCOMPARE(page, int(KelvoAnalystUi_UpdateDlg::PageExpired));
    QCOMPARE(text, QStringLiteral("您的版本已过期,请升级版本再继续使用"));
    QCOMPARE(title, QStringLiteral("凯沃更新"));
    // 取消 on a forced update queues the quit; the helper is gone.
    QTRY_COMPARE_WITH_TIMEOUT(calls.count, 1, kKelvoTestPatienceMs);
    QVERIFY(m_window->findChildren<KelvoAnalyst_UpdateHelper*>().isEmpty());
    // The expired page is decided from the file on disk alone, without asking the server.
    QVERIFY(m_web->requests().isEmpty());
}

// A minimum of 11 still allows build 11, so start-up does no more than make the window's update
// button visible. isVisibleTo() asks whether the button would show if the window did, so the
// window need not be on screen.
void tst_UpdateHelper::startUpNewerShowsTheButtonOnly()
{
    writeDescription("[update]\nversion=12\nminversion=11\n");
    KelvoTest_QueuedCallCatcher calls;
    QVERIFY(!m_window->form()->btn_update->isVisibleTo(m_window.get()));
    KelvoAnalyst_UpdateHelper::runAtStartUp(m_window.get());
    QVERIFY(m_window->form()->btn_update->isVisibleTo(m_window.get()));
    QVERIFY(!KelvoAnalystUi_UpdateDlg::instance());
    QVERIFY(m_window->findChildren<KelvoAnalyst_UpdateHelper*>().isEmpty());
    // That something does not happen can only be waited out: 50 ms of event loop give a queued
    // quit the time to arrive.
    QTest::qWait(50);
    QCOMPARE(calls.count, 0);
}

// The age of the description decides whether a check is planned: none at 4 days, one at 6. The
// rows leave open what happens at exactly 5. An age of -1 means that no file is written.
void tst_UpdateHelper::scheduleCheck_data()
{
    QTest::addColumn<int>("ageDays");
    QTest::addColumn<bool>("armed");
    QTest::newRow("no description") << -1 << true;
    QTest::newRow("4 days old") << 4 << false;
    QTest::newRow("6 days old") << 6 << true;
}

void tst_UpdateHelper::scheduleCheck()
{
    QFETCH(int, ageDays);
    QFETCH(bool, armed);
    if (ageDays >= 0) {
        // Version 11 equals the build, so neither the dialog nor the update button comes into
        // play.
        writeDescription("[update]\nversion=11\n");
        QFile file(settingsPath());
        // setFileTime() needs an open file. ReadWrite keeps the content, where WriteOnly alone
        // would truncate it.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-ageDays), QFileDevice::FileModificationTime));
    }
    // The start-up step keeps the helper on the window for its later fetch.
    KelvoAnalyst_UpdateHelper::runAtStartUp(m_window.get());
    // The helper is found as a child of the window. One is there even in the 4-day row, only
    // without an active timer.
    const QList<KelvoAnalyst_UpdateHelper*> helpers = m_window->findChildren<KelvoAnalyst_UpdateHelper*>();
    QCOMPARE(helpers.size(), 1);
    const QTimer* check = helpers.first()->scheduledCheck();
    // A timer that was never created counts as not armed. Once this has passed with armed set,
    // check cannot be null below.
    QCOMPARE(check && check->isActive(), armed);
    if (armed) {
        QVERIFY(check->isSingleShot());
        // 300000 ms are five minutes, far longer than the test runs, which is why the list of
        // requests is still empty at the end.
        QCOMPARE(check->interval(), 300000);
    }
    QVERIFY(m_web->requests().isEmpty());
}

void tst_UpdateHelper::backgroundFetch_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("buttonShown");
    QTest::newRow("failed: the old description stays") << 500 << false;
    QTest::newRow("newer: written and offered") << 200 << true;
}

// Runs the fetch without a dialog, over a file with the build's own version. A 500 must leave that
// file byte for byte; a 200 must replace it with the GBK bytes as sent and show the button, since
// 12 is above 11.
void tst_UpdateHelper::backgroundFetch()
{
    QFETCH(int, status);
    QFETCH(bool, buttonShown);
    const QByteArray old("[update]\r\nversion=11\r\nminversion=0\r\nreleasenote=旧\r\n");
    writeDescription(old);
    const QByteArray fresh = newerDescription(QStringLiteral("0123"));
    m_web->setResponse(QString::fromLatin1(kDescriptionPath), status == 200 ? Responder::ok(fresh) : Responder::status(status));

    // The window is the parent, yet the helper deletes itself earlier. The QPointer turns null at
    // that moment, and the wait below looks for just that.
    QPointer<KelvoAnalyst_UpdateHelper> helper = new KelvoAnalyst_UpdateHelper(m_window.get());
    // Connected before slot_Start(), or the first change could be missed. The spy keeps its
    // records after the helper is gone.
    QSignalSpy states(helper.data(), &KelvoAnalyst_UpdateHelper::signal_StateChange);
    helper->slot_Start();
    // The helper ends itself after the fetch, failed or not.
    QTRY_VERIFY_WITH_TIMEOUT(!helper, kKelvoTestPatienceMs);
    // Both rows go through the same two changes, 0 to 1 and 1 to 2, so the state alone does not
    // tell a failed fetch from a good one.
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.at(0), QVariantList({0, 1}));
    QCOMPARE(states.at(1), QVariantList({1, 2}));
    QCOMPARE(readAll(settingsPath()), status == 200 ? fresh : old);
    QCOMPARE(m_window->form()->btn_update->isVisibleTo(m_window.get()), buttonShown);
    // One request only: the background fetch leaves the installer alone even when it has found a
    // newer version.
    QCOMPARE(m_web->requests(), QStringList({kDescriptionPath}));
}

// The address is put together from host, port and file name as plain text. A missing port is
// written out as 80 instead of being left away.
void tst_UpdateHelper::installerAddress_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("address");
    QTest::newRow("host, port, file") << QByteArray("[update]\nhost=127.0.0.1\nport=9480\nfilename=/pkg/Setup.bin\n")
                                      << "http://127.0.0.1:9480/pkg/Setup.bin";
    QTest::newRow("no port: 80") << QByteArray("[update]\nhost=127.0.0.1\nfilename=/pkg/Setup.bin\n")
                                 << "http://127.0.0.1:80/pkg/Setup.bin";
    // Nothing is put between the port and the name.
    QTest::newRow("name without its slash") << QByteArray("[update]\nhost=127.0.0.1\nport=81\nfilename=Setup.bin\n")
                                            << "http://127.0.0.1:81Setup.bin";
    // Without a file name there is no address at all, rather than one that ends at the port.
    // failures() shows what the dialog reports in that case.
    QTest::newRow("no file name") << QByteArray("[update]\nhost=127.0.0.1\nport=81\n") << QString();
}

void tst_UpdateHelper::installerAddress()
{
    QFETCH(QByteArray, description);
    QFETCH(QString, address);
    writeDescription(description);
    KelvoAnalyst_UpdateHelper helper;
    QCOMPARE(helper.installerAddress(), address);
}

void tst_UpdateHelper::hostileReleaseNoteReadsNothing_data()
{
    QTest::addColumn<QString>("text");
    // A description is a few lines: the megabyte is no description at all.
    for (const auto& hostile : m_trap.hostileTexts()) {
        if (hostile.second.size() < 4096)
            QTest::newRow(qPrintable(hostile.first)) << hostile.second;
    }
}

// Shows the text as the release note and then asks the trap whether anything was read. noteShown
// guards against an empty success: with no note on the page the trap would stay shut for the wrong
// reason.
void tst_UpdateHelper::hostileReleaseNoteReadsNothing()
{
    QFETCH(QString, text);
    QByteArray description = newerDescription(QStringLiteral("0"));
    // The description is already in GBK, so the note to be replaced has to be looked up in GBK
    // too. A search for its UTF-8 bytes would find nothing and the ordinary note would be served.
    description.replace(GbkCodec::fromUnicode(QStringLiteral("新版本: 更快的行情")), text.toLatin1());
    m_web->setResponse(QString::fromLatin1(kDescriptionPath), Responder::ok(description));
    m_trap.reset();
    KelvoAnalyst_UpdateHelper helper;
    bool noteShown = false;
    runDialog(&helper, false, [&](KelvoAnalystUi_UpdateDlg* dialog) {
        QTRY_COMPARE_WITH_TIMEOUT(dialog->currentPage(), int(KelvoAnalystUi_UpdateDlg::PageReleaseNote),
                                  kKelvoTestPatienceMs);
        // grab() paints the dialog into a pixmap, so anything that is loaded only when the note is
        // drawn is covered as well.
        dialog->dialog()->grab();
        noteShown = !dialog->releaseNote()->toPlainText().isEmpty();
    });
    QVERIFY(noteShown);
    QVERIFY(!m_trap.opened());
}

// Follows the dialog through its pages with an md5 that matches: fetching, release note, progress,
// finish. What is left on the server, at the launcher and on disk is compared after runDialog()
// has returned.
void tst_UpdateHelper::walkToTheVerifiedInstaller()
{
    const QByteArray installer = installerBytes();
    Responder::Response description = Responder::ok(newerDescription(md5Of(installer)));
    // Long enough to see the fetching page.
    description.delayMs = 300;
    m_web->setResponse(QString::fromLatin1(kDescriptionPath), description);
    Responder::Response file = Responder::ok(installer);
    file.splits = {1000, 60000, 120000};
    m_web->setResponse(QString::fromLatin1(kInstallerPath), file);

    KelvoTest_QueuedCallCatcher calls;
    KelvoAnalyst_UpdateHelper helper;
    QList<int> percents;
    runDialog(&helper, false, [&](KelvoAnalystUi_UpdateDlg* dialog) {
        // Connected before the download starts, so its progress is seen from the beginning. The
        // signal comes only when the value changes.
        connect(dialog->progressBar(), &QProgressBar::valueChanged, [&](int value) { percents << value; });
        QCOMPARE(dialog->currentPage(), int(KelvoAnalystUi_UpdateDlg::PageGetSetting));
        QVERIFY(!dialog->btnLeft()->isEnabled());
        QVERIFY(dialog->pi()->isAnimated());
        QTRY_COMPARE_WITH_TIMEOUT(dialog->currentPage(), int(KelvoAnalystUi_UpdateDlg::PageReleaseNote),
                                  kKelvoTestPatienceMs);
        QCOMPARE(dialog->releaseNote()->toPlainText(), QStringLiteral("新版本: 更快的行情"));
        QVERIFY(dialog->btnLeft()->isEnabled());
        QCOMPARE(dialog->btnLeft()->text(), QStringLiteral("下一步"));
        QVERIFY(m_window->form()->btn_update->isVisibleTo(m_window.get()));

        // click() acts at once, so the progress page is compared without waiting. The finish page
        // depends on the server's answer and has to be waited for.
        dialog->btnLeft()->click();
        QCOMPARE(dialog->currentPage(), int(KelvoAnalystUi_UpdateDlg::PageProgress));
        QVERIFY(!dialog->btnLeft()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(dialog->currentPage(), int(KelvoAnalystUi_UpdateDlg::PageFinish),
                                  kKelvoTestPatienceMs);
        // The text says what 完成 does: the folder opens and the program quits.
        QCOMPARE(dialog->labFinish()->text(),
                 QStringLiteral("点击\"完成\"按钮打开更新文件夹并退出程序，请运行其中的安装文件完成更新"));
        QCOMPARE(dialog->btnLeft()->text(), QStringLiteral("完成"));
        QCOMPARE(dialog->progressBar()->value(), 100);
        QVERIFY(dialog->btnLeft()->isEnabled());
        // Reaching the finish page must not quit by itself; the quit belongs to the click that
        // follows.
        QCOMPARE(calls.count, 0);

        dialog->btnLeft()->click();
        // The dialog stays until the quit arrives.
        QVERIFY(KelvoAnalystUi_UpdateDlg::instance());
    });
    QCOMPARE(m_web->requests(), QStringList({kDescriptionPath, kInstallerPath}));
    QVERIFY(!percents.isEmpty());
    QCOMPARE(percents.last(), 100);
    // 0x4 joins 0x2 once the installer has been verified, which makes 6; in failures() it stays
    // off. 0x1 is absent because a minimum of 0 forces nothing.
    QCOMPARE(helper.updateFlags(), 0x2 | 0x4);
    // The user gets the folder, never the file; nothing was run.
    QCOMPARE(m_launcher->urls, QList<QUrl>({QUrl::fromLocalFile(QDir(KelvoAnalyst_UpdateHelper::updateFolder()).absolutePath())}));
    QVERIFY(QFileInfo(m_launcher->urls.first().toLocalFile()).isDir());
    QCOMPARE(readAll(installerPath()), installer);
    // The four execute bits are masked out together, since none of them may be set on the stored
    // file.
    const QFile::Permissions exec = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    QCOMPARE(QFile::permissions(installerPath()) & exec, QFile::Permissions());
    QTRY_COMPARE_WITH_TIMEOUT(calls.count, 1, kKelvoTestPatienceMs);
}

// Each row disturbs one thing, and text is what the finish page must say about it. The undisturbed
// values are 200, true, false, 200, false, false and an empty coding.
void tst_UpdateHelper::failures_data()
{
    QTest::addColumn<int>("descriptionStatus");
    QTest::addColumn<bool>("withFilename");
    QTest::addColumn<bool>("upperCaseMd5");
    QTest::addColumn<int>("installerStatus");
    QTest::addColumn<bool>("dropped");
    // 512 MiB and a byte announced, then bytes without end.
    QTest::addColumn<bool>("pastItsLimit");
    // The Content-Encoding the installer is named with, none when empty.
    QTest::addColumn<QByteArray>("coding");
    QTest::addColumn<QString>("text");
    QTest::newRow("description 500") << 500 << true << false << 200 << false << false << QByteArray()
                                     << "获取描述文件失败";
    QTest::newRow("no file name") << 200 << false << false << 200 << false << false << QByteArray()
                                  << "配置文件解析失败";
    QTest::newRow("installer 404") << 200 << true << false << 404 << false << false << QByteArray()
                                   << "获取安装文件失败";
    QTest::newRow("installer cut short") << 200 << true << false << 200 << true << false << QByteArray()
                                         << "获取安装文件失败";
    // The digest is right but in capitals. The comparison is exact, so the installer counts as
    // damaged.
    QTest::newRow("upper-case md5") << 200 << true << true << 200 << false << false << QByteArray() << "安装文件损坏";
    // The body stays uncoded and its md5 would match; the header alone makes the fetch fail.
    QTest::newRow("installer named gzip-coded")
        << 200 << true << false << 200 << false << false << QByteArray("gzip") << "获取安装文件失败";
    QTest::newRow("installer past its limit")
        << 200 << true << false << 200 << false << true << QByteArray() << "获取安装文件失败";
}

// A description that arrives leads to the release note first, so even a missing file name is
// reported only after the click on 下一步. With a 500 the dialog goes to the finish page without that
// stop.
void tst_UpdateHelper::failures()
{
    QFETCH(int, descriptionStatus);
    QFETCH(bool, withFilename);
    QFETCH(bool, upperCaseMd5);
    QFETCH(int, installerStatus);
    QFETCH(bool, dropped);
    QFETCH(bool, pastItsLimit);
    QFETCH(QByteArray, coding);
    QFETCH(QString, text);

    const QByteArray installer = installerBytes();
    const QString md5 = upperCaseMd5 ? md5Of(installer).toUpper() : md5Of(installer);
    QByteArray description = newerDescription(md5);
    if (!withFilename)
        description.replace(QByteArray("filename=") + kInstallerPath, "");
    m_web->setResponse(QString::fromLatin1(kDescriptionPath),
                       descriptionStatus == 200 ? Responder::ok(description) : Responder::status(descriptionStatus));
    Responder::Response file = installerStatus == 200 ? Responder::ok(installer) : Responder::status(installerStatus);
    // This replaces the whole response, so it has to come before the lines that add a failure or a
    // coding, or it would drop them. The announced length is 536870913 bytes.
    if (pastItsLimit) {
        file = Responder::stream(installer, Responder::kEndless);
        file.headers << "Content-Length: " + QByteArray::number(512 * 1024 * 1024 + 1);
    }
    if (dropped)
        file.failure = KelvoTest_HttpResponder::DropMidBody;
    if (!coding.isEmpty())
        file.headers << "Content-Encoding: " + coding;
    m_web->setResponse(QString::fromLatin1(kInstallerPath), file);

    KelvoAnalyst_UpdateHelper helper;
    QString finish;
    runDialog(&helper, false, [&](KelvoAnalystUi_UpdateDlg* dialog) {
        if (descriptionStatus == 200) {
            QTRY_COMPARE_WITH_TIMEOUT(dialog->currentPage(), int(KelvoAnalystUi_UpdateDlg::PageReleaseNote),
                                      kKelvoTestPatienceMs);
            dialog->btnLeft()->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(dialog->currentPage(), int(KelvoAnalystUi_UpdateDlg::PageFinish),
                                  kKelvoTestPatienceMs);
        finish = dialog->labFinish()->text();
        QVERIFY(dialog->btnLeft()->isEnabled());
        // 完成 without a verified installer only closes.
        dialog->btnLeft()->click();
        QVERIFY(!dialog->dialog()->isVisible());
    });
    // finish is still empty if the steps stopped before they read the label, so this comparison
    // fails then too.
    QCOMPARE(finish, text);
    QVERIFY(!(helper.updateFlags() & 0x4));
    QVERIFY(m_launcher->urls.isEmpty());
}

// The server holds the installer back until the cancel is done, so the order of cancel and answer
// is fixed and does not depend on timing.
void tst_UpdateHelper::cancelAbandonsTheDownload()
{
    const QByteArray installer = installerBytes();
    m_web->setResponse(QString::fromLatin1(kDescriptionPath), Responder::ok(newerDescription(md5Of(installer))));
    Responder::Response file = Responder::ok(installer);
    // Kept back until the download was cancelled.
    file.held = true;
    m_web->setResponse(QString::fromLatin1(kInstallerPath), file);

    KelvoAnalyst_UpdateHelper helper;
    QSignalSpy states(&helper, &KelvoAnalyst_UpdateHelper::signal_StateChange);
    runDialog(&helper, false, [&](KelvoAnalystUi_UpdateDlg* dialog) {
        QTRY_COMPARE_WITH_TIMEOUT(dialog->currentPage(), int(KelvoAnalystUi_UpdateDlg::PageReleaseNote),
                                  kKelvoTestPatienceMs);
        dialog->btnLeft()->click();
        QCOMPARE(dialog->currentPage(), int(KelvoAnalystUi_UpdateDlg::PageProgress));
        // The request must have reached the server before the click; otherwise the cancel might
        // come before there is an answer to hold back.
        QVERIFY(kelvoTestWaitFor([&] { return m_web->heldConnections().size() == 1; }));
        dialog->btnRight()->click();
        QVERIFY(!dialog->dialog()->isVisible());
    });
    // The answer goes after the cancel and changes nothing: the download
    // has ended, and let itself go, without writing the file.
    m_web->release();
    // Downloads are children of the pool and not of this helper, so an empty list shows that the
    // abandoned one was deleted.
    QVERIFY(kelvoTestWaitFor([] {
        return KelvoAnalyst_UpdateHelper::downloadPool()->findChildren<Tovi_HttpDownload*>().isEmpty();
    }));
    // Two changes belong to the description and the third leads into FetchingInstaller. The cancel
    // adds none, so the state stays where the download left it.
    QCOMPARE(states.size(), 3);
    QCOMPARE(helper.updateState(), int(KelvoAnalyst_UpdateHelper::FetchingInstaller));
    QVERIFY(!QFile::exists(installerPath()));
    QVERIFY(m_launcher->urls.isEmpty());
}

// execFunc() stays inside the dialog until something closes it, so the checks on the open dialog
// are queued beforehand. The last step of the lambda closes it and lets the call return.
void tst_UpdateHelper::openDialogIsOnlyRaisedAndTrayRowsWait()
{
    // A description that never comes keeps the dialog on its fetching page.
    Responder::Response slow = Responder::ok("[update]\nversion=12\n");
    slow.delayMs = 20000;
    m_web->setResponse(QString::fromLatin1(kDescriptionPath), slow);
    KelvoAnalystUi_TrayIco* tray = KelvoAnalystUi_TrayIco::instance();
    QVERIFY(tray);
    KelvoTest_QueuedCallCatcher calls;
    QList<bool> rowsWhileOpen;
    bool sameDialog = false;
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        KelvoAnalystUi_UpdateDlg* open = KelvoAnalystUi_UpdateDlg::instance();
        QVERIFY(open && open->dialog());
        // The order is that of the expected list below: show and exit stay usable while the dialog
        // is open, update and relogin do not.
        for (int act : {KelvoAnalystUi_TrayIco::ActShow, KelvoAnalystUi_TrayIco::ActUpdate,
                        KelvoAnalystUi_TrayIco::ActRelogin, KelvoAnalystUi_TrayIco::ActExit})
            rowsWhileOpen << tray->action(act)->isEnabled();
        // A second, forced dialog only raises this one.
        KelvoAnalyst_UpdateHelper second;
        // Has to return without waiting for a dialog of its own, since it is called from inside
        // the first one's event loop.
        second.showUpdateDialog(true);
        sameDialog = KelvoAnalystUi_UpdateDlg::instance() == open;
        stillOpen = open->dialog()->isVisible();
        QCOMPARE(second.updateFlags(), 0);
        // The login link's end without a login dialog closes it.
        m_window->closeUpdateDialog();
    });
    // The window's update function runs the dialog.
    m_window->execFunc(FUNC_UPDATE, QVariant());
    QCOMPARE(rowsWhileOpen, QList<bool>({true, false, false, true}));
    QVERIFY(sameDialog);
    QVERIFY(stillOpen);
    QVERIFY(!KelvoAnalystUi_UpdateDlg::instance());
    QVERIFY(tray->action(KelvoAnalystUi_TrayIco::ActUpdate)->isEnabled());
    QVERIFY(tray->action(KelvoAnalystUi_TrayIco::ActRelogin)->isEnabled());
    QTest::qWait(50);
    // Cancelling a forced dialog queues a quit, as startUpForcedOpensOnTheExpiredPage() shows. The
    // forced call here only raised a dialog that was not forced, so closing that one must queue
    // none.
    QCOMPARE(calls.count, 0);
}

// The text is (total - done) / speed in seconds, written as hours, minutes and seconds: 1000 / 10
// is 100 s or 00:01:40, and (7322 - 3661) / 1 is 3661 s or 01:01:01. A speed of 0 gives no text.
void tst_UpdateHelper::remainingTime_data()
{
    QTest::addColumn<quint64>("done");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<quint32>("speed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("percent");
    QTest::newRow("speed 0") << quint64(0) << quint64(1000) << 0u << "" << 0;
    QTest::newRow("100 s") << quint64(0) << quint64(1000) << 10u << "剩余时间: 00:01:40" << 0;
    QTest::newRow("half, 1 h 1 min 1 s") << quint64(3661) << quint64(7322) << 1u << "剩余时间: 01:01:01" << 50;
    QTest::newRow("just under a day") << quint64(0) << quint64(86399) << 1u << "剩余时间: 23:59:59" << 0;
    // The format has no place for days: 86399 s is the last value with a text, and from 86400 s on
    // it is empty.
    QTest::newRow("a day") << quint64(0) << quint64(86400) << 1u << "" << 0;
    // A total of 0 cannot be divided by, so the percentage is 0 instead.
    QTest::newRow("unknown total") << quint64(500) << quint64(0) << 10u << "" << 0;
    // 1200 of 1000 would be 120 percent, and the remainder would wrap round to a huge unsigned
    // number. Expected are 100 percent and no time.
    QTest::newRow("beyond the total") << quint64(1200) << quint64(1000) << 10u << "" << 100;
    QTest::newRow("all done") << quint64(1000) << quint64(1000) << 10u << "剩余时间: 00:00:00" << 100;
}

void tst_UpdateHelper::remainingTime()
{
    QFETCH(quint64, done);
    QFETCH(quint64, total);
    QFETCH(quint32, speed);
    QFETCH(QString, text);
    QFETCH(int, percent);
    QCOMPARE(KelvoAnalyst_UpdateHelper::remainingTime(done, total, speed), text);
    QCOMPARE(KelvoAnalyst_UpdateHelper::percent(done, total), percent);
}

// The test object exists before the call that runs it, which is why the widgets are created in
// init() and not in its constructor.
int main(int argc, char* argv[])
{
    tst_UpdateHelper test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_UpdateHelper.moc"
