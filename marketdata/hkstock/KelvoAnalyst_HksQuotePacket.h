#pragma once

#include <QByteArray>
#include <QSet>

// The quote packet of the HK-stock quote link, as the link's thread hands a
// quote block to the GUI thread: a QDataStream holding the block bytes
// (kind, the decoder's block id and count as 32-bit little-endian numbers,
// then the records as received) and, for a snapshot block, the subscription
// set it answers (a 32-bit count, then the ids).
namespace KelvoAnalyst_HksQuotePacket {

constexpr int kHeaderSize = 9;

// `records` holds `count` records of the kind's size.
QByteArray build(int kind, quint16 blockId, quint16 count, const char* records, int recordBytes,
                 const QSet<int>* subscription);

// One packet read back. `records` points into `block`; `count` is the
// header's count cut to the records the block really holds.
struct Block
{
    QByteArray block;
    int kind = -1;
    int count = 0;
    const uchar* records = nullptr;
    // The ids of the subscription set, as many as the packet holds.
    QSet<int> subscription;
};
// False for a packet without a whole header or of a kind that is no quote
// block.
bool read(const QByteArray& packet, Block* out);

} // namespace KelvoAnalyst_HksQuotePacket
