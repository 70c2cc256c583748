#include "GbkCodec.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_ModPwdDlg.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_Program.h"
#include "KelvoDemo_Centre.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_LoginDriver.h"
#include "KelvoTest_MemoryKeyring.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "Ui_KelvoAnalystUi_Login.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

const QString kPhone = QStringLiteral("13800000000");

QAction* menuAction(KelvoAnalystUi_MainWindow* window, const QString& text)
{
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
    void registerLoginChangePasswordLoginAgain();

private:
    QTemporaryDir m_runtime;
    QTemporaryDir m_folder;
    std::unique_ptr<KelvoTest_DataHome> m_home;
    std::unique_ptr<KelvoDemo_Centre> m_centre;
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
    KelvoTest_MemoryKeyring m_keyring;
};

void tst_WholeProgramAccounts::initTestCase()
{
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    QFile derived(QStringLiteral(KELVO_CONFIGS_WITHOUT_TRADING));
    QVERIFY(derived.open(QIODevice::ReadOnly));
    QString xml = GbkCodec::toUnicode(derived.readAll());
    QVERIFY(!xml.contains(QLatin1String("trade0")));

    KelvoDemo_Settings settings;
    {
        KelvoAnalyst_ConfigHelper config(QStringLiteral(KELVO_CONFIGS_WITHOUT_TRADING));
        QVERIFY(!config.testFlag(F_TRADING_ENABLED));
        QVERIFY(config.testFlag(F_USE_REGISTER));
        settings = KelvoDemo_Settings::fromConfig(config);
        m_home.reset(new KelvoTest_DataHome(config.pinyin));
    }
    const QString loginPort = QStringLiteral("<loginPort>%1</loginPort>").arg(settings.loginPort);
    const QString registerPort = QStringLiteral("<registerPort>%1</registerPort>").arg(settings.registerPort);
    const QString web = QStringLiteral("127.0.0.1:%1").arg(settings.webPort);
    QVERIFY(xml.contains(loginPort) && xml.contains(registerPort) && xml.contains(web));
    settings.loginPort = 0;
    settings.registerPort = 0;
    settings.tradePort = 0;
    settings.quotePort = 0;
    settings.chartPort = 0;
    settings.webPort = 0;
    m_centre.reset(new KelvoDemo_Centre(settings));
    QVERIFY2(m_centre->start(), qPrintable(m_centre->errorString()));

    xml.replace(loginPort, QStringLiteral("<loginPort>%1</loginPort>").arg(m_centre->loginPort()));
    xml.replace(registerPort, QStringLiteral("<registerPort>%1</registerPort>").arg(m_centre->registerPort()));
    xml.replace(web, QStringLiteral("127.0.0.1:%1").arg(m_centre->webPort()));
    const QString path = m_folder.filePath(QStringLiteral("Configs.xml"));
    QFile copy(path);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(GbkCodec::fromUnicode(xml));
    copy.close();
    m_config.reset(new KelvoAnalyst_ConfigHelper(path));
}

void tst_WholeProgramAccounts::registerLoginChangePasswordLoginAgain()
{
    KelvoTest_MessageBoxRecorder boxes(true);
    auto registerAndLogIn = [&](KelvoAnalystUi_Login* dialog) {
        Ui_KelvoAnalystUi_Login* form = dialog->form();
        form->RegisterIdBtn->click();
        QCOMPARE(form->stackedWidget->currentWidget(), form->page1);
        QTest::keyClicks(form->RegisterPhone, kPhone);
        form->CheckSumBtn->click();
        QVERIFY(QTest::qWaitFor([&] { return form->CheckSumBtn->text().startsWith(QStringLiteral("已发送")); }, 10000));
        QTest::keyClicks(form->RegisterPassword, QStringLiteral("first-pw"));
        QTest::keyClicks(form->RegisterPasswordRepeat, QStringLiteral("first-pw"));
        QTest::keyClicks(form->RegisterCaptChar, QStringLiteral("123456"));
        QVERIFY(form->SendRegisterBtn->isEnabled());
        dialog->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramAccounts-register.png"));
        form->SendRegisterBtn->click();
        QVERIFY2(QTest::qWaitFor([&] { return boxes.texts().contains(QStringLiteral("注册成功")); }, 10000),
                 qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(form->stackedWidget->currentWidget(), form->page0);
        QCOMPARE(form->UserNameEdit->text(), kPhone);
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
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
        if (!window || !window->isVisible() || KelvoAnalystUi_Login::instance() || QApplication::activeModalWidget())
            return;
        if (window->form()->btn_sysmenu->text() != QStringLiteral("您好,") + kPhone || logins == driver.done())
            return;
        logins = driver.done();
        if (logins == 1) {
            menuAction(window, QStringLiteral("修改密码"))->trigger();
            menuAction(window, QStringLiteral("切换用户"))->trigger();
        } else {
            probe.stop();
            window->form()->btn_close->click();
        }
    });
    probe.start(50);
    QTimer::singleShot(90000, &probe, [] {
        if (KelvoAnalystUi_Login* dialog = KelvoAnalystUi_Login::instance())
            dialog->close();
    });

    KelvoAnalyst_Program program(QStringLiteral(KELVO_BIN_DIR "/scripts/"));
    QCOMPARE(program.run(), 0);
    QCOMPARE(driver.done(), 2);
    QCOMPARE(logins, 2);
    QVERIFY(passwordDialogSeen);
    QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("注册成功"), QStringLiteral("密码修改成功"),
                                         QStringLiteral("是否确定退出？")}));
    QVERIFY(m_centre->registerPort() != 0);
}

QTEST_MAIN(tst_WholeProgramAccounts)
#include "tst_WholeProgramAccounts.moc"
