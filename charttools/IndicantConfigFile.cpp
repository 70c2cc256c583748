#include "IndicantConfigFile.h"

#include <QDataStream>

namespace IndicantConfigFile {

namespace {

const qint32 kVersion = 2;

} // namespace

QByteArray encode(const QMap<int, QByteArray>& blobs)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out << kVersion << qint32(blobs.size());
    for (auto it = blobs.constEnd(); it != blobs.constBegin();) {
        --it;
        out << qint32(it.key()) << it.value();
    }
    return bytes;
}

QMap<int, QByteArray> decode(const QByteArray& bytes)
{
    QMap<int, QByteArray> blobs;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_6);
    qint32 version = 0;
    quint32 count = 0;
    in >> version;
    if (in.status() != QDataStream::Ok || version != kVersion)
        return {};
    in >> count;
    // A count beyond the entries the file holds ends in a read past the end,
    // which refuses the whole file; QByteArray's reader grows a blob only as
    // its bytes arrive.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint32 key = 0;
        QByteArray blob;
        in >> key >> blob;
        if (in.status() == QDataStream::Ok)
            blobs.insert(key, blob);
    }
    if (in.status() != QDataStream::Ok)
        return {};
    return blobs;
}

} // namespace IndicantConfigFile
