/*
 * Runs the whole desktop program in one process against a local demonstration centre and follows
 * two accounts through registration, login, password change and user switching. Login dialogs are
 * worked by a list of steps given to a driver, while a polling timer watches the main window and
 * acts once for each finished login. The steps and timers only queue up work; it all happens
 * inside DemoProgram::run, and the collected texts and counts are compared after it returns. The
 * test functions share one centre and one keyring, so what the earlier ones leave behind matters
 * to the later ones.
 */
#include "DemoProgram.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_ModPwdDlg.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoDemo_Centre.h"
#include "KelvoTest_LoginDriver.h"
#include "KelvoTest_MemoryKeyring.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalystUi_Login.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDomElement>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Only Latin-1 characters, as typeKeys needs, and its first two, "13", do not match the other
// account, "demo".
const QString kPhone = QStringLiteral("13800000000");

// Types text into the dialog as keys through its window.
void typeKeys(KelvoAnalystUi_Login* dialog, const QString& text)
{
    // The keys go to the window and not to a field, so they land in whichever widget has the
    // focus; callers set that first. toLatin1 gives 0 for a character outside Latin-1, so only
    // plain text can be typed this way.
    for (const QChar c : text)
        QTest::keyClick(dialog->windowHandle(), c.toLatin1());
}

QAction* menuAction(KelvoAnalystUi_MainWindow* window, const QString& text)
{
    // Searches all descendants of the window, so the menu need not be open. The text must equal
    // the whole label.
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// The program without its trading section in this process, against the
// demonstration centre on free ports: a new number registers, logs in,
// changes its password and logs in with the new one.
class tst_WholeProgramAccounts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tradingTitleButtonsLeftOut();
    // Has to stay ahead of the next slot: Qt Test runs slots in the order of declaration, and the
    // next one logs kPhone in with "second-pw", a password that account has only after this one.
    void registerLoginChangePasswordLoginAgain();
    // After it: two accounts remembered, the other one chosen from the
    // user-name list by keys logs in with its own password.
    void aNameChosenFromTheListLogsInWithItsPassword();

private:
    // Declared first and so destroyed last: the folder is removed only after m_demo is gone.
    QTemporaryDir m_runtime;
    DemoProgram m_demo;
    KelvoTest_MemoryKeyring m_keyring;
};

void tst_WholeProgramAccounts::initTestCase()
{
    // Set before start(), so that the program sees the temporary folder from its first look at the
    // environment.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    m_demo.start(QStringLiteral(KELVO_CONFIGS_WITHOUT_TRADING));
    // Checked before the lines below use the pointer. A failure here makes Qt Test skip the test
    // functions.
    QVERIFY(m_demo.config);
    QVERIFY(!m_demo.xml.contains(QLatin1String("trade0")));
    QVERIFY(!m_demo.config->testFlag(F_TRADING_ENABLED));
    QVERIFY(m_demo.config->testFlag(F_USE_REGISTER));
}

void tst_WholeProgramAccounts::tradingTitleButtonsLeftOut()
{
    // 快速交易 (15), 交易 (10) and 交易面板 (9) would do nothing here; the
    // others stay.
    QList<int> funcs;
    // The nodes are read between loadDocument and releaseDocument; only plain integers are kept
    // beyond that.
    m_demo.config->loadDocument();
    const QDomElement buttons = m_demo.config->titleBtnsNode();
    for (QDomElement btn = buttons.firstChildElement(QStringLiteral("btn")); !btn.isNull();
         btn = btn.nextSiblingElement(QStringLiteral("btn")))
        funcs.append(btn.firstChildElement(QStringLiteral("func")).text().toInt());
    m_demo.config->releaseDocument();
    // Compares order as well as content; 11 appears twice because two buttons carry that number.
    QCOMPARE(funcs, (QList<int>{16, 12, 11, 11}));
}

void tst_WholeProgramAccounts::registerLoginChangePasswordLoginAgain()
{
    KelvoTest_MessageBoxRecorder boxes(true);
    // A failed check inside this lambda leaves only the lambda: the failure is recorded, but the
    // test function goes on to run().
    auto registerAndLogIn = [&](KelvoAnalystUi_Login* dialog) {
        Ui_KelvoAnalystUi_Login* form = dialog->form();
        form->RegisterIdBtn->click();
        QCOMPARE(form->stackedWidget->currentWidget(), form->page1);
        QTest::keyClicks(form->RegisterPhone, kPhone);
        form->CheckSumBtn->click();
        QVERIFY(QTest::qWaitFor([&] { return form->CheckSumBtn->text().startsWith(QStringLiteral("已发送")); },
                                kKelvoTestPatienceMs));
        QTest::keyClicks(form->RegisterPassword, QStringLiteral("first-pw"));
        QTest::keyClicks(form->RegisterPasswordRepeat, QStringLiteral("first-pw"));
        QTest::keyClicks(form->RegisterCaptChar, QStringLiteral("123456"));
        QVERIFY(form->SendRegisterBtn->isEnabled());
        dialog->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramAccounts-register.png"));
        form->SendRegisterBtn->click();
        QVERIFY2(
            QTest::qWaitFor([&] { return boxes.texts().contains(QStringLiteral("注册成功")); }, kKelvoTestPatienceMs),
            qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(form->stackedWidget->currentWidget(), form->page0);
        QCOMPARE(form->UserNameEdit->text(), kPhone);
        // No password is typed on this page, so the login works only if the form already holds the
        // one just registered.
        form->UserLoginBtn->click();
    };
    auto logInWithTheNewPassword = [&](KelvoAnalystUi_Login* dialog) {
        dialog->form()->UserNameEdit->setText(kPhone);
        dialog->form()->UserPwdEdit->setText(QStringLiteral("second-pw"));
        dialog->form()->UserLoginBtn->click();
    };
    KelvoTest_LoginDriver driver({registerAndLogIn, logInWithTheNewPassword});

    // In the password dialog: the old password and the new one twice.
    QTimer passwordDriver;
    // Set before the OK click, so a later tick that still finds the dialog open does not fill it
    // in a second time.
    bool passwordDialogSeen = false;
    QObject::connect(&passwordDriver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<KelvoAnalystUi_ModPwdDlg*>(QApplication::activeModalWidget());
        if (!dialog || passwordDialogSeen)
            return;
        passwordDialogSeen = true;
        dialog->form()->mLineEditOldPwd->setText(QStringLiteral("first-pw"));
        dialog->form()->mLineEditNewPwd1->setText(QStringLiteral("second-pw"));
        dialog->form()->mLineEditNewPwd2->setText(QStringLiteral("second-pw"));
        dialog->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramAccounts-password.png"));
        dialog->form()->mButtonPwdOk->click();
    });
    passwordDriver.start(50);

    // Logged in: change the password, then change user; logged in again:
    // leave.
    int logins = 0;
    // Cannot fill in the password dialog itself, since it returns whenever a modal widget is
    // active; passwordDriver does that.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
        if (!window || !window->isVisible() || KelvoAnalystUi_Login::instance() || QApplication::activeModalWidget())
            return;
        // logins holds the last value of done() acted on. After the first login done() is 1 and
        // logins 0, so the tick acts; further ticks see 1 and 1 and return until the second login
        // makes done() 2.
        if (window->form()->btn_sysmenu->text() != QStringLiteral("您好,") + kPhone || logins == driver.done())
            return;
        // Updated before the actions are triggered, so ticks arriving during them count this login
        // as handled.
        logins = driver.done();
        if (logins == 1) {
            menuAction(window, QStringLiteral("修改密码"))->trigger();
            menuAction(window, QStringLiteral("切换用户"))->trigger();
        } else {
            probe.stop();
            window->form()->btn_close->click();
        }
    });
    QCOMPARE(DemoProgram::run(probe, kKelvoTestPatienceMs), 0);
    QCOMPARE(driver.done(), 2);
    QCOMPARE(logins, 2);
    QVERIFY(passwordDialogSeen);
    // Equality of the full list, so an additional box, such as an error message, fails the test
    // too.
    QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("注册成功"), QStringLiteral("密码修改成功"),
                                         QStringLiteral("是否确定退出？")}));
    QVERIFY(m_demo.centre->registerPort() != 0);
}

void tst_WholeProgramAccounts::aNameChosenFromTheListLogsInWithItsPassword()
{
    KelvoTest_MessageBoxRecorder boxes(true);
    // Over the name shown: the name, Tab, the password, 记住密码, Return.
    auto logInRemembered = [](const QString& name, const QString& password) {
        // Captures by value, because the parameters are references that are gone by the time the
        // driver calls the step.
        return [name, password](KelvoAnalystUi_Login* dialog) {
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog, kKelvoTestPatienceMs));
            Ui_KelvoAnalystUi_Login* form = dialog->form();
            form->UserNameEdit->setFocus();
            // Selects the old text so that the typing replaces it.
            QTest::keyClick(dialog->windowHandle(), Qt::Key_A, Qt::ControlModifier);
            typeKeys(dialog, name);
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab);
            QVERIFY(form->UserPwdEdit->hasFocus());
            QTest::keyClick(dialog->windowHandle(), Qt::Key_A, Qt::ControlModifier);
            typeKeys(dialog, password);
            // Clicked only when unchecked, as a click on a checked box would clear it. The point
            // near the corner hits the box even if the widget is wider than its label.
            if (!form->chk_remember->isChecked())
                QTest::mouseClick(form->chk_remember, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        };
    };
    // The dialog shows demo and its password; the user types the first
    // digits of the other account, takes it from the list with Return,
    // which only picks it, and presses Return again.
    QString passwordSent;
    auto chooseFromTheList = [&](KelvoAnalystUi_Login* dialog) {
        Ui_KelvoAnalystUi_Login* form = dialog->form();
        QCOMPARE(form->UserNameEdit->text(), QStringLiteral("demo"));
        // Polled, as the password may appear later than the name. Seeing "demo123" first also
        // proves that the later "second-pw" came with the chosen name.
        QTRY_COMPARE_WITH_TIMEOUT(form->UserPwdEdit->text(), QStringLiteral("demo123"), kKelvoTestPatienceMs);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog, kKelvoTestPatienceMs));
        form->UserNameEdit->setFocus();
        QTest::keyClick(dialog->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        // Types "13", which fits kPhone but not "demo".
        typeKeys(dialog, kPhone.left(2));
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Down);
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        QCOMPARE(form->UserNameEdit->text(), kPhone);
        // Still Idle, so the first Return was used up by the list and did not start a login.
        QCOMPARE(dialog->loginState(), int(KelvoAnalystUi_Login::Idle));
        QTRY_COMPARE_WITH_TIMEOUT(form->UserPwdEdit->text(), QStringLiteral("second-pw"), kKelvoTestPatienceMs);
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return dialog->loginState() == KelvoAnalystUi_Login::LoggingIn; }, kKelvoTestPatienceMs));
        // Copied while the dialog exists, for the comparison after run().
        passwordSent = form->UserPwdEdit->text();
        dialog->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramAccounts-chosen.png"));
    };
    KelvoTest_LoginDriver driver({logInRemembered(kPhone, QStringLiteral("second-pw")),
                                  logInRemembered(QStringLiteral("demo"), QStringLiteral("demo123")), chooseFromTheList});

    // Each login's greeting; after the first two, 切换用户.
    QStringList greetings;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
        // The list's size serves as the count of handled logins: sizes 1 and 2 switch the user,
        // size 3 closes the program.
        if (!window || !window->isVisible() || KelvoAnalystUi_Login::instance() || QApplication::activeModalWidget()
            || greetings.size() == driver.done())
            return;
        greetings << window->form()->btn_sysmenu->text();
        if (greetings.size() < 3) {
            menuAction(window, QStringLiteral("切换用户"))->trigger();
        } else {
            probe.stop();
            window->form()->btn_close->click();
        }
    });
    QCOMPARE(DemoProgram::run(probe, kKelvoTestPatienceMs), 0);
    // The question on leaving is the only box, so none of the three logins raised a message.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("是否确定退出？")});
    QCOMPARE(driver.done(), 3);
    QCOMPARE(passwordSent, QStringLiteral("second-pw"));
    QCOMPARE(greetings, (QStringList{QStringLiteral("您好,") + kPhone, QStringLiteral("您好,demo"),
                                     QStringLiteral("您好,") + kPhone}));
}

QTEST_MAIN(tst_WholeProgramAccounts)
#include "tst_WholeProgramAccounts.moc"
