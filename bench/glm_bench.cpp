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

#include "glm/GLMLib.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The process's peak resident memory since the last reset, in MiB (Linux).
double peakMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}
double currentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A bumpy grid of columns x rows quads, two triangles each, written as it goes.
std::size_t writeGrid(const std::string& path, int columns, int rows) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return 0;
    std::fprintf(f, "# %d x %d quads as triangles, no normals\n", columns, rows);
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x)
            std::fprintf(f, "v %.6f %.6f %.6f\n", x * 0.01, y * 0.01,
                         0.05 * std::sin(x * 0.05) * std::cos(y * 0.07));
    std::fprintf(f, "g grid\n");
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const long a = long(y) * (columns + 1) + x + 1, b = a + 1, c = a + columns + 1,
                       d = c + 1;
            std::fprintf(f, "f %ld %ld %ld\nf %ld %ld %ld\n", a, b, d, a, d, c);
        }
    const long size = std::ftell(f);
    std::fclose(f);
    return std::size_t(size);
}

void meshChain(const std::string& path) {
    resetPeak();
    const double before = currentMiB();
    const auto start = Clock::now();
    GLMModel* m = GLMLib::_glmReadOBJ(path);
    if (!m) {
        std::cout << "no model\n";
        return;
    }
    const double read = seconds(start);
    auto t = Clock::now();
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
                total, peakMiB(), before);
    GLMLib::_glmDelete(m);
}

void hugeComment(const std::string& path) {
    const off_t length = off_t(2) << 30;
    const std::string head = "v 0 0 0\n#", tail = "\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, head.data(), head.size()) != ssize_t(head.size()) ||
        ::pwrite(fd, tail.data(), tail.size(), length) != ssize_t(tail.size())) {
        std::cout << "cannot make " << path << "\n";
        return;
    }
    ::close(fd);
    resetPeak();
    const double before = currentMiB();
    const auto start = Clock::now();
    GLMModel* m = GLMLib::_glmReadOBJ(path);
    const double took = seconds(start);
    std::printf("one comment line of %.1f GiB: %u triangles, read %.3f s, peak %.0f MiB "
                "(%.0f MiB before)\n",
                double(length) / (1 << 30), m ? m->numtriangles : 0u, took, peakMiB(), before);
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
    const int columns = 1000, rows = int((triangles / 2 + columns - 1) / columns);
    const std::string base = "/tmp/sdlview-glm-bench-" + std::to_string(getpid());
    const std::string grid = base + ".obj";
    const auto start = Clock::now();
    const std::size_t bytes = writeGrid(grid, columns, rows);
    std::printf("generated %s: %.1f MB in %.2f s\n", grid.c_str(), bytes / 1e6, seconds(start));
    for (int run = 0; run < 3; ++run) meshChain(grid);
    std::remove(grid.c_str());
    if (huge) hugeComment(base + "-huge.obj");
    return 0;
}
