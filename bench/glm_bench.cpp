// The OBJ model library on large files: a generated mesh of a million triangles without normals
// read, given facet and 35-degree vertex normals and unitized, as the mesh reader does; and a
// file of one comment line of 2 GB (sparse, so quick to make). Prints times and peak memory:
//   build/release/bench/glm_bench [triangles] [--no-huge]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "BenchSupport.h"
#include "glm/GLMLib.h"

namespace {

using bench::Clock;
using bench::resetPeak;
using bench::seconds;

// Times the stages of preparing an OBJ model one by one and as a whole, and shows what they cost
// in memory. main writes a grid, runs meshChain over it three times and then, unless told not to,
// tries the huge comment. Before each read the peak is reset and the current size noted, so that
// the printed peak belongs to that read and what follows it.
void meshChain(const std::string& path) {
    resetPeak();
    const double before = bench::statusMiB("VmRSS:");
    const auto start = Clock::now();
    GLMModel* m = GLMLib::_glmReadOBJ(path);
    if (!m) {
        std::cout << "no model\n";
        return;
    }
    const double read = seconds(start);
    auto t = Clock::now();
    // Facet normals come first, because the vertex normals are made from them.
    GLMLib::_glmFacetNormals(m);
    const double facets = seconds(t);
    t = Clock::now();
    GLMLib::_glmVertexNormal(m, 35.0f);
    const double normals = seconds(t);
    t = Clock::now();
    GLMLib::_glmUnitize(m);
    const double unitize = seconds(t);
    const double total = seconds(start);
    std::printf("%u vertices, %u triangles, %u normals: read %.3f s, facet normals %.3f s, "
                "vertex normals %.3f s, unitize %.3f s; total %.3f s; peak %.0f MiB "
                "(%.0f MiB before)\n",
                m->numvertices, m->numtriangles, m->numnormals, read, facets, normals, unitize,
                total, bench::statusMiB("VmHWM:"), before);
    // Released only after the counts in it have been printed.
    GLMLib::_glmDelete(m);
}

void hugeComment(const std::string& path) {
    // This is 2147483648, one more than a 32-bit int can hold; shifting an off_t keeps it from
    // overflowing.
    const off_t length = off_t(2) << 30;
    // The head ends inside a comment and the tail starts with the newline that closes it. The face
    // needs the vertex before the comment and both after it, so a count of one triangle shows that
    // reading got past the comment.
    const std::string head = "v 0 0 0\n#", tail = "\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Writing the tail at offset length leaves a hole between the two parts, which reads as zero
    // bytes and takes up almost no disk space.
    if (fd < 0 || ::write(fd, head.data(), head.size()) != ssize_t(head.size()) ||
        ::pwrite(fd, tail.data(), tail.size(), length) != ssize_t(tail.size())) {
        std::cout << "cannot make " << path << "\n";
        return;
    }
    ::close(fd);
    resetPeak();
    const double before = bench::statusMiB("VmRSS:");
    const auto start = Clock::now();
    GLMModel* m = GLMLib::_glmReadOBJ(path);
    const double took = seconds(start);
    std::printf("one comment line of %.1f GiB: %u triangles, read %.3f s, peak %.0f MiB "
                "(%.0f MiB before)\n",
                double(length) / (1 << 30), m ? m->numtriangles : 0u, took,
                bench::statusMiB("VmHWM:"), before);
    if (m) GLMLib::_glmDelete(m);
    std::remove(path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    long triangles = 1000000;
    bool huge = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-huge") == 0)
            huge = false;
        else
            triangles = std::atol(argv[i]);
    }
    // Halves the triangles into quads and rounds up to whole rows: 1000000 gives (500000 + 999) /
    // 1000 = 500 rows, while 3000 gives 2 rows and so 4000 triangles.
    const int columns = 1000, rows = int((triangles / 2 + columns - 1) / columns);
    // The process id keeps runs at the same time from sharing files.
    const std::string base = "/tmp/sdlview-glm-bench-" + std::to_string(getpid());
    const std::string grid = base + ".obj";
    const auto start = Clock::now();
    const std::size_t bytes = bench::writeObjGrid(grid, columns, rows);
    std::printf("generated %s: %.1f MB in %.2f s\n", grid.c_str(), bytes / 1e6, seconds(start));
    for (int run = 0; run < 3; ++run) meshChain(grid);
    std::remove(grid.c_str());
    if (huge) hugeComment(base + "-huge.obj");
    return 0;
}
