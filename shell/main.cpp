#include "BackgroundWork.h"
#include "DirBase.h"
#include "GbkCodec.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_Fonts.h"
#include "KelvoAnalyst_Program.h"
#include "KelvoAnalyst_QtTranslations.h"
#include "KelvoLogging.h"
#include "KelvoPlatform_CoreDumps.h"
#include "KelvoPlatform_Desktop.h"
#include "Tovi_TcpSocket.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace {

// How long the end waits for replies still being read on threads of their
// own, which the windows that asked for them abandoned as they went.
const int kAbandonedWorkMs = 1000;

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
    // Before anything that could crash or hold a password.
    KelvoPlatform_CoreDumps::applyBuildChoice();
    KelvoPlatform_Desktop::setFullWindowDragging(false);
    QApplication app(argc, argv);

    // Wire texts, Configs.xml and scripts are GBK; the process locale stays
    // UTF-8 so file names keep working, and GBK is applied explicitly.
    if (!GbkCodec::codec())
        qCWarning(lcShell) << "main: the GBK codec is missing";
    KelvoAnalyst_Fonts::installSubstitutions();

    // Before anything reads the data location, which follows this name.
    QApplication::setApplicationName(QStringLiteral("Analyst"));

    KelvoAnalyst_QtTranslations::install(&app);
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

    // The configuration outlives everything the program builds.
    KelvoAnalyst_Program program;
    const int exitCode = program.run();
    if (!BackgroundWork::waitForAbandoned(kAbandonedWorkMs)) {
        // Their work touches only its own data, but not the exit handlers
        // that tear down what it uses: the process ends here, all written.
        qCWarning(lcShell) << "main: ending while abandoned work still runs";
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
