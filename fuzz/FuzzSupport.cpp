/*
 * Ends a run on a broken property, makes the Qt application harnesses share, and cuts inputs into
 * repeatable reads.
 */
#include "FuzzSupport.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace KelvoFuzz {

void fail(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, condition);
    std::abort();
}

void ensureApplication(const char* extraArgument, bool widgets)
{
    if (QCoreApplication::instance())
        return;
    // Static because QCoreApplication keeps references to argc and argv for its whole life.
    static char name[] = "fuzz";
    static char* argv[] = {name, const_cast<char*>(extraArgument), nullptr};
    static int argc = extraArgument ? 2 : 1;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (widgets) {
        // Has to be set before the constructor, which picks the platform plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    } else {
        new QCoreApplication(argc, argv);
    }
}

Reads::Reads(const QByteArray& stream, quint8 pattern)
    : m_stream(stream)
    , m_pattern(pattern)
    , m_step(pattern)
{
}

bool Reads::appendNextTo(QByteArray& buffer)
{
    const int left = m_stream.size() - m_at;
    if (left <= 0)
        return false;
    int size = left;
    if (m_pattern != 0) {
        // A small fixed sequence, so that every read size up to pattern
        // comes up.
        m_step = (m_step * 37u + 11u) % m_pattern;
        // With pattern 4 the steps run 3, 2, 1, 0, giving reads of 4, 3, 2 and 1 bytes before
        // starting over; the last read is cut to what is left.
        size = qMin(int(m_step) + 1, left);
    }
    buffer.append(m_stream.constData() + m_at, size);
    m_at += size;
    return true;
}

} // namespace KelvoFuzz
