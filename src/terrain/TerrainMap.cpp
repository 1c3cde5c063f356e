// Terrain generation, image heights, water, colour bands, normals and the 3VN writer.
#include "terrain/TerrainMap.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>

#include "math/Random.h"
#include "math/ScalarFunctions.h"
#include "util/ProgramExit.h"

namespace {

// c1 at lo, c2 at hi. An empty or reversed band has no inside: it shows c1, the colour its
// lower end is known by.
ColorRGB ramp(const ColorRGB& c1, const ColorRGB& c2, double lo, double hi, double v) {
    if (!(hi > lo)) return c1;
    const double clamped = v < lo ? lo : (v > hi ? hi : v);
    return c1 + (c2 - c1) * ((clamped - lo) / (hi - lo));
}

// Cells of a fresh grid, or an empty list when the memory is not there.
bool allocateCells(std::vector<TerrainCell>& cells, std::size_t count) {
    try {
        cells.assign(count, TerrainCell());
    } catch (const std::bad_alloc&) {
        cells = std::vector<TerrainCell>();
        return false;
    }
    return true;
}

// Numbers as a default-formatted text stream writes them (six significant digits), gathered
// into large blocks: a terrain file has millions of them.
class TextFile {
public:
    explicit TextFile(std::ofstream& out) : out(out), buffer(CAPACITY + SLACK) {}
    ~TextFile() { flush(); }
    void number(double v) {
        char text[32];
        put(text, std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6).ptr);
    }
    void number(long long v) {
        char text[24];
        put(text, std::to_chars(text, text + sizeof text, v).ptr);
    }
    template <class T> void triple(T a, T b, T c) {
        number(a), space(), number(b), space(), number(c), endLine();
    }
    void space() { buffer[used++] = ' '; }
    void endLine() {
        buffer[used++] = '\n';
        if (used >= CAPACITY) flush();
    }
    void flush() {
        out.write(buffer.data(), std::streamsize(used));
        used = 0;
    }

private:
    // A line holds at most three numbers of 13 characters ("-1.23457e+300") and their
    // separators, so the slack always has room for the line being written.
    static constexpr std::size_t CAPACITY = 1 << 20, SLACK = 256;
    void put(const char* from, const char* to) {
        std::memcpy(buffer.data() + used, from, std::size_t(to - from));
        used += std::size_t(to - from);
    }
    std::ofstream& out;
    std::vector<char> buffer;
    std::size_t used = 0;
};

} // namespace

bool TerrainMap::generate(int size, double h00, double h01, double h10, double h11,
                          double amplitude, double roughness_, const Rect2D& rect) {
    const std::string where = "TerrainMap::generate() -> ";
    if (size > MAX_SIZE) {
        std::cout << where << "size too large [" << size << "], at most " << MAX_SIZE << "."
                  << std::endl;
        return false;
    }
    int levels = 1;
    while ((1 << levels) < size) ++levels;
    const int n = 1 << levels;
    std::vector<TerrainCell> fresh;
    std::vector<char> placed;
    if (!allocateCells(fresh, std::size_t(n) * std::size_t(n))) {
        std::cout << where << "memory allocation failed." << std::endl;
        return false;
    }
    try {
        placed.assign(fresh.size(), 0);
    } catch (const std::bad_alloc&) {
        std::cout << where << "memory allocation failed." << std::endl;
        return false;
    }
    cells = std::move(fresh);
    numX = numZ = n;
    const int last = n - 1;
    cell(0, 0).height = h00;
    cell(0, last).height = h01;
    cell(last, 0).height = h10;
    cell(last, last).height = h11;
    for (std::size_t i :
         {std::size_t(0), std::size_t(last), std::size_t(last) * n, std::size_t(last) * n + last})
        placed[i] = 1;
    roughness = roughness_;
    subdivide(0, 0, last, last, amplitude, levels, placed);
    updateHeightRange();
    setWorldRect(rect);
    return true;
}

// The five points of a square are taken in raster order (z, then x), each with its own draw,
// and the quarters likewise: the random sequence decides the terrain, so this order is fixed.
// A point is placed once, by the first square that reaches it. An edge shared with a square
// subdivided before already carries that square's point, and its finer points too: placing it
// again would leave a cliff between the two squares' finer levels. Such a point, and a
// midpoint that falls on a corner of a square one cell wide, still takes its draw, so the
// sequence goes on as if it were placed.
void TerrainMap::subdivide(int x0, int z0, int x1, int z1, double amplitude, int levels,
                           std::vector<char>& placed) {
    const int xm = (x0 + x1) / 2, zm = (z0 + z1) / 2;
    const double c00 = cell(x0, z0).height, c10 = cell(x1, z0).height;
    const double c01 = cell(x0, z1).height, c11 = cell(x1, z1).height;
    const double top = (c00 + c10) / 2, left = (c00 + c01) / 2;
    const double right = (c10 + c11) / 2, bottom = (c01 + c11) / 2;
    const struct {
        int x, z;
        double height;
    } points[5] = {{xm, z0, top},
                   {x0, zm, left},
                   {x1, zm, right},
                   {xm, z1, bottom},
                   {xm, zm, (top + left + right + bottom) / 4}};
    for (const auto& p : points) {
        const double d = amplitude * (randomUnit() - 0.5);
        char& done = placed[std::size_t(p.x) * numZ + p.z];
        if (done) continue;
        cell(p.x, p.z).height = p.height + d;
        done = 1;
    }
    if (levels >= 2) {
        const double a = amplitude * roughness;
        subdivide(x0, z0, xm, zm, a, levels - 1, placed);
        subdivide(xm, z0, x1, zm, a, levels - 1, placed);
        subdivide(x0, zm, xm, z1, a, levels - 1, placed);
        subdivide(xm, zm, x1, z1, a, levels - 1, placed);
    }
}

void TerrainMap::loadFromBMP(const std::string& fileName, double heightScale, const Rect2D& rect) {
    RGBApixmap image;
    if (!image.loadFromBMPFile(fileName)) exitProgram(0); // the reader has said why
    const long long count = (long long)image.getNumCols() * image.getNumRows();
    if (count > MAX_CELLS) {
        std::cout << "TerrainMap::loadFromBMP() -> image too large for a terrain ["
                  << image.getNumCols() << " x " << image.getNumRows() << "] in file [" << fileName
                  << "], at most " << MAX_CELLS << " cells." << std::endl;
        exitProgram(0);
    }
    if (!loadFromPixmap(image, heightScale, rect)) exitProgram(0);
}

bool TerrainMap::loadFromPixmap(const RGBApixmap& image, double heightScale, const Rect2D& rect) {
    const std::string where = "TerrainMap::loadFromPixmap() -> ";
    const int cols = image.getNumCols(), rows = image.getNumRows();
    if ((long long)cols * rows > MAX_CELLS) {
        std::cout << where << "image too large for a terrain [" << cols << " x " << rows
                  << "], at most " << MAX_CELLS << " cells." << std::endl;
        return false;
    }
    std::vector<TerrainCell> fresh;
    if (!allocateCells(fresh, std::size_t(cols) * std::size_t(rows))) {
        std::cout << where << "memory allocation failed." << std::endl;
        return false;
    }
    cells = std::move(fresh);
    numX = cols;
    numZ = rows;
    for (int x = 0; x < numX; ++x)
        for (int z = 0; z < numZ; ++z) {
            TerrainCell& c = cell(x, z);
            image.getPixelColor(numX - 1 - x, z, c.color.r, c.color.g, c.color.b);
            c.height = ColorRGB::luminance(c.color) * heightScale;
        }
    updateHeightRange();
    setWorldRect(rect);
    return true;
}

void TerrainMap::setSeaLevel(double level) {
    seaLevel = level;
    for (int x = 1; x < numX - 1; ++x)
        for (int z = 1; z < numZ - 1; ++z) {
            if (!(cell(x, z).height <= level)) continue;
            for (int i = x - 1; i <= x + 1; ++i)
                for (int k = z - 1; k <= z + 1; ++k) cell(i, k).isWater = true;
        }
    updateHeightRange();
    // The water vertices now stand at the wave heights; normals of the ground below them would
    // light the water as if it were that ground.
    computeNormals();
}

double TerrainMap::heightAt(int x, int z) const {
    if (!inGrid(x, z)) return 0;
    const TerrainCell& c = cell(x, z);
    if (!c.isWater) return c.height;
    // A period of 0 steps would divide by zero: such water stands still.
    const double phase = wavePeriod != 0 ? frame * 2 * PI / wavePeriod : 0.0;
    const double k = numWaves * 2 * PI;
    double h =
        (std::sin(phase + k * fractionX(x)) + std::cos(phase + k * fractionZ(z))) * waveHeight / 2 +
        seaLevel;
    if (h < minHeight) h = minHeight;
    if (h > maxHeight) h = maxHeight;
    return h;
}

ColorRGB TerrainMap::colorAt(int x, int z) const {
    if (!inGrid(x, z)) return BLACK;
    const TerrainCell& c = cell(x, z);
    if (useCellColors) return c.color;
    if (c.isWater) return ramp(deepWaterColor, shallowWaterColor, minHeight, seaLevel, c.height);
    const double h = heightAt(x, z);
    if (h >= rockLevel) return ramp(rockColor, snowColor, rockLevel, maxHeight, h);
    return ramp(lowLandColor, highLandColor, seaLevel, rockLevel, h);
}

RGBApixmap* TerrainMap::textureAt(int x, int z) const {
    if (!inGrid(x, z)) return nullptr;
    if (cell(x, z).isWater) return waterTexture;
    return heightAt(x, z) >= rockLevel ? rockTexture : landTexture;
}

Vector3D TerrainMap::normalAt(int x, int z) const {
    return inGrid(x, z) ? cell(x, z).normal : Vector3D();
}

bool TerrainMap::isWater(int x, int z) const {
    return inGrid(x, z) && cell(x, z).isWater;
}

Point3D TerrainMap::worldPosition(int x, int z) const {
    return {worldRect.left + (worldRect.right - worldRect.left) * fractionX(x), heightAt(x, z),
            worldRect.top + (worldRect.bottom - worldRect.top) * fractionZ(z)};
}

void TerrainMap::setHeight(int x, int z, double height) {
    if (inGrid(x, z)) cell(x, z).height = height;
}

void TerrainMap::setNormal(int x, int z, const Vector3D& normal) {
    if (inGrid(x, z)) cell(x, z).normal = normal;
}

void TerrainMap::setWorldRect(const Rect2D& rect) {
    worldRect = rect;
    computeNormals();
}

void TerrainMap::updateHeightRange() {
    minHeight = maxHeight = cells.empty() ? 0 : cells.front().height;
    for (const TerrainCell& c : cells) {
        if (c.height < minHeight) minHeight = c.height;
        if (c.height > maxHeight) maxHeight = c.height;
    }
}

// Square (x, z) is split along the diagonal from (x + 1, z) to (x, z + 1), as the mesh file
// writes it. Each triangle's Newell normal goes to its three corners; a vertex gets the mean
// of the triangles it has: six inside the grid, fewer at the border. Columns of fixed x lie
// together in memory, so the squares are walked column by column.
void TerrainMap::computeNormals() {
    for (TerrainCell& c : cells) c.normal = Vector3D();
    if (numX < 2 || numZ < 2) return;
    std::vector<Point3D> column(numZ), next(numZ);
    for (int z = 0; z < numZ; ++z) column[z] = worldPosition(0, z);
    for (int x = 0; x + 1 < numX; ++x) {
        for (int z = 0; z < numZ; ++z) next[z] = worldPosition(x + 1, z);
        for (int z = 0; z + 1 < numZ; ++z) {
            const Point3D &a = column[z], &b = column[z + 1], &c = next[z], &d = next[z + 1];
            const Vector3D n1 = newellNormal(a, b, c);
            const Vector3D n2 = newellNormal(c, b, d);
            cell(x, z).normal += n1;
            cell(x, z + 1).normal += n1;
            cell(x, z + 1).normal += n2;
            cell(x + 1, z).normal += n1;
            cell(x + 1, z).normal += n2;
            cell(x + 1, z + 1).normal += n2;
        }
        column.swap(next);
    }
    for (int x = 0; x < numX; ++x)
        for (int z = 0; z < numZ; ++z) {
            const bool left = x > 0, right = x + 1 < numX, up = z > 0, down = z + 1 < numZ;
            const int count =
                (right && down) + 2 * (left && down) + 2 * (right && up) + (left && up);
            cell(x, z).normal /= count;
        }
}

bool TerrainMap::writeTo3VNMeshFile(const std::string& fileName) const {
    const std::string where = "TerrainMap::writeTo3VNMeshFile() -> ";
    if (cells.empty()) return false;
    std::ofstream out(fileName, std::ios::trunc);
    if (!out) {
        std::cout << where << "can't open outputfile [" << fileName << "] for writing."
                  << std::endl;
        return false;
    }
    {
        TextFile text(out);
        const long long vertices = (long long)numX * numZ;
        text.number(vertices), text.endLine();
        text.number(vertices), text.endLine();
        text.number(2LL * (numX - 1) * (numZ - 1)), text.endLine();
        for (int z = 0; z < numZ; ++z)
            for (int x = 0; x < numX; ++x) {
                const Point3D p = worldPosition(x, z);
                text.triple(p.x, p.y, p.z);
            }
        for (int z = 0; z < numZ; ++z)
            for (int x = 0; x < numX; ++x) {
                const Vector3D& n = cell(x, z).normal;
                text.triple(n.x, n.y, n.z);
            }
        for (int z = 0; z + 1 < numZ; ++z)
            for (int x = 0; x + 1 < numX; ++x) {
                const long long a = (long long)z * numX + x, b = (long long)(z + 1) * numX + x;
                for (int face = 0; face < 2; ++face) {
                    const long long i = face == 0 ? a : a + 1, j = b, k = face == 0 ? a + 1 : b + 1;
                    text.number(3LL), text.endLine();
                    text.triple(i, j, k);
                    text.triple(i, j, k);
                }
            }
    }
    out.close();
    if (!out) {
        // A half-written mesh is of no use; devices and pipes are left alone.
        std::error_code ec;
        if (std::filesystem::is_regular_file(fileName, ec)) std::remove(fileName.c_str());
        std::cout << where << "can't write outputfile [" << fileName << "]." << std::endl;
        return false;
    }
    return true;
}
