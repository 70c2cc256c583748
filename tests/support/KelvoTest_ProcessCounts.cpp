#include "KelvoTest_ProcessCounts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

namespace {

int entries(const char* folder)
{
    return QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

} // namespace

KelvoTest_ProcessCounts::KelvoTest_ProcessCounts()
    : m_threads(threads())
    , m_fds(fds())
{
}

int KelvoTest_ProcessCounts::threads()
{
    return entries("/proc/self/task");
}

int KelvoTest_ProcessCounts::fds()
{
    // Listing the folder takes a descriptor of its own while it reads.
    return entries("/proc/self/fd") - 1;
}

bool KelvoTest_ProcessCounts::atRest() const
{
    return threads() <= m_threads && fds() <= m_fds;
}

bool KelvoTest_ProcessCounts::waitForRest(int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (!kelvoTestWaitFor([this] { return atRest(); }, int(qMax<qint64>(0, deadline.remainingTime()))))
            return false;
        // A thread posts its end here before it goes: the wait may have
        // seen it go before that was handled.
        QCoreApplication::sendPostedEvents();
        if (atRest())
            return true;
    }
}

QString KelvoTest_ProcessCounts::describe() const
{
    return QStringLiteral("%1 threads and %2 descriptors, %3 and %4 before")
        .arg(threads())
        .arg(fds())
        .arg(m_threads)
        .arg(m_fds);
}
