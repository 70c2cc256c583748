/*
 * Saves through QSaveFile; a failed open or short write ends the chain before commit() can replace
 * the target.
 */
#include "WholeFile.h"

#include <QSaveFile>

namespace WholeFile {

bool write(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace WholeFile
