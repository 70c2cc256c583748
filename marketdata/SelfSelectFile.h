#pragma once

#include <QPair>
#include <QSet>
#include <QString>

class QIODevice;

// One self-select entry: market number and commodity code.
using SelfSelectEntry = QPair<int, QString>;

// The self-select file: a QDataStream (version 12) of an int32 count, then
// per entry an int32 market number and a QString commodity code.
namespace SelfSelectFile {

// The entries of a stream, stopping at its end or at the first damaged
// entry; a repeated entry counts once, a negative count reads nothing.
// Nothing is reserved from the count, so a huge count costs nothing.
QSet<SelfSelectEntry> read(QIODevice* device);

// The whole list; false when `path` cannot be opened or written.
bool write(const QString& path, const QSet<SelfSelectEntry>& entries);

} // namespace SelfSelectFile
