// A program whose end is slow, for the end-signal tests: "endsignalsprobe
// [begun]" catches the end signals and prints "ready"; with "begun" its end
// has begun at once. Asked to end, it prints "ending" and takes a minute
// over its end, then ends with 0.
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
    if (argc > 1 && std::strcmp(argv[1], "begun") == 0) {
        endSignals.endBegun();
        say("ready");
        QThread::sleep(60);
        return 0;
    }
    say("ready");
    return app.exec();
}
