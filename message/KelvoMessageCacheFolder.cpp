#include "KelvoMessageCacheFolder.h"

#include "DirBase.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Creation time where the file system keeps it, else the last status change,
// which is the creation time of a cached body that is never rewritten.
QDateTime createdAt(const QFileInfo& info)
{
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.metadataChangeTime();
}

} // namespace

QString KelvoMessageCacheFolder::prepare(const QDateTime& now)
{
    // Without a data folder nothing is read or written.
    if (DirBase::path().isEmpty())
        return QString();
    const QString folder = DirBase::filePath(QStringLiteral("message/"));
    QDir dir(folder);
    if (!dir.exists())
        QDir().mkdir(folder);

    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        if (createdAt(file).addDays(2) < now)
            QFile::remove(file.absoluteFilePath());
    }
    return folder;
}
