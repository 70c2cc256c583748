#include "FuzzSupport.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace KelvoFuzz {

void fail(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, condition);
    std::abort();
}

void ensureApplication(const char* extraArgument)
{
    if (QCoreApplication::instance())
        return;
    static char name[] = "fuzz";
    static char* argv[] = {name, const_cast<char*>(extraArgument), nullptr};
    static int argc = extraArgument ? 2 : 1;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    new QCoreApplication(argc, argv);
}

QList<QByteArray> reads(const QByteArray& stream, quint8 pattern)
{
    if (pattern == 0)
        return {stream};
    QList<QByteArray> parts;
    unsigned int step = pattern;
    for (int at = 0; at < stream.size();) {
        // A small fixed sequence, so that every read size up to pattern
        // comes up.
        step = (step * 37u + 11u) % pattern;
        const int size = qMin(int(step) + 1, stream.size() - at);
        parts.append(stream.mid(at, size));
        at += size;
    }
    return parts;
}

} // namespace KelvoFuzz
