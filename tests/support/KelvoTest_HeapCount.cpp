/*
 * Counts heap use by standing in for the C library's malloc family: each wrapper hands the work to
 * its __libc_ counterpart and notes the block's usable size in counters shared by all threads. A
 * KelvoTest_HeapCount zeroes the counters and switches them on, and stop() switches them off and
 * copies the figures out. Under a sanitizer the wrappers are left out and the figures stay zero.
 */
#include "KelvoTest_HeapCount.h"

#include <atomic>
#include <cerrno>

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KELVO_HEAP_SANITIZED
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KELVO_HEAP_SANITIZED
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<qint64> current{0};
std::atomic<qint64> peak{0};
std::atomic<qint64> taken{0};

} // namespace

#ifndef KELVO_HEAP_SANITIZED

namespace {

// Adds a signed change to the running sum and lifts the peak to it. The sum may fall below zero
// when blocks taken before the count are freed; the peak starts at zero and only rises.
void note(qint64 bytes)
{
    if (!counting.load(std::memory_order_relaxed) || bytes == 0)
        return;
    const qint64 now = current.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    qint64 high = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads high, so the loop ends once this thread or another has stored a
    // peak of at least now.
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
    }
}

// The usable size is counted, not the size asked for, because a free knows only the pointer and
// must subtract the same figure.
void noteTaken(void* block)
{
    if (!block || !counting.load(std::memory_order_relaxed))
        return;
    taken.fetch_add(1, std::memory_order_relaxed);
    note(qint64(malloc_usable_size(block)));
}

void noteGiven(void* block)
{
    if (block)
        note(-qint64(malloc_usable_size(block)));
}

} // namespace

// The C library's own allocator, under the names it keeps for programs
// that replace malloc.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
void __libc_free(void* block);

void* malloc(size_t size) noexcept
{
    void* const block = __libc_malloc(size);
    noteTaken(block);
    return block;
}

void* calloc(size_t count, size_t size) noexcept
{
    void* const block = __libc_calloc(count, size);
    noteTaken(block);
    return block;
}

void* realloc(void* block, size_t size) noexcept
{
    // Read before the call, since the old block may be gone after it.
    const qint64 before = block ? qint64(malloc_usable_size(block)) : 0;
    void* const moved = __libc_realloc(block, size);
    // Null for a nonzero size is a failure that leaves the old block held, so nothing changes; for
    // size 0 the block was freed and its size is given back.
    if (!moved)
        return size == 0 ? (note(-before), nullptr) : nullptr;
    if (moved != block) {
        // Both blocks are held until the contents are copied.
        noteTaken(moved);
        note(-before);
    } else {
        // A block resized in place changes the sum by the difference and is not counted as another
        // block taken.
        note(qint64(malloc_usable_size(moved)) - before);
    }
    return moved;
}

void* memalign(size_t alignment, size_t size) noexcept
{
    void* const block = __libc_memalign(alignment, size);
    noteTaken(block);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    // Counted inside memalign; noting it here too would count it twice.
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
    // The alignment must be a multiple of the pointer size and a power of two: with 8-byte
    // pointers, 24 passes the first test but 24 & 23 is 16, so it is refused.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* const block = memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(size_t size) noexcept
{
    void* const block = __libc_valloc(size);
    noteTaken(block);
    return block;
}

void* pvalloc(size_t size) noexcept
{
    void* const block = __libc_pvalloc(size);
    noteTaken(block);
    return block;
}

void free(void* block) noexcept
{
    // Noted before the block is released, while its size can still be read.
    if (counting.load(std::memory_order_relaxed))
        noteGiven(block);
    __libc_free(block);
}
}

bool KelvoTest_HeapCount::isAvailable()
{
    return true;
}

#else

bool KelvoTest_HeapCount::isAvailable()
{
    return false;
}

#endif

KelvoTest_HeapCount::KelvoTest_HeapCount()
{
    current.store(0);
    peak.store(0);
    taken.store(0);
    // Switched on last, so that nothing is noted before the zeroing is done.
    counting.store(true);
}

KelvoTest_HeapCount::~KelvoTest_HeapCount()
{
    stop();
}

void KelvoTest_HeapCount::stop()
{
    // The destructor calls this again after an explicit stop; the figures already taken must stay,
    // and a later count must not be switched off.
    if (!m_running)
        return;
    m_running = false;
    counting.store(false);
    m_peakBytes = peak.load();
    m_heldBytes = current.load();
    m_allocations = taken.load();
}
