// A running copy for the single-copy tests: "singleprobe <pinyin> <quietMs>
// <lifetimeMs> [<endMs> [<windowMs> [gated]]]" prints "first" and then "raised" for
// every wake-up until its lifetime is over, or prints "second" (and "gave
// up" when no copy took its knock) and ends with 3. Its end is the program's: it takes the lock and prints "ending",
// keeps the guard windowMs longer (as a window that is slow to go keeps
// it), then the guard goes and the lock is kept endMs longer (as a keyring
// that is slow to end keeps it), and "released" is printed just before it
// is let go. A gated copy prints "ready" once it is up and asks for its
// guard only when a line comes on its input, so a test can have it knock at
// a moment of its choosing, however long the start took.
#include "KelvoAnalyst_SingleProcessHandler.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void say(const char* line)
{
    std::puts(line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const int endMs = argc > 4 ? QByteArray(argv[4]).toInt() : 0;
    const int windowMs = argc > 5 ? QByteArray(argv[5]).toInt() : 0;
    if (argc > 6 && std::strcmp(argv[6], "gated") == 0) {
        say("ready");
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 2;
    }
    auto guard = std::make_unique<KelvoAnalyst_SingleProcessHandler>(QString::fromLocal8Bit(argv[1]),
                                                                     QByteArray(argv[2]).toInt());
    if (!guard->isFirstInstance()) {
        say("second");
        if (guard->gaveUp())
            say("gave up");
        return 3;
    }
    guard->startWatchDog();
    QObject::connect(guard.get(), &KelvoAnalyst_SingleProcessHandler::signal_OtherProcessStarted,
                     [] { say("raised"); });
    say("first");
    QTimer::singleShot(QByteArray(argv[3]).toInt(), &app, &QCoreApplication::quit);
    const int exitCode = app.exec();
    const QSharedPointer<QLockFile> lock = guard->takeLock();
    say("ending");
    QThread::msleep(static_cast<unsigned long>(windowMs));
    guard.reset();
    QThread::msleep(static_cast<unsigned long>(endMs));
    say("released");
    lock->unlock();
    return exitCode;
}
