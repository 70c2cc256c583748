// A running copy for the single-copy tests: "singleprobe <pinyin> <quietMs>
// <lifetimeMs>" prints "first" and then "raised" for every wake-up until its
// lifetime is over, or prints "second" and ends with 3 at once.
#include "KelvoAnalyst_SingleProcessHandler.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    KelvoAnalyst_SingleProcessHandler guard(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]).toInt());
    if (!guard.isFirstInstance()) {
        std::puts("second");
        return 3;
    }
    guard.startWatchDog();
    QObject::connect(&guard, &KelvoAnalyst_SingleProcessHandler::signal_OtherProcessStarted, [] {
        std::puts("raised");
        std::fflush(stdout);
    });
    std::puts("first");
    std::fflush(stdout);
    QTimer::singleShot(QByteArray(argv[3]).toInt(), &app, &QCoreApplication::quit);
    return app.exec();
}
