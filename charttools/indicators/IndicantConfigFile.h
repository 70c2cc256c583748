#pragma once

#include <QByteArray>
#include <QMap>

// The file "idcconfig.data" of the indicator parameter store, in QDataStream
// version 12: qint32 2, qint32 count n, then n entries of qint32 key and the
// blob as a QByteArray (0xFFFFFFFF for a null blob), largest key first.
namespace IndicantConfigFile {

QByteArray encode(const QMap<int, QByteArray>& blobs);

// The entries of a file in any order; empty for another version, a damaged
// or a cut-short file.
QMap<int, QByteArray> decode(const QByteArray& bytes);

} // namespace IndicantConfigFile
