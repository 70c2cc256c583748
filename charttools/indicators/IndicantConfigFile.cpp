#include "IndicantConfigFile.h"

#include <QDataStream>

namespace IndicantConfigFile {

namespace {

const qint32 kVersion = 2;
// QDataStream's length of a null byte array.
const quint32 kNullLength = 0xffffffffu;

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
    // which refuses the whole file. Each blob's declared length is checked
    // against what the file still holds before anything is set aside for it.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint32 key = 0;
        quint32 length = 0;
        in >> key >> length;
        if (in.status() != QDataStream::Ok)
            break;
        QByteArray blob;
        if (length != kNullLength) {
            if (length > quint64(bytes.size() - in.device()->pos())) {
                in.setStatus(QDataStream::ReadPastEnd);
                break;
            }
            blob = QByteArray(int(length), Qt::Uninitialized);
            in.readRawData(blob.data(), int(length));
        }
        blobs.insert(key, blob);
    }
    if (in.status() != QDataStream::Ok)
        return {};
    return blobs;
}

} // namespace IndicantConfigFile
