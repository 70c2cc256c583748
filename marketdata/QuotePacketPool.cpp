#include "QuotePacketPool.h"

#include <type_traits>

struct QuotePacketPool::Entry
{
    // First, so that a packet's array leads back to its entry.
    QByteArray bytes;
    Entry* next = nullptr;
};

// Entries given back in one thread and not passed on yet, first to last.
struct QuotePacketPool::Batch
{
    Entry* first = nullptr;
    Entry* last = nullptr;
    int count = 0;
    // The thread is ending: what comes now is passed on at once.
    bool closed = false;
};

QuotePacketPool::~QuotePacketPool()
{
    freeAll(m_taken);
}

QSharedPointer<QByteArray> QuotePacketPool::packet(int size)
{
    if (!m_taken)
        takeReturned();
    Entry* entry = m_taken;
    if (entry)
        m_taken = entry->next;
    else
        entry = new Entry;
    if (entry->bytes.size() != size)
        entry->bytes.resize(size);
    return QSharedPointer<QByteArray>(&entry->bytes, &QuotePacketPool::giveBack);
}

std::atomic<QuotePacketPool::Entry*>& QuotePacketPool::returned()
{
    // Never freed: holders may give packets back until the process ends.
    static std::atomic<Entry*>* const head = new std::atomic<Entry*>(nullptr);
    return *head;
}

QuotePacketPool::Batch& QuotePacketPool::threadBatch()
{
    // Trivial to destroy, so that it is still there for packets let go of
    // while the thread ends.
    static_assert(std::is_trivially_destructible<Batch>::value, "outlives the closer");
    thread_local Batch batch;
    struct Closer
    {
        ~Closer()
        {
            passOn(batch);
            batch.closed = true;
        }
    };
    thread_local Closer closer;
    Q_UNUSED(closer);
    return batch;
}

void QuotePacketPool::giveBack(QByteArray* bytes)
{
    static_assert(std::is_standard_layout<Entry>::value, "an entry starts with its array");
    Entry* entry = reinterpret_cast<Entry*>(bytes);
    if (bytes->capacity() > kLargestKept) {
        delete entry;
        return;
    }
    Batch& batch = threadBatch();
    entry->next = batch.first;
    batch.first = entry;
    if (!batch.last)
        batch.last = entry;
    if (++batch.count == kBatch || batch.closed)
        passOn(batch);
}

void QuotePacketPool::passOn(Batch& batch)
{
    if (!batch.first)
        return;
    std::atomic<Entry*>& head = returned();
    Entry* top = head.load(std::memory_order_relaxed);
    do
        batch.last->next = top;
    while (!head.compare_exchange_weak(top, batch.first, std::memory_order_release, std::memory_order_relaxed));
    batch.first = batch.last = nullptr;
    batch.count = 0;
}

void QuotePacketPool::takeReturned()
{
    // All at once, so that takers never race each other for an entry.
    m_taken = returned().exchange(nullptr, std::memory_order_acquire);
    Entry* last = m_taken;
    for (int kept = 1; last && kept < kKept; ++kept)
        last = last->next;
    if (last) {
        freeAll(last->next);
        last->next = nullptr;
    }
}

void QuotePacketPool::freeAll(Entry* entry)
{
    while (entry) {
        Entry* next = entry->next;
        delete entry;
        entry = next;
    }
}
