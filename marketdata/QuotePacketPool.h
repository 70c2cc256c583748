#pragma once

#include <QByteArray>
#include <QSharedPointer>

#include <atomic>

// Byte arrays for the quote link's packets, used again. A packet's array
// comes back when its last holder lets it go, in whatever thread that is,
// and a pool takes it up again: a busy link then asks the allocator once per
// quote instead of twice, and freeing thousands of packets at a time does
// not set the allocator merging and splitting its free lists. Holders see a
// plain shared byte array; a copy of the bytes one of them made stays as it
// was. Arrays grown past kLargestKept bytes are freed. What comes back waits
// until a pool takes it, which keeps kKept and frees the rest.
//
// Each pool hands out packets in one thread; pools share what comes back.
class QuotePacketPool
{
public:
    static constexpr int kKept = 2048;
    static constexpr int kLargestKept = 256;

    QuotePacketPool() = default;
    ~QuotePacketPool();

    // A packet of `size` bytes; what they hold is undefined.
    QSharedPointer<QByteArray> packet(int size);

private:
    Q_DISABLE_COPY(QuotePacketPool)

    struct Entry;
    static std::atomic<Entry*>& returned();
    static void giveBack(QByteArray* bytes);
    static void freeAll(Entry* entry);
    void takeReturned();

    // Entries taken back, for this pool alone.
    Entry* m_taken = nullptr;
};
