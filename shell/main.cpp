#include "DirBase.h"
#include "GbkCodec.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_Fonts.h"
#include "KelvoAnalyst_SingleProcessHandler.h"
#include "KelvoPlatform_Desktop.h"
#include "Tovi_TcpSocket.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QTranslator>

#include <cstdio>

namespace {

bool hasVersionArgument(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument.compare(QLatin1String("--version"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    KelvoPlatform_Desktop::setFullWindowDragging(false);
    QApplication app(argc, argv);

    // Wire texts, Configs.xml and scripts are GBK; the process locale stays
    // UTF-8 so file names keep working, and GBK is applied explicitly.
    if (!GbkCodec::codec())
        qWarning() << "main: the GBK codec is missing";
    KelvoAnalyst_Fonts::installSubstitutions();

    // Before anything reads the data location, which follows this name.
    QApplication::setApplicationName(QStringLiteral("Analyst"));

    QTranslator translator;
    const QString translation = QStringLiteral(":/selfconf/translate.qm");
    if (QDir::home().exists(translation) && translator.load(translation, QString(), QString(), QString()))
        app.installTranslator(&translator);

    KelvoAnalyst_ConfigHelper config;
    DirBase::publish(config.pinyin);
    if (config.testFlag(F_ENABLE_TCPSPEED_CALCULATER))
        Tovi_TcpSocket::enableCalculater();

    if (hasVersionArgument(QApplication::arguments())) {
        const QByteArray version = GbkCodec::fromUnicode(config.version);
        std::fwrite(version.constData(), 1, size_t(version.size()), stdout);
        return 0;
    }

    const quint32 foregroundLockTimeout = KelvoPlatform_Desktop::foregroundLockTimeout();
    KelvoPlatform_Desktop::setForegroundLockTimeout(0);

    {
        KelvoAnalystLua_ScriptHost scriptHost;
        KelvoAnalyst_SingleProcessHandler singleProcess(config.pinyin);
        sSingleProcessHandler = &singleProcess;
        // Hidden until a login completes; it goes before the guard and the
        // script host.
        KelvoAnalystUi_MainWindow mainWindow;

        // A later copy has woken the running one and ends here with 0.
        int exitCode = 0;
        if (singleProcess.isFirstInstance()) {
            singleProcess.startWatchDog();
            mainWindow.setWindowIcon(QIcon(QStringLiteral(":/selfconf/logo.ico")));
            KelvoAnalyst_DataManager* dataManager = KelvoAnalyst_DataManager::instance();
            dataManager->execLoginDialog(1, QString());
            if (dataManager->loggedIn()) {
                mainWindow.showMaximized();
                exitCode = app.exec();
            } else {
                qDebug() << "main: no login completed";
            }
        }

        // Shutdown: the desktop setting first, then the objects in reverse order.
        KelvoPlatform_Desktop::setForegroundLockTimeout(foregroundLockTimeout);
        sSingleProcessHandler = nullptr;
        return exitCode;
    }
}
