// Memory in huge pages: fresh blocks of their own, and the allocator's main heap.
#pragma once

#include <cstddef>
#include <cstdint>

// The huge pages of x86-64.
inline constexpr std::size_t HUGE_PAGE_BYTES = std::size_t(2) << 20;

// n rounded up to a whole number of huge pages; 0 when that does not fit.
inline std::size_t roundUpToHugePages(std::size_t n) {
    if (n > SIZE_MAX - HUGE_PAGE_BYTES) return 0;
    return (n + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
}

// Fresh zeroed pages for a large block, in huge pages where the system grants them: a
// picture of 20 MB takes ten faults instead of five thousand and is unmapped at once rather
// than page by page (about 3 ms at the end of a run here). Null when none are left.
void* mapZeroedPages(std::size_t bytes);
void unmapZeroedPages(void* p, std::size_t bytes);

// Grows the allocator's main heap so that at least `step` bytes are free from the start of a
// huge page, asks the kernel to back them with huge pages where it grants them, and has the
// blocks to come start there. Later growth comes in steps of `step` and a huge page. The grid
// scene's 3 072 objects and their hierarchies otherwise took about 1 150 page faults before the
// first ray, about 4 ms of a 14 ms run. A process-wide choice for a program's entry point,
// before its threads start; it also fixes the allocator's threshold for blocks with pages of
// their own at its default (128 KB), which otherwise rises as large blocks are freed, and the
// free memory every arena keeps at the step. False, with the allocator's step as it was, where
// the system offers no such heap.
bool growHeapInHugePages(std::size_t step);
