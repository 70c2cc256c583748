/*
 * Two functions call each other down the tree: removeDirTree() has clearDirTree() empty a folder
 * before rmdir, and clearDirTree() hands each subfolder back. A failure is carried in the result
 * while the remaining entries are still tried.
 */
#include "RemoveDirTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool removeDirTree(const QString& path)
{
    const QFileInfo info(path);
    // Asked before exists(), which follows links: a broken link would otherwise count as gone and
    // stay.
    if (info.isSymLink())
        return QFile::remove(path);
    if (!info.exists())
        return true;
    if (!info.isDir())
        return false;
    const bool cleared = clearDirTree(path);
    return QDir().rmdir(path) && cleared;
}

bool clearDirTree(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return false;
    bool ok = true;
    const QStringList names
        = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        const QString entryPath = path + QLatin1Char('/') + name;
        const QFileInfo entry(entryPath);
        if (entry.isDir() && !entry.isSymLink()) {
            // The call stands left of && so that an earlier failure cannot skip it.
            ok = removeDirTree(entryPath) && ok;
            continue;
        }
        // A link is removed as it is: changing its rights would change its
        // target's.
        if (!entry.isSymLink())
            QFile::setPermissions(entryPath, entry.permissions() | QFileDevice::WriteOwner);
        ok = QFile::remove(entryPath) && ok;
    }
    return ok;
}
