/*
 * Checks a main window's tray icon from outside, through its menu actions, the signals of its icon
 * and the exit code of the application loop. init() builds market data, a message box recorder and
 * a window for every run, and the tests reach the icon through tray(). Tests that may end the
 * program go through runLoop(), where 0 means the program ended itself and 1 means the guard timer
 * had to. Questions are answered by the recorder, so no user is needed. The rest follow how nested
 * disables of one menu row add up and are released.
 */
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MessageBoxHelper.h"
#include "KelvoAnalystUi_TrayIco.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

using Step = std::function<void()>;

// Runs the application's own loop, as the program does, with step queued
// in it; 1 when the loop had to be ended by the test after giveUpMs (a
// window in which the loop runs on, or the tests' last guard).
int runLoop(const Step& step, int giveUpMs = kKelvoTestPatienceMs)
{
    // An exit() made before a loop runs has no effect, so the step is posted and runs only once
    // exec() has begun.
    QTimer::singleShot(0, step);
    // The timer lives on the stack, so it dies when the loop returns and cannot end a later loop
    // of the same test.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(giveUpMs);
    return QCoreApplication::exec();
}

} // namespace

Q_DECLARE_METATYPE(QList<int>)

// The tray icon: its menu rows' disable counts, the program's one exit,
// relogin, and raising the window from the icon.
class tst_TrayIco : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsInMenuOrder();
    void disableCounts_data();
    void disableCounts();
    void exitQuestion_data();
    void exitQuestion();
    void closeButtonExits();
    void refusedQuestionCountsAsCancel();
    void reloginClosedWhileLoggedOutExits();
    void loginDialogDisablesRelogin();
    void activation_data();
    void activation();

private:
    // Usable only between init() and cleanup(), since it goes through m_window.
    KelvoAnalystUi_TrayIco* tray() const { return m_window->trayIco(); }
    QList<bool> enabledRows() const;

    // Declared in building order. Members are destroyed in reverse, so the window goes before the
    // recorder and the market data here too.
    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    std::unique_ptr<KelvoTest_MessageBoxRecorder> m_boxes;
    std::unique_ptr<KelvoAnalystUi_MainWindow> m_window;
};

// Qt Test calls this before each test function and again for each data row, so disable counts,
// recorded boxes and the window's visibility start afresh.
void tst_TrayIco::init()
{
    m_market.reset(new KelvoTest_MarketFixture);
    QVERIFY(m_market->rebuild());
    m_boxes.reset(new KelvoTest_MessageBoxRecorder(true));
    m_window.reset(new KelvoAnalystUi_MainWindow);
    QCOMPARE(KelvoAnalystUi_TrayIco::instance(), m_window->trayIco());
}

// Takes down in the reverse order of init(), so the recorder and the market data outlive the
// window. The null check proves that the icon went with its window, which the comparison in the
// next init() relies on.
void tst_TrayIco::cleanup()
{
    m_window.reset();
    QVERIFY(!KelvoAnalystUi_TrayIco::instance());
    m_boxes.reset();
    m_market.reset();
}

// States by position in the menu, not by act number: {true, false, false, true} means that relogin
// and update are off while show and exit are on.
QList<bool> tst_TrayIco::enabledRows() const
{
    QList<bool> rows;
    for (QAction* row : tray()->menu()->actions())
        rows << row->isEnabled();
    return rows;
}

void tst_TrayIco::rowsInMenuOrder()
{
    QStringList rows;
    QList<int> acts;
    for (QAction* row : tray()->menu()->actions()) {
        rows << row->text();
        acts << row->property("act").toInt();
    }
    QCOMPARE(rows, (QStringList{"显示", "重新登录", "更新", "退出"}));
    // The act numbers do not follow the rows: relogin is second but has 2, update is third but has
    // 1. disableActions() takes these numbers, not positions.
    QCOMPARE(acts, (QList<int>{0, 2, 1, 3}));
    QCOMPARE(tray()->icon()->contextMenu(), tray()->menu());
    // Shown without a tray too (none here): it docks when one appears.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    QVERIFY(tray()->icon()->isVisible());
}

void tst_TrayIco::disableCounts_data()
{
    QTest::addColumn<bool>("loginFirst");
    QTest::newRow("update, then login inside it") << false;
    QTest::newRow("login, then update") << true;
}

// Two holders disable relogin and one disables update, giving counts of 2 and 1. Whichever is
// released first, relogin drops to 1 and stays off; only the second release brings it to 0.
void tst_TrayIco::disableCounts()
{
    QFETCH(bool, loginFirst);
    QAction* relogin = tray()->action(KelvoAnalystUi_TrayIco::ActRelogin);
    QAction* update = tray()->action(KelvoAnalystUi_TrayIco::ActUpdate);
    // The returned list is the receipt for this one disable; handing it back to enableActions()
    // releases exactly these rows.
    const QList<QAction*> byUpdate = tray()->disableActions({2, 1});
    const QList<QAction*> byLogin = tray()->disableActions({2});
    QCOMPARE(byUpdate, (QList<QAction*>{relogin, update}));
    QCOMPARE(KelvoAnalystUi_TrayIco::disableCount(relogin), 2);
    QCOMPARE(enabledRows(), (QList<bool>{true, false, false, true}));

    tray()->enableActions(loginFirst ? byLogin : byUpdate);
    QVERIFY(!relogin->isEnabled());
    // Only byUpdate holds the update row, so it is on again after the first release just when
    // byUpdate went first.
    QCOMPARE(update->isEnabled(), !loginFirst);
    tray()->enableActions(loginFirst ? byUpdate : byLogin);
    QCOMPARE(enabledRows(), (QList<bool>{true, true, true, true}));
    QCOMPARE(KelvoAnalystUi_TrayIco::disableCount(relogin), 0);

    // A row never disabled is enabled and keeps no count.
    QAction* show = tray()->action(KelvoAnalystUi_TrayIco::ActShow);
    // Switched off directly, without a count, so that the enable below has no matching disable.
    show->setEnabled(false);
    tray()->enableActions({show});
    QVERIFY(show->isEnabled());
    QCOMPARE(KelvoAnalystUi_TrayIco::disableCount(show), 0);
    // Had the unmatched enable left a count of -1, this pair would not balance. A plain disable
    // and enable must still work afterwards.
    tray()->disableActions({0});
    tray()->enableActions({show});
    QVERIFY(show->isEnabled());
}

void tst_TrayIco::exitQuestion_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("loopResult");
    QTest::newRow("cancel: the program runs on") << false << 1;
    QTest::newRow("OK: the loop ends with 0") << true << 0;
}

// A cancelled exit can only be seen by the loop still running, so that row waits out 500 ms and
// expects 1. The OK row gets the full patience, as it ends as soon as exit is called.
void tst_TrayIco::exitQuestion()
{
    QFETCH(bool, answer);
    QFETCH(int, loopResult);
    m_boxes->setDefaultAnswer(answer);
    QList<bool> whileAsked;
    // Taken while the question is up, when all four rows must be off; they must be back on after
    // either answer.
    m_boxes->setOnShow([&](const KelvoTest_MessageBoxRecorder::Box&) { whileAsked = enabledRows(); });
    const int result = runLoop([this] { tray()->action(KelvoAnalystUi_TrayIco::ActExit)->trigger(); },
                               loopResult == 0 ? kKelvoTestPatienceMs : 500);
    QCOMPARE(result, loopResult);
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("是否确定退出？")});
    QVERIFY(m_boxes->boxes().at(0).withCancel);
    QCOMPARE(whileAsked, (QList<bool>{false, false, false, false}));
    QCOMPARE(enabledRows(), (QList<bool>{true, true, true, true}));
}

void tst_TrayIco::closeButtonExits()
{
    QCOMPARE(runLoop([this] { m_window->form()->btn_close->click(); }), 0);
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("是否确定退出？")});
    // The seam's exit asks nothing.
    QCOMPARE(runLoop([this] { m_window->exitApplication(); }), 0);
    // Still the one box from the close button, so the second loop ended without a question.
    QCOMPARE(m_boxes->count(), 1);
}

// Each box opens another from its own callback until the helper reports 11 open, and only there is
// the exit asked for. The question must not appear, and the loop must run until its guard ends it
// with 1, as after a cancel.
void tst_TrayIco::refusedQuestionCountsAsCancel()
{
    KelvoAnalystUi_MessageBoxHelper* helper = KelvoAnalystUi_MessageBoxHelper::instance();
    // Stays -1 if the callback never gets as deep as runLoop(), which the comparison with 1 then
    // shows.
    int result = -1;
    m_boxes->setOnShow([&](const KelvoTest_MessageBoxRecorder::Box&) {
        if (helper->openBoxes() < 11)
            helper->showMessage(QStringLiteral("nested"), false);
        else
            result = runLoop([this] { tray()->slot_Exit(true); }, 500);
    });
    helper->showMessage(QStringLiteral("nested"), false);
    QCOMPARE(result, 1);
    QVERIFY(!m_boxes->texts().contains(QStringLiteral("是否确定退出？")));
    QCOMPARE(enabledRows(), (QList<bool>{true, true, true, true}));
}

void tst_TrayIco::reloginClosedWhileLoggedOutExits()
{
    KelvoAnalyst_DataManager* dataManager = KelvoAnalyst_DataManager::instance();
    QVERIFY(dataManager);
    // QCOMPARE needs the same type on both sides, and the cast gives the window's pointer as its
    // interface base.
    QCOMPARE(dataManager->ui(), static_cast<KelvoAnalyst_DataManagerUi*>(m_window.get()));
    QVERIFY(!dataManager->loggedIn());
    // Stays -1 if no dialog ever appeared, so the check for 1 also proves that one was open.
    int reloginCount = -1;
    // Close the dialog as soon as it runs.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (KelvoAnalystUi_Login* dialog = KelvoAnalystUi_Login::instance()) {
            reloginCount = KelvoAnalystUi_TrayIco::disableCount(tray()->action(KelvoAnalystUi_TrayIco::ActRelogin));
            dialog->reject();
        }
    });
    // Started before the loop and repeating, because the moment the dialog appears is not known;
    // ticks without a dialog do nothing.
    closer.start(10);
    QCOMPARE(runLoop([this] { tray()->action(KelvoAnalystUi_TrayIco::ActRelogin)->trigger(); }), 0);
    QCOMPARE(reloginCount, 1);
    QVERIFY(m_boxes->texts().isEmpty());
}

// The update's hold gives relogin a count of 1 and the open dialog makes it 2. Closing the dialog
// returns it to 1, so the row stays off until byUpdate is released.
void tst_TrayIco::loginDialogDisablesRelogin()
{
    QAction* relogin = tray()->action(KelvoAnalystUi_TrayIco::ActRelogin);
    const QList<QAction*> byUpdate = tray()->disableActions({2, 1});
    bool disabledMeanwhile = false;
    // Has to be set up first: runLoginDialog() returns only after the dialog is closed, and this
    // timer closes it. The captured locals are still alive then.
    QTimer::singleShot(20, [&] {
        disabledMeanwhile = KelvoAnalystUi_TrayIco::disableCount(relogin) == 2;
        if (KelvoAnalystUi_Login* dialog = KelvoAnalystUi_Login::instance())
            dialog->reject();
    });
    m_window->runLoginDialog(0, QString(), KelvoAnalyst_DataManagerUi::SignInPage);
    QVERIFY(disabledMeanwhile);
    QVERIFY(!relogin->isEnabled());
    tray()->enableActions(byUpdate);
    QVERIFY(relogin->isEnabled());
}

void tst_TrayIco::activation_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("raised");
    QTest::newRow("single click") << int(QSystemTrayIcon::Trigger) << true;
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << true;
    QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << false;
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false;
}

void tst_TrayIco::activation()
{
    QFETCH(int, reason);
    QFETCH(bool, raised);
    // init() never shows the window, so being visible afterwards can only come from the signal.
    QVERIFY(!m_window->isVisible());
    // With no system tray to click on, the icon's signal is emitted by hand.
    emit tray()->icon()->activated(QSystemTrayIcon::ActivationReason(reason));
    QCOMPARE(m_window->isVisible(), raised);
}

int main(int argc, char* argv[])
{
    // Can be built ahead of the helper's start-up, as its members stay null until init() runs.
    tst_TrayIco test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_TrayIco.moc"
