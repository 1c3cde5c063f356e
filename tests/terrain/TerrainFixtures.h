// Terrains of known heights, and a strict reader of the 3VN files the terrain writes.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "image/RGBApixmap.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"
#include "terrain/TerrainMap.h"

namespace terraintest {

// A terrain whose cell (x, z) has the grey greys[z][x] (height: its luminance times scale).
// The image is laid out mirrored, as the terrain reads images from right to left.
inline TerrainMap fromGreys(const std::vector<std::vector<int>>& greys, double scale,
                            const Rect2D& rect) {
    const int rows = int(greys.size()), cols = int(greys.front().size());
    RGBApixmap image(rows, cols);
    for (int z = 0; z < rows; ++z)
        for (int x = 0; x < cols; ++x) {
            const auto g = (unsigned char)greys[z][x];
            image.setPixel(cols - 1 - x, z, RGBA(g, g, g));
        }
    TerrainMap map;
    EXPECT_TRUE(map.loadFromPixmap(image, scale, rect));
    return map;
}

struct MeshFace {
    std::vector<long long> vertices, normals;
};
struct MeshFile {
    std::vector<Point3D> vertices;
    std::vector<Vector3D> normals;
    std::vector<MeshFace> faces;
};

// Every count, index and coordinate must be a complete number, every index inside its list,
// and nothing may follow the last face.
inline std::optional<MeshFile> parse3VN(const std::string& text) {
    std::istringstream in(text);
    std::string token;
    bool ok = true;
    const auto integer = [&](long long lo, long long hi) -> long long {
        long long v = 0;
        if (!(in >> token)) return ok = false, 0;
        const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
        if (r.ec != std::errc() || r.ptr != token.data() + token.size() || v < lo || v > hi)
            return ok = false, 0;
        return v;
    };
    const auto real = [&]() -> double {
        double v = 0;
        if (!(in >> token)) return ok = false, 0;
        const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
        if (r.ec != std::errc() || r.ptr != token.data() + token.size()) return ok = false, 0;
        return v;
    };
    constexpr long long limit = 1LL << 26;
    MeshFile m;
    const long long nv = integer(0, limit), nn = integer(0, limit), nf = integer(0, limit);
    for (long long i = 0; ok && i < nv; ++i) {
        const double x = real(), y = real(), z = real();
        m.vertices.emplace_back(x, y, z);
    }
    for (long long i = 0; ok && i < nn; ++i) {
        const double x = real(), y = real(), z = real();
        m.normals.emplace_back(x, y, z);
    }
    for (long long i = 0; ok && i < nf; ++i) {
        MeshFace f;
        const long long corners = integer(3, 1000);
        for (long long k = 0; ok && k < corners; ++k) f.vertices.push_back(integer(0, nv - 1));
        for (long long k = 0; ok && k < corners; ++k) f.normals.push_back(integer(0, nn - 1));
        m.faces.push_back(f);
    }
    if (!ok || (in >> token)) return std::nullopt;
    return m;
}

} // namespace terraintest
