#pragma once

#include "DirBase.h"
#include "GbkCodec.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_Program.h"
#include "KelvoDemo_Centre.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_LoginDriver.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalystUi_Login.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

// The shipped configuration (CompanyName "wd") with another CompanyName,
// written into folder; empty when it cannot be read or written.
inline QString configsOfCompany(const QString& configsXml, const QString& company, const QTemporaryDir& folder)
{
    QFile shipped(configsXml);
    if (!shipped.open(QIODevice::ReadOnly))
        return QString();
    QString xml = GbkCodec::toUnicode(shipped.readAll());
    const QString wd = QStringLiteral("CompanyName=\"wd\"");
    if (!xml.contains(wd))
        return QString();
    xml.replace(wd, QStringLiteral("CompanyName=\"%1\"").arg(company));
    const QString path = folder.filePath(QStringLiteral("Configs-%1.xml").arg(company));
    QFile copy(path);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(GbkCodec::fromUnicode(xml)) < 0)
        return QString();
    return path;
}

// A build's configuration (a GBK Configs.xml) run in process against the
// demonstration centre on free loopback ports: the centre serves what the
// configuration asks for, the configuration is copied with the centre's
// ports in place of its own and made the process's, and the data folder
// is a temporary one for the build's pinyin. Fails the running test when a
// step fails.
struct DemoProgram
{
    // Reads the configuration's text and the centre's settings from it and
    // makes the data folder; the settings may be changed before start().
    void load(const QString& configsXml)
    {
        QFile shipped(configsXml);
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        xml = GbkCodec::toUnicode(shipped.readAll());
        KelvoAnalyst_ConfigHelper built(configsXml);
        settings = KelvoDemo_Settings::fromConfig(built);
        // A test posts to the forum itself: no notice of a new post comes
        // in the middle of another check.
        settings.forumIntervalMs = 0;
        home.reset(new KelvoTest_DataHome(built.pinyin));
    }

    void start()
    {
        const QString loginPort = QStringLiteral("<loginPort>%1</loginPort>").arg(settings.loginPort);
        const QString registerPort = QStringLiteral("<registerPort>%1</registerPort>").arg(settings.registerPort);
        const QString web = QStringLiteral("127.0.0.1:%1").arg(settings.webPort);
        // The message channels name the web server's port apart.
        const QString webPort = QStringLiteral("<port>%1</port>").arg(settings.webPort);
        QVERIFY(xml.contains(loginPort) && xml.contains(registerPort) && xml.contains(web));
        settings.takeFreePorts();
        centre.reset(new KelvoDemo_Centre(settings));
        QVERIFY2(centre->start(), qPrintable(centre->errorString()));

        xml.replace(loginPort, QStringLiteral("<loginPort>%1</loginPort>").arg(centre->loginPort()));
        xml.replace(registerPort, QStringLiteral("<registerPort>%1</registerPort>").arg(centre->registerPort()));
        xml.replace(web, QStringLiteral("127.0.0.1:%1").arg(centre->webPort()));
        xml.replace(webPort, QStringLiteral("<port>%1</port>").arg(centre->webPort()));
        const QString path = folder.filePath(QStringLiteral("Configs.xml"));
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(GbkCodec::fromUnicode(xml));
        copy.close();
        config.reset(new KelvoAnalyst_ConfigHelper(path));
    }

    // load() and start() with the settings as read.
    void start(const QString& configsXml)
    {
        load(configsXml);
        if (!QTest::currentTestFailed())
            start();
    }

    // Runs the program from the build's scripts with `probe` polling every
    // 50 ms; a login not done within `loginTimeoutMs` closes its dialog,
    // which ends the run. Returns the program's exit code.
    static int run(QTimer& probe, int loginTimeoutMs)
    {
        probe.start(50);
        QTimer loginTimeout;
        closeLoginAfter(loginTimeout, loginTimeoutMs);
        KelvoAnalyst_Program program(QStringLiteral(KELVO_BIN_DIR "/scripts/"));
        return program.run();
    }

    // Closes the login dialog, which ends the login, when `timer` runs out
    // after `timeoutMs` unless it is gone by then. A login dialog opened
    // from the main window, once that is up, is the test's own.
    static void closeLoginAfter(QTimer& timer, int timeoutMs)
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [] {
            const KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
            if (window && window->isVisible())
                return;
            if (KelvoAnalystUi_Login* dialog = KelvoAnalystUi_Login::instance())
                dialog->close();
        });
        timer.start(timeoutMs);
    }

    // Logs in as demo / demo123 with keypad Enter in the login dialog.
    static void typeDemoLogin(KelvoAnalystUi_Login* dialog)
    {
        // With trading the login goes on to the trade plug-in, which refuses
        // it until its server list has come from the centre.
        if (KelvoAnalyst_ConfigHelper::flagSet(F_TRADING_ENABLED)) {
            QVERIFY(
                QTest::qWaitFor([] { return QFile::exists(DirBase::filePath(QStringLiteral("trade/SvrConfig.xml"))); },
                                kKelvoTestPatienceMs));
        }
        dialog->form()->UserNameEdit->setText(QStringLiteral("demo"));
        dialog->form()->UserPwdEdit->setText(QStringLiteral("demo123"));
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog, kKelvoTestPatienceMs));
        QTest::keyClick(dialog, Qt::Key_Enter, Qt::KeypadModifier);
    }

    // Logs in as demo / demo123 and, once the main window is up, hands it to
    // `whenUp`, then leaves through the window's close button. Fails the
    // running test unless that happened once and the program ended well.
    static void runAsDemoUser(const std::function<void(KelvoAnalystUi_MainWindow*)>& whenUp, int loginTimeoutMs)
    {
        KelvoTest_LoginDriver driver({typeDemoLogin});
        bool checked = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
            if (checked || !window || !window->isVisible() || KelvoAnalystUi_Login::instance())
                return;
            checked = true;
            probe.stop();
            whenUp(window);
            window->form()->btn_close->click();
        });
        QCOMPARE(run(probe, loginTimeoutMs), 0);
        QCOMPARE(driver.done(), 1);
        QVERIFY(checked);
    }

    QString xml;
    KelvoDemo_Settings settings;
    QTemporaryDir folder;
    std::unique_ptr<KelvoTest_DataHome> home;
    std::unique_ptr<KelvoDemo_Centre> centre;
    std::unique_ptr<KelvoAnalyst_ConfigHelper> config;
};
