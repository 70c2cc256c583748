#pragma once

#include "KelvoAnalyst_HksReplySink.h"

#include <QByteArray>
#include <QtGlobal>

// Where the HK-stock reply decoder stands in the block grammar between two
// reads of one link. Each link's helper holds one; a new connection starts
// from a zeroed state, so a block cut off by a lost connection is never
// joined with the next connection's bytes.
struct HksDecoderState
{
    // 0 kind byte, 1 flags byte, 2 id, 3 count, 4 records.
    quint8 decodeState = 0;
    quint8 blockKind = 0;
    // The low 16 bits of the block's 32-bit count.
    quint16 blockCount = 0;
    // Kept from block to block until a block carrying an id replaces it.
    quint16 blockId = 0;
    // The low 5 bits of a bar block's flags: 0 time-sharing points, else
    // day bars.
    quint8 kind5Flags = 0;

    void reset() { *this = HksDecoderState(); }
};

// The HK-stock byte stream of the quote and chart-data links: blocks opened
// by a kind byte, each with a count of fixed-size little-endian records.
// Kinds 2 (snapshots), 3 (depth) and 4 (trades) are quote blocks, 1 (ticks)
// and 5 (bars) chart blocks, 16 a filler byte; a kind-0 block must be empty.
namespace HksBlock {
enum Kind : int { Empty = 0, Ticks = 1, Snapshots = 2, Depth = 3, Trades = 4, Bars = 5, Filler = 16 };
// Bytes of one record of the kind; 0 for a kind that carries none.
int recordSize(int kind);
} // namespace HksBlock

enum class HksLink { Quote, Chart };

// Decodes what `buffer` holds from its front, carrying its place in
// `state` from call to call: it removes every whole field and record block
// it used and leaves a part-arrived one for the next read. Quote blocks
// become quote packets on the quote link, tick and bar blocks tick packets
// and series on the chart-data link, joined with the data the sink holds
// pending for their commodity; a block meant for the other link is skipped.
// False when the stream is out of step (a kind above 5 other than 16, or a
// kind-0 block with records): nothing after that block's count is used and
// the caller drops the connection. Records are read in place; nothing is
// sized from a count before the records have arrived.
bool decodeHksReply(HksDecoderState& state, QByteArray& buffer, HksLink link, KelvoAnalyst_HksReplySink& sink);

// Ticks in, price steps out: consecutive ticks of one price become one item
// that carries the later tick's time and volume.
KelvoAnalyst_HksReplySink::Items hksPriceSteps(const KelvoAnalyst_HksReplySink::Items& ticks);
