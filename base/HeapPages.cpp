#include "base/HeapPages.h"

#include <cstdint>
#include <cstdlib>
#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

std::size_t UseLargeHeapPages(std::size_t reserveBytes)
{
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = 2u << 20;
    if (reserveBytes < kLarge)
        return 0;
    // Large blocks come from the heap too (they would otherwise be mapped page by page), and
    // freed heap is kept rather than handed back and faulted in again.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(reserveBytes + 2 * kLarge));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(reserveBytes * 2));
    // Grow the heap by the reserve plus the room to reach a 2 MB boundary, then give it back to
    // the allocator as free space: its later blocks are carved from the front of this space.
    void* block = std::malloc(reserveBytes + kLarge);
    if (!block)
        return 0;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t aligned = (start + kLarge - 1) & ~(kLarge - 1);
    const std::size_t length = (start + reserveBytes + kLarge - aligned) & ~(kLarge - 1);
    if (madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE) != 0) {
        std::free(block);
        return 0;
    }
    std::free(block);
    // The free space begins before the boundary; a block kept from there up to the boundary
    // makes the next ones start on large pages (it is never touched, so it costs no memory).
    // A block's header takes 16 bytes before it, and its size is what was asked plus 8, in 16s.
    const std::size_t gap = aligned - start;
    if (gap >= 64) {
        void* filler = std::malloc(gap + 16 - 8);
        if (filler != block)
            std::free(filler);
    }
    return length;
#else
    (void)reserveBytes;
    return 0;
#endif
}
