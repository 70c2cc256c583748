/*
 * Counts the entries of the process's own /proc/self folders at the moment of the call.
 */
#include "KelvoTest_ProcessRest.h"

#include <QDir>

namespace {

int entries(const QString& folder)
{
    // QDir::System keeps links in the list that lead to no regular file, such as sockets.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

} // namespace

int KelvoTest_ProcessRest::threads()
{
    return entries(QStringLiteral("/proc/self/task"));
}

int KelvoTest_ProcessRest::openFiles()
{
    return entries(QStringLiteral("/proc/self/fd"));
}
