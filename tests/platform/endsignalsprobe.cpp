// A program whose end is slow, for the end-signal tests: "endsignalsprobe
// [begun|held]" catches the end signals and prints "ready"; with "begun" its
// end has begun at once; with "held" its GUI thread is held for a minute
// before its event loop runs. Asked to end, it prints "ending" and takes a
// minute over its end, then ends with 0.
#include "KelvoPlatform_EndSignals.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <cstring>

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
    KelvoPlatform_EndSignals endSignals;
    if (!endSignals.isCatching())
        return 2;
    QObject::connect(&endSignals, &KelvoPlatform_EndSignals::endRequested, [] {
        say("ending");
        QThread::sleep(60);
        QCoreApplication::quit();
    });
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "begun") == 0) {
        endSignals.endBegun();
        say("ready");
        QThread::sleep(60);
        return 0;
    }
    say("ready");
    // As a window stuck in a long step: nothing reads the request meanwhile.
    if (std::strcmp(mode, "held") == 0)
        QThread::sleep(60);
    return app.exec();
}
