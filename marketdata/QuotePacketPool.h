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
// was. Arrays grown past kLargestKept bytes are freed.
//
// A thread passes what its holders gave back on kBatch at a time, and the
// rest when it ends; it waits until a pool takes it, which keeps kKept and
// frees the rest. Each pool hands out packets in one thread.
class QuotePacketPool
{
public:
    static constexpr int kKept = 2048;
    static constexpr int kLargestKept = 256;
    static constexpr int kBatch = 64;

    QuotePacketPool() = default;
    ~QuotePacketPool();

    // A packet of `size` bytes; what they hold is undefined, and they are
    // written through data(), which copies an array a holder shares.
    QSharedPointer<QByteArray> packet(int size);

private:
    Q_DISABLE_COPY(QuotePacketPool)

    struct Entry;
    struct Batch;
    static std::atomic<Entry*>& returned();
    static Batch& threadBatch();
    static void giveBack(QByteArray* bytes);
    static void passOn(Batch& batch);
    static void freeAll(Entry* entry);
    void takeReturned();

    // Entries taken back, for this pool alone.
    Entry* m_taken = nullptr;
};
