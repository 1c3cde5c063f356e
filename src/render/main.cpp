// Program entry of the batch renderer.
#include "render/BatchRender.h"
#include "util/HeapPages.h"

int main(int argc, char** argv) {
    // Enough for the objects and hierarchies of a scene of a few thousand objects; a larger
    // step keeps more of a mesh's sparsely filled memory resident than it saves in faults.
    growHeapInHugePages(std::size_t(8) << 20);
    return runBatchRender(argc, argv);
}
