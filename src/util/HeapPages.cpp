// Memory in huge pages: mapped blocks, and the main heap grown into them.
#include "util/HeapPages.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

void* mapZeroedPages(std::size_t bytes) {
    // Whole huge pages on a huge page's boundary: map one more and trim both ends.
    const std::size_t size = roundUpToHugePages(bytes);
    if (size == 0 || size > SIZE_MAX - HUGE_PAGE_BYTES) return nullptr;
    void* raw = mmap(nullptr, size + HUGE_PAGE_BYTES, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = roundUpToHugePages(start);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = aligned + size, rawEnd = start + size + HUGE_PAGE_BYTES;
    if (rawEnd > end) munmap(reinterpret_cast<void*>(end), rawEnd - end);
    void* p = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
    // Only advice: without huge pages the block is the same, in small ones.
    madvise(p, size, MADV_HUGEPAGE);
#endif
    return p;
}

void unmapZeroedPages(void* p, std::size_t bytes) {
    if (!p) return;
    munmap(p, roundUpToHugePages(bytes));
}

bool growHeapInHugePages(std::size_t step) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (step == 0 || step > std::size_t(std::numeric_limits<int>::max() / 2)) return false;
    // A huge page more, for the start of the first one that the heap's free chunk holds.
    if (mallopt(M_TOP_PAD, int(step + HUGE_PAGE_BYTES)) != 1) return false;
    // The allocator's default step again, where the heap can't be had this way.
    const auto fail = [] {
        mallopt(M_TOP_PAD, 128 * 1024);
        return false;
    };
    // A block under the threshold at which blocks get pages of their own comes from the heap,
    // so a few of them make it grow by the step once what is left of it is taken.
    constexpr std::size_t BLOCK = 64 * 1024;
    void* const before = sbrk(0);
    void* blocks[8] = {};
    int n = 0;
    while (n < 8 && sbrk(0) == before) {
        blocks[n] = std::malloc(BLOCK);
        if (!blocks[n]) break;
        ++n;
    }
    const bool grown = sbrk(0) != before;
    for (int k = n - 1; k >= 0; --k) std::free(blocks[k]);
    if (!grown) return fail();
    // Freed, the blocks join the free chunk at the top, from which the next blocks are cut,
    // and the heap shrinks to what that chunk is to keep. Only whole huge pages inside the
    // heap can be backed by one.
    const std::uintptr_t top = std::uintptr_t(sbrk(0));
    const std::uintptr_t freeFrom = top - mallinfo2().keepcost;
    const std::uintptr_t begin = roundUpToHugePages(freeFrom);
    const std::uintptr_t end = top / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
    if (end <= begin) return fail();
    if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) != 0) return fail();
    // A block that is never used fills the free chunk up to the first huge page, so that the
    // blocks to come start there rather than in the small pages below it. Its pages are never
    // touched but for its header. A block of n bytes takes n + 8 rounded up to 16 of the chunk,
    // its user bytes 16 past where it starts; gap - 16 bytes take the whole gap.
    const std::size_t gap = begin - freeFrom;
    constexpr std::size_t HEADER = 2 * sizeof(std::size_t);
    if (gap >= 2 * HEADER) {
        // From the free chunk, which holds more than the gap, whatever the block's size.
        void* filler = std::malloc(gap - HEADER);
        if (filler && std::uintptr_t(filler) != freeFrom + HEADER) std::free(filler);
    }
    return true;
#else
    (void)step;
    return false;
#endif
}
