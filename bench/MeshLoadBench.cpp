// Loading large meshes as the MESH statement does: a generated OBJ of a million triangles
// without normals (read, facet and 35-degree vertex normals, unitized, triangulated, the
// triangle hierarchy built), the same grid as a 3VN file, and the hierarchy's walk over it.
// Prints times and peak memory:
//   build/release/bench/MeshLoadBench [triangles]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "BenchSupport.h"
#include "objects/Mesh.h"

namespace {

using bench::Clock;
using bench::resetPeak;
using bench::seconds;
using bench::statusMiB;

// The bumpy grid of bench::writeObjGrid as a 3VN file with one normal that no face uses.
void write3vnGrid(const std::string& path, int columns, int rows) {
    std::FILE* g = std::fopen(path.c_str(), "w");
    if (!g) std::exit(1);
    const long vertices = long(columns + 1) * (rows + 1), triangles = 2L * columns * rows;
    std::fprintf(g, "%ld\n1\n%ld\n", vertices, triangles);
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x)
            std::fprintf(g, "%.6f %.6f %.6f\n", x * 0.01, y * 0.01, bench::gridHeight(x, y));
    std::fprintf(g, "0 0 1\n");
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const long a = long(y) * (columns + 1) + x, b = a + 1, c = a + columns + 1, d = c + 1;
            std::fprintf(g, "3 %ld %ld %ld 0 0 0\n3 %ld %ld %ld 0 0 0\n", a, b, d, a, d, c);
        }
    std::fclose(g);
}

void load(const std::string& name, MeshFileType type, const char* what) {
    resetPeak();
    const double before = statusMiB("VmRSS:");
    std::ostringstream quiet;
    std::streambuf* saved = std::cout.rdbuf(quiet.rdbuf());
    const auto start = Clock::now();
    auto g = Mesh::loadGeometry(name, name, type, true);
    const double took = seconds(start);
    std::cout.rdbuf(saved);
    std::printf("%s: %d vertices, %d normals, %d triangles read, normals, triangulated, "
                "hierarchy: %.3f s, peak %.0f MiB (%.0f MiB before, %.0f MiB after)\n",
                what, g->vertexCount(), g->normalCount(), g->triangleCount(), took,
                statusMiB("VmHWM:"), before, statusMiB("VmRSS:"));

    // Rays down onto the grid: the nearest record and every record.
    Mesh m(g, name);
    m.makeExtent();
    const Box& b = g->vertexBounds;
    const int n = 1000;
    long hits = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const auto t = Clock::now();
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const Ray ray(Point3D(b.lo[0] + (b.hi[0] - b.lo[0]) * (i + 0.5) / n,
                                      b.lo[1] + (b.hi[1] - b.lo[1]) * (j + 0.5) / n, 3),
                              Vector3D(0.1, 0.05, -1));
                HitList h;
                hits += pass == 0 ? m.firstHit(ray, h) : m.hit(ray, h);
            }
        std::printf("  %s: %.0f ns a ray\n", pass == 0 ? "first record" : "every record",
                    seconds(t) / (n * n) * 1e9);
    }
    if (hits == 0) std::printf("  (no ray hit)\n");
}

} // namespace

int main(int argc, char** argv) {
    const long triangles = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int columns = 1000, rows = int((triangles / 2 + columns - 1) / columns);
    const std::string base = "/tmp/sdlview-mesh-bench-" + std::to_string(getpid());
    const auto start = Clock::now();
    if (bench::writeObjGrid(base + ".obj", columns, rows) == 0) return 1;
    write3vnGrid(base + ".3vn", columns, rows);
    std::printf("generated %d x %d quads in %.2f s\n", columns, rows, seconds(start));
    for (int run = 0; run < 2; ++run) {
        load(base + ".obj", MESH_OBJ, "OBJ without normals");
        load(base + ".3vn", MESH_3VN, "3VN");
    }
    std::remove((base + ".obj").c_str());
    std::remove((base + ".3vn").c_str());
    return 0;
}
