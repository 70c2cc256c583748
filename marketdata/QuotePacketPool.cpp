#include "QuotePacketPool.h"

#include <atomic>
#include <type_traits>

struct QuotePacketPool::Entry
{
    // First, so that a packet's array leads back to its entry.
    QByteArray bytes;
    Entry* next = nullptr;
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
    entry->bytes.resize(size);
    return QSharedPointer<QByteArray>(&entry->bytes, &QuotePacketPool::giveBack);
}

std::atomic<QuotePacketPool::Entry*>& QuotePacketPool::returned()
{
    // Never freed: holders may give packets back until the process ends.
    static std::atomic<Entry*>* const head = new std::atomic<Entry*>(nullptr);
    return *head;
}

void QuotePacketPool::giveBack(QByteArray* bytes)
{
    static_assert(std::is_standard_layout<Entry>::value, "an entry starts with its array");
    Entry* entry = reinterpret_cast<Entry*>(bytes);
    if (bytes->capacity() > kLargestKept) {
        delete entry;
        return;
    }
    std::atomic<Entry*>& head = returned();
    Entry* first = head.load(std::memory_order_relaxed);
    do
        entry->next = first;
    while (!head.compare_exchange_weak(first, entry, std::memory_order_release, std::memory_order_relaxed));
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
