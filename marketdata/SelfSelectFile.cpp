/*
 * Reads and writes the set of entries as one binary stream; both directions set the same stream
 * version, so the two must change together.
 */
#include "SelfSelectFile.h"

#include <QDataStream>
#include <QSaveFile>

namespace SelfSelectFile {

QSet<SelfSelectEntry> read(QIODevice* device)
{
    QDataStream stream(device);
    stream.setVersion(QDataStream::Qt_4_6);
    qint32 count = 0;
    stream >> count;

    QSet<SelfSelectEntry> entries;
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        qint32 market = 0;
        QString code;
        stream >> market >> code;
        if (stream.status() != QDataStream::Ok)
            break;
        entries.insert(SelfSelectEntry(market, code));
    }
    return entries;
}

bool write(const QString& path, const QSet<SelfSelectEntry>& entries)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_6);
    stream << qint32(entries.size());
    for (const SelfSelectEntry& entry : entries)
        stream << qint32(entry.first) << entry.second;
    // commit() puts the new file in place of the old one in one step; on a failure before it the
    // old list stays whole.
    return stream.status() == QDataStream::Ok && file.commit();
}

} // namespace SelfSelectFile
