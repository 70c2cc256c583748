#include "GbkCodec.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_UpdateDlg.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_Program.h"
#include "KelvoAnalyst_SingleProcessHandler.h"
#include "KelvoPlatform_KeyringQueue.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_DebugCapture.h"
#include "KelvoTest_LoginDriver.h"
#include "KelvoTest_MarketCentre.h"
#include "KelvoTest_MemoryKeyring.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_QueuedCallCatcher.h"
#include "KelvoTest_StderrCapture.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalystUi_Login.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QLockFile>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

namespace {

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Whether the window was maximized each time it was shown.
class ShowWatcher : public QObject
{
public:
    void watch(QWidget* window) { window->installEventFilter(this); }
    QList<bool> states;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            states << static_cast<QWidget*>(watched)->isMaximized();
        return false;
    }
};

} // namespace

// The program from the script host to its shutdown, in this process: the
// real main window and login dialog against a loopback centre.
class tst_ProgramRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cancelledLoginEndsWithZeroInOrder();
    void visitorLoginShowsTheWindowMaximized();
    void endSignalLeavesEveryLoop_data();
    void endSignalLeavesEveryLoop();
    void laterCopyEndsWithZeroAndBuildsNoDialog();
    void laterCopyThatGivesUpSaysSoAndFails();
    void aHungKeyringNeverHoldsTheEndNorLetsASecondCopyIn();
    // Last: its quit is left queued to the application.
    void requiredUpdateRunsTheForcedDialogAndEnds();

private:
    void writeConfig(unsigned int noGuest, const QString& updateUrl = QString());

    QTemporaryDir m_runtime;
    QTemporaryDir m_folder;
    std::unique_ptr<KelvoTest_DataHome> m_home;
    std::unique_ptr<KelvoTest_MarketCentre> m_centre;
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
    std::unique_ptr<KelvoTest_MessageBoxRecorder> m_boxes;
};

void tst_ProgramRun::initTestCase()
{
    // The debug lines these cases expect are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvo.*.debug=true"));
}

void tst_ProgramRun::init()
{
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    m_home.reset(new KelvoTest_DataHome(QStringLiteral("kelvorun")));
    m_centre.reset(new KelvoTest_MarketCentre);
    m_centre->addMarket(1, QStringLiteral("现货"), {QStringLiteral("AG"), QStringLiteral("AU")});
    m_centre->answerLogins(42);
    m_boxes.reset(new KelvoTest_MessageBoxRecorder(true));
    writeConfig(0);
}

void tst_ProgramRun::cleanup()
{
    m_config.reset();
    m_boxes.reset();
    m_centre.reset();
    m_home.reset();
}

void tst_ProgramRun::writeConfig(unsigned int noGuest, const QString& updateUrl)
{
    const QString xml
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<allConfigs><sysInfo>"
                         "<name>凯沃运行</name><pinyin>kelvorun</pinyin><version>1.0</version>"
                         "<loginIp>127.0.0.1</loginIp><loginPort>%1</loginPort>"
                         "<visitorUsername>guest</visitorUsername><visitorPassword>guest</visitorPassword>"
                         "<F_NO_GUEST>%2</F_NO_GUEST><updateUrl>%3</updateUrl></sysInfo></allConfigs>")
              .arg(m_centre->login().port())
              .arg(noGuest)
              .arg(updateUrl.toHtmlEscaped());
    const QString path = m_folder.filePath(QStringLiteral("Configs.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(GbkCodec::fromUnicode(xml));
    file.close();
    // The old configuration goes first: it clears the published instance.
    m_config.reset();
    m_config.reset(new KelvoAnalyst_ConfigHelper(path));
}

void tst_ProgramRun::cancelledLoginEndsWithZeroInOrder()
{
    m_centre->login().setLoginAnswer(KelvoTest_LoginServer::Steps());
    const int threadsBefore = threadCount();
    QStringList gone;
    bool configurationKept = true;
    auto note = [&](QObject* object, const QString& name) {
        QObject::connect(object, &QObject::destroyed, [&, name] {
            gone << name;
            configurationKept = configurationKept && KelvoAnalyst_ConfigHelper::instance();
        });
    };
    // Whether the program still took a later copy's knock while its window
    // went: a knock it would never answer.
    bool knockTakenAsTheWindowWent = true;
    KelvoTest_LoginDriver driver({[&](KelvoAnalystUi_Login* dialog) {
        note(KelvoAnalystUi_MainWindow::instance(), QStringLiteral("main window"));
        QObject::connect(KelvoAnalystUi_MainWindow::instance(), &QObject::destroyed, [&] {
            QLocalSocket knock;
            knock.connectToServer(KelvoAnalyst_SingleProcessHandler::watchDogPath(QStringLiteral("kelvorun")));
            knockTakenAsTheWindowWent = knock.waitForConnected(kKelvoTestPatienceMs);
        });
        note(sSingleProcessHandler, QStringLiteral("guard"));
        note(KelvoAnalyst_DataManager::instance(), QStringLiteral("script host"));
        // Log in, cancel the stalled login, close the dialog.
        dialog->form()->UserNameEdit->setText(QStringLiteral("张三"));
        dialog->form()->UserPwdEdit->setText(QStringLiteral("pw"));
        dialog->form()->UserLoginBtn->click();
        QVERIFY(m_centre->login().waitForRequests(0, 1));
        dialog->form()->UserLoginBtn->click();
        QCOMPARE(dialog->loginState(), int(KelvoAnalystUi_Login::Cancelling));
        dialog->form()->BtnClose->click();
    }});

    KelvoAnalyst_Program program(QStringLiteral(KELVO_SCRIPT_FIXTURE));
    QCOMPARE(program.run(), 0);
    QCOMPARE(driver.done(), 1);
    QCOMPARE(gone, QStringList({"main window", "guard", "script host"}));
    QVERIFY(!knockTakenAsTheWindowWent);
    QVERIFY(configurationKept);
    QVERIFY(!KelvoAnalystLua_ScriptHost::instance());
    QVERIFY(!sSingleProcessHandler);
    QVERIFY(!KelvoAnalystUi_Login::instance());
    // A thread that has finished leaves the process a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(threadCount(), threadsBefore, kKelvoTestPatienceMs);
    QCOMPARE(m_boxes->count(), 0);
}

void tst_ProgramRun::visitorLoginShowsTheWindowMaximized()
{
    bool shown = false;
    bool stillMaximized = false;
    QString greeting;
    QString reloginMessage;
    ShowWatcher showing;
    KelvoTest_LoginDriver driver({[&](KelvoAnalystUi_Login* dialog) {
                                      showing.watch(KelvoAnalystUi_MainWindow::instance());
                                      dialog->form()->VisitorUserLoginBtn->click();
                                  },
                                  [&](KelvoAnalystUi_Login* dialog) {
                                      // The server took the login over: the dialog is back with the reason.
                                      reloginMessage = dialog->form()->lab_msg->text();
                                      dialog->form()->BtnClose->click();
                                  }});
    // Once the event loop runs, the window is up. The links start with it
    // and subscribe a moment later, a long one on a busy machine; once the
    // quotes are subscribed (or the tests' patience is out, which the last
    // check then reports), the server reports a second login elsewhere.
    QDeadlineTimer patience;
    bool told = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!shown) {
            KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
            if (!window || !window->isVisible() || KelvoAnalystUi_Login::instance())
                return;
            shown = true;
            stillMaximized = window->isMaximized();
            greeting = window->form()->btn_sysmenu->text();
            patience.setRemainingTime(kKelvoTestPatienceMs);
        }
        if (told || (!m_centre->waitForSubscription(0, 0) && !patience.hasExpired()))
            return;
        told = true;
        m_centre->login().push(0, KelvoTest_LoginServer::notice(103));
    });
    probe.start(20);

    KelvoAnalyst_Program program(QStringLiteral(KELVO_SCRIPT_FIXTURE));
    QCOMPARE(program.run(), 0);
    QVERIFY(shown);
    QCOMPARE(showing.states, QList<bool>({true}));
    QVERIFY(stillMaximized);
    QCOMPARE(greeting, QString("您好,游客"));
    QCOMPARE(driver.done(), 2);
    QCOMPARE(reloginMessage, QString("用户在别处登录"));
    QVERIFY(m_centre->waitForSubscription(0, 0));
}

void tst_ProgramRun::endSignalLeavesEveryLoop_data()
{
    QTest::addColumn<int>("dialogs");
    QTest::newRow("in the main loop") << 0;
    QTest::newRow("a dialog open over the window") << 1;
    QTest::newRow("a box open over that dialog") << 2;
}

void tst_ProgramRun::endSignalLeavesEveryLoop()
{
    QFETCH(int, dialogs);
    bool up = false;
    QList<int> results;
    bool windowStoodAfterTheDialogs = false;
    // Opens the dialogs one over the other; the signal comes in the last.
    std::function<void(QWidget*, int)> open = [&](QWidget* over, int left) {
        if (left == 0) {
            QTimer::singleShot(0, [] { ::raise(SIGTERM); });
            return;
        }
        QDialog dialog(over);
        QTimer::singleShot(0, &dialog, [&] { open(&dialog, left - 1); });
        results << dialog.exec();
    };
    KelvoTest_LoginDriver driver({[](KelvoAnalystUi_Login* dialog) { dialog->form()->VisitorUserLoginBtn->click(); }});
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
        if (!window || !window->isVisible() || up || KelvoAnalystUi_Login::instance())
            return;
        up = true;
        probe.stop();
        open(window, dialogs);
        windowStoodAfterTheDialogs = KelvoAnalystUi_MainWindow::instance();
    });
    probe.start(20);

    KelvoAnalyst_Program program(QStringLiteral(KELVO_SCRIPT_FIXTURE));
    QCOMPARE(program.run(), 0);
    QVERIFY(up);
    // Every dialog was left, none accepted, before the end ran.
    QCOMPARE(results.size(), dialogs);
    QCOMPARE(results.count(int(QDialog::Rejected)), dialogs);
    QVERIFY(windowStoodAfterTheDialogs);
    QVERIFY(!KelvoAnalystUi_MainWindow::instance());
    QVERIFY(!sSingleProcessHandler);
    QVERIFY(!QFile::exists(KelvoAnalyst_SingleProcessHandler::lockFilePath(QStringLiteral("kelvorun"))));
}

void tst_ProgramRun::laterCopyEndsWithZeroAndBuildsNoDialog()
{
    // The running copy in a thread of its own, as in a process of its own:
    // it answers the knock while the start waits for the answer.
    QThread runningThread;
    auto* running = new KelvoAnalyst_SingleProcessHandler(QStringLiteral("kelvorun"), 100);
    QVERIFY(running->isFirstInstance());
    running->moveToThread(&runningThread);
    runningThread.start();
    QMetaObject::invokeMethod(
        running, [running] { running->startWatchDog(); }, Qt::BlockingQueuedConnection);
    KelvoTest_LoginDriver driver({[](KelvoAnalystUi_Login* dialog) { dialog->close(); }});
    KelvoAnalyst_Program program(QStringLiteral(KELVO_SCRIPT_FIXTURE));
    QTest::ignoreMessage(QtDebugMsg, "KelvoAnalyst is already running!");
    const int exitCode = program.run();
    QMetaObject::invokeMethod(
        running, [running] { delete running; }, Qt::BlockingQueuedConnection);
    runningThread.quit();
    QVERIFY(runningThread.wait(kKelvoTestPatienceMs));
    QCOMPARE(exitCode, 0);
    QCOMPARE(driver.done(), 0);
    QVERIFY(!KelvoAnalystUi_MainWindow::instance());
    QVERIFY(!KelvoAnalystLua_ScriptHost::instance());
}

void tst_ProgramRun::laterCopyThatGivesUpSaysSoAndFails()
{
    // A copy that has begun its end and does not finish it: it holds the
    // lock and takes no knock.
    KelvoAnalyst_SingleProcessHandler running(QStringLiteral("kelvorun"), 100);
    QVERIFY(running.isFirstInstance());
    running.startWatchDog();
    const QSharedPointer<QLockFile> lock = running.takeLock();
    KelvoTest_MessageBoxRecorder boxes;
    KelvoTest_LoginDriver driver({[](KelvoAnalystUi_Login* dialog) { dialog->close(); }});
    KelvoAnalyst_Program program(QStringLiteral(KELVO_SCRIPT_FIXTURE));
    QTest::ignoreMessage(QtDebugMsg, "KelvoAnalyst is already running!");
    KelvoTest_StderrCapture stderrText;
    QCOMPARE(program.run(), 1);
    const QString said = QString::fromUtf8(stderrText.text());
    QVERIFY2(said.contains(QStringLiteral("KelvoAnalyst 已在运行，但既没有应答也没有结束")), qPrintable(said));
    QCOMPARE(driver.done(), 0);
    // No display here to show a box on: none waits for an answer nobody
    // can give.
    QCOMPARE(boxes.texts(), QStringList());
    QVERIFY(!KelvoAnalystUi_MainWindow::instance());
    QVERIFY(lock->isLocked());
}

void tst_ProgramRun::aHungKeyringNeverHoldsTheEndNorLetsASecondCopyIn()
{
    // The keyring's service hangs: a password a login stored is still on its
    // way, another waits behind it.
    KelvoTest_MemoryKeyring keyring;
    keyring.hold();
    KelvoPlatform_KeyringQueue::instance()->store(QStringLiteral("kelvorun"), QStringLiteral("u1"),
                                                  QStringLiteral("secret-one"));
    KelvoPlatform_KeyringQueue::instance()->store(QStringLiteral("kelvorun"), QStringLiteral("u2"),
                                                  QStringLiteral("secret-two"));
    QTRY_COMPARE_WITH_TIMEOUT(keyring.waitingCalls(), 1, kKelvoTestPatienceMs);
    // Only so that an end that waits for the keyring fails instead of hanging.
    QSemaphore ended;
    std::thread rescue([&] {
        if (!ended.tryAcquire(1, 60000))
            keyring.release();
    });

    KelvoTest_LoginDriver driver({[](KelvoAnalystUi_Login* dialog) { dialog->form()->BtnClose->click(); }});
    KelvoAnalyst_Program program(QStringLiteral(KELVO_SCRIPT_FIXTURE));
    QVERIFY(!program.start());
    QString log;
    QElapsedTimer clock;
    {
        KelvoTest_DebugCapture capture;
        clock.start();
        program.finish();
        log = capture.text();
    }
    const qint64 endMs = clock.elapsed();
    ended.release();
    rescue.join();
    QCOMPARE(keyring.waitingCalls(), 1);
    QVERIFY2(endMs < KelvoPlatform_KeyringQueue::kEndWaitMs + 3000, qPrintable(QString::number(endMs)));
    QVERIFY2(log.contains(QStringLiteral("dropped: \"store u2\"")), qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("secret-")));

    // While the keyring may still write, a later copy hands over and ends.
    const QString lockPath = KelvoAnalyst_SingleProcessHandler::lockFilePath(QStringLiteral("kelvorun"));
    QVERIFY(QFile::exists(lockPath));
    KelvoAnalyst_SingleProcessHandler later(QStringLiteral("kelvorun"), 100);
    QTest::ignoreMessage(QtDebugMsg, "KelvoAnalyst is already running!");
    QVERIFY(!later.isFirstInstance());

    // Once the keyring's call is back, nothing of the program can reach it.
    keyring.release();
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(lockPath), kKelvoTestPatienceMs);
    QCOMPARE(keyring.takeWrites(), QStringList({"store u1"}));
    QVERIFY(later.isFirstInstance());
}

void tst_ProgramRun::requiredUpdateRunsTheForcedDialogAndEnds()
{
    // The build is 1.0 (10); the centre's description allows 12 and up.
    KelvoTest_HttpResponder web;
    web.setResponse(QStringLiteral("/settings.ini"),
                    KelvoTest_HttpResponder::ok("[update]\r\nversion=12\r\nminversion=12\r\n"));
    writeConfig(0, web.url(QStringLiteral("/settings.ini")));
    std::unique_ptr<KelvoTest_QueuedCallCatcher> calls;
    int page = -1;
    bool windowShown = false;
    KelvoTest_LoginDriver driver({[&](KelvoAnalystUi_Login* dialog) { dialog->form()->VisitorUserLoginBtn->click(); }});
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
        windowShown = windowShown || (window && window->isVisible());
        KelvoAnalystUi_UpdateDlg* update = KelvoAnalystUi_UpdateDlg::instance();
        if (!update || !update->dialog() || !update->dialog()->isVisible() || calls)
            return;
        page = update->currentPage();
        calls.reset(new KelvoTest_QueuedCallCatcher);
        update->btnRight()->click();
    });
    probe.start(20);

    KelvoAnalyst_Program program(QStringLiteral(KELVO_SCRIPT_FIXTURE));
    QCOMPARE(program.run(), 0);
    QCOMPARE(driver.done(), 1);
    QCOMPARE(page, int(KelvoAnalystUi_UpdateDlg::PageExpired));
    QVERIFY(!windowShown);
    QVERIFY(!m_centre->waitForSubscription(0, 200));
    QVERIFY(calls);
    QTRY_COMPARE_WITH_TIMEOUT(calls->count, 1, kKelvoTestPatienceMs);
}

QTEST_MAIN(tst_ProgramRun)
#include "tst_ProgramRun.moc"
