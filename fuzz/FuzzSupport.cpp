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

Reads::Reads(int size, quint8 pattern)
    : m_left(size)
    , m_pattern(pattern)
    , m_step(pattern)
{
}

int Reads::next()
{
    if (m_left <= 0)
        return 0;
    int size = m_left;
    if (m_pattern != 0) {
        // A small fixed sequence, so that every read size up to pattern
        // comes up.
        m_step = (m_step * 37u + 11u) % m_pattern;
        size = qMin(int(m_step) + 1, m_left);
    }
    m_left -= size;
    return size;
}

} // namespace KelvoFuzz
