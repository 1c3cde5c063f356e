// The allocator's main heap in huge pages, for a program that builds a large scene once.
#pragma once

#include <cstddef>

// Grows the allocator's main heap so that at least `step` bytes are free from the start of a
// huge page, asks the kernel to back them with huge pages where it grants them, and has the
// blocks to come start there. Later growth comes in steps as large. A scene of thousands of
// objects otherwise takes a page fault for every 4 KB it fills, at several microseconds each,
// all before the first ray. A process-wide choice for a program's entry point, before its
// threads start; false, with the allocator untouched or only its step changed, where the
// system offers no such heap.
bool growHeapInHugePages(std::size_t step);
