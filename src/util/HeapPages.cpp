// Growing the allocator's main heap into huge pages, for sdlrender's scenes.
#include "util/HeapPages.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

bool growHeapInHugePages(std::size_t step) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (step == 0 || step > std::size_t(std::numeric_limits<int>::max() / 2)) return false;
    // A huge page more, for the start of the first one that the heap's free chunk holds.
    constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
    if (mallopt(M_TOP_PAD, int(step + HUGE_PAGE)) != 1) return false;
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
    const std::uintptr_t begin = (freeFrom + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const std::uintptr_t end = top & ~(HUGE_PAGE - 1);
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
