/*
 * Runs the centre as a console program: configuration first, then the command line over it, then
 * the servers, then the event loop until a stop signal ends it. The exit code is 0 after help, 2
 * for a bad command line, 1 when the centre does not start, and otherwise the event loop's own.
 */
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoDemo_Centre.h"
#include "KelvoDemo_Options.h"
#include "KelvoDemo_StopSignals.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    // Output to a pipe is buffered in blocks, so without the flush a script waiting for the ready
    // line would not see it while the centre runs.
    std::fflush(stream);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("KelvoDemoCentre"));

    KelvoDemo_Settings settings;
    {
        // The build's own configuration, as the program has it compiled in.
        KelvoAnalyst_ConfigHelper config;
        settings = KelvoDemo_Settings::fromConfig(config);
    }
    QString message;
    switch (KelvoDemo_Options::parse(app.arguments(), &settings, &message)) {
    case KelvoDemo_Options::Help:
        print(stdout, message);
        return 0;
    case KelvoDemo_Options::Error:
        print(stderr, QStringLiteral("KelvoDemoCentre: %1\n").arg(message));
        return 2;
    case KelvoDemo_Options::Run:
        break;
    }

    // Made before the centre, so it is destroyed after it and the handlers stay in place while the
    // centre shuts down. A signal that arrives during start() waits in the socket pair until an
    // event loop reads it.
    KelvoDemo_StopSignals stop;
    KelvoDemo_Centre centre(settings);
    if (!centre.start()) {
        QString advice;
        if (centre.addressInUse())
            advice = QStringLiteral("\nThe port is taken: is another centre running? ") + centre.takenPortAdvice();
        print(stderr, QStringLiteral("KelvoDemoCentre: %1%2\n").arg(centre.errorString(), advice));
        return 1;
    }
    // Connected before exec(), so a stop already waiting in the pair ends the loop as soon as it
    // is read.
    QObject::connect(&stop, &KelvoDemo_StopSignals::stopRequested, &app, &QCoreApplication::quit);
    // Said once every server listens: run.sh starts the program on this line.
    print(stdout,
          QStringLiteral("KelvoDemoCentre (pid %1) on 127.0.0.1: login %2, registration %9, quotes %3, chart data %4, trade %5, "
                         "web %6. Log in as %7 / %8. Stop with SIGTERM or Ctrl+C.\n")
              .arg(QCoreApplication::applicationPid())
              .arg(centre.loginPort())
              .arg(centre.quotePort())
              .arg(centre.chartPort())
              .arg(centre.tradePort())
              .arg(centre.webPort())
              .arg(KelvoDemo_Accounts::kDemoUser, KelvoDemo_Accounts::kDemoPassword)
              .arg(centre.registerPort()));
    // quit() ends the loop with 0, so a stop by signal counts as success.
    const int code = app.exec();
    print(stdout, QStringLiteral("KelvoDemoCentre stopped.\n"));
    return code;
}
