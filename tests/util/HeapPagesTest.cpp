// The batch renderer's heap in huge pages: grown by the step, advised, aligned.
#include "util/HeapPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The sanitizers bring an allocator of their own, and a kernel may offer no huge pages.
bool heapCanUseHugePages() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    std::ifstream modes("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(modes, text);
    return !text.empty() && text.find("[never]") == std::string::npos;
#endif
}

// The flags of the mapping that holds p, from the kernel's own account of this process.
std::string flagsOfMappingAt(std::uintptr_t p) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= p && p < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line.substr(8);
        }
    }
    return "";
}

// In a child, so that this process's allocator keeps its own settings. 0 when the heap has
// the step free at its top, advised for huge pages and starting on one.
int growInChild(std::size_t step) {
    if (!growHeapInHugePages(step)) return 5;
    const std::uintptr_t top = std::uintptr_t(sbrk(0));
    // What is free at the heap's top.
    const std::size_t free = mallinfo2().keepcost;
    if (free < step) return 1;
    // The blocks to come are cut from that chunk, which starts on a huge page. (Read before
    // anything below takes blocks from it.)
    if ((top - free) % HUGE_PAGE_BYTES != 0) return 3;
    // The last whole huge page below the top is inside the advised range.
    const std::uintptr_t probe = top / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES - 1;
    if (flagsOfMappingAt(probe).find(" hg") == std::string::npos) return 2;
    return 0;
}

} // namespace

TEST(HeapPagesTest, GrowsTheHeapByTheStepInHugePages) {
    if (!heapCanUseHugePages()) GTEST_SKIP() << "no huge pages for this allocator here";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(growInChild(std::size_t(8) << 20));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: less than the step free at the top, 2: not advised for huge pages, 3: the free "
           "chunk does not start on a huge page, 5: reported failure";
}
