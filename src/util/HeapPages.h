// The allocator's main heap in huge pages, for a program that builds a large scene once.
#pragma once

#include <cstddef>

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
