/*
 * Turns one quote block and its subscription set into a flat byte packet and back. build writes
 * the nine-byte header and the raw records as one length-prefixed byte array, then the ids if a
 * set was given; read unpacks them in the same order and under the same stream version. After a
 * successful read, records points into the Block's own byte array, so it holds only while that
 * array stays unchanged.
 */
#include "KelvoAnalyst_HksQuotePacket.h"

#include "KelvoAnalyst_HksReplyDecoder.h"

#include <QDataStream>
#include <QtEndian>

namespace KelvoAnalyst_HksQuotePacket {

QByteArray build(int kind, quint16 blockId, quint16 count, const char* records, int recordBytes,
                 const QSet<int>* subscription)
{
    QByteArray block;
    block.reserve(kHeaderSize + recordBytes);
    block.append(char(kind));
    uchar word[4];
    qToLittleEndian<quint32>(blockId, word);
    block.append(reinterpret_cast<const char*>(word), 4);
    qToLittleEndian<quint32>(count, word);
    block.append(reinterpret_cast<const char*>(word), 4);
    block.append(records, recordBytes);

    QByteArray packet;
    QDataStream stream(&packet, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_6);
    stream << block;
    if (subscription) {
        stream << qint32(subscription->size());
        for (int id : *subscription)
            stream << qint32(id);
    }
    return packet;
}

bool read(const QByteArray& packet, Block* out)
{
    QDataStream stream(packet);
    stream.setVersion(QDataStream::Qt_4_6);
    stream >> out->block;
    if (stream.status() != QDataStream::Ok || out->block.size() < kHeaderSize)
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(out->block.constData());
    out->kind = bytes[0];
    const int size = HksBlock::recordSize(out->kind);
    // recordSize gives 0 for a kind it does not know, so this test must come before the division
    // below.
    if (out->kind != HksBlock::Snapshots && out->kind != HksBlock::Depth && out->kind != HksBlock::Trades)
        return false;
    const quint32 count = qFromLittleEndian<quint32>(bytes + 5);
    // A block of 181 bytes whose header says 5 snapshots holds (181 - 9) / 86 = 2 whole records,
    // so count becomes 2.
    out->count = int(qMin<quint32>(count, quint32((out->block.size() - kHeaderSize) / size)));
    out->records = bytes + kHeaderSize;
    out->subscription.clear();
    if (out->kind == HksBlock::Snapshots) {
        qint32 ids = 0;
        stream >> ids;
        // Only as many ids as the packet holds; nothing sized from the count.
        for (qint32 i = 0; i < ids && !stream.atEnd(); ++i) {
            qint32 id = 0;
            stream >> id;
            if (stream.status() != QDataStream::Ok)
                break;
            out->subscription.insert(id);
        }
    }
    return true;
}

} // namespace KelvoAnalyst_HksQuotePacket
