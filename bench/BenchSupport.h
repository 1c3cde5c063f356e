// What the mesh-loading benchmarks share: wall time, the process's memory, a bumpy test grid.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A line of /proc/self/status in MiB ("VmRSS:" now, "VmHWM:" the peak since resetPeak); -1
// when there is none (not Linux).
inline double statusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
    return -1;
}
inline void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The height of the bumpy grid at vertex (x, y).
inline double gridHeight(int x, int y) {
    return 0.05 * std::sin(x * 0.05) * std::cos(y * 0.07);
}

// The bumpy grid of columns x rows quads, two triangles each, as an OBJ file without normals,
// written as it goes; its size in bytes, 0 when it cannot be written.
inline std::size_t writeObjGrid(const std::string& path, int columns, int rows) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return 0;
    std::fprintf(f, "# %d x %d quads as triangles, no normals\n", columns, rows);
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x)
            std::fprintf(f, "v %.6f %.6f %.6f\n", x * 0.01, y * 0.01, gridHeight(x, y));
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

} // namespace bench
