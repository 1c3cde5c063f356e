// A height-map terrain over the x-z plane: midpoint displacement or BMP heights, animated water,
// colour bands and 3VN export.
#pragma once

#include <string>
#include <vector>

#include "image/RGBApixmap.h"
#include "math/ColorRGB.h"
#include "math/Point3D.h"
#include "math/Rect2D.h"
#include "math/Vector3D.h"
#include "terrain/TerrainCell.h"

// Grid vertex (x, z) lies at x from worldRect.left (x = 0) to right (x = numX - 1) and z from
// top (z = 0) to bottom; its normals point up (+y) when left < right and top < bottom.
// Cell access outside the grid reads zeros and writes nothing.
class TerrainMap {
public:
    // A 4096 x 4096 grid is 2^24 cells of 64 bytes (1 GB) and a 3VN file of about 2.5 GB: far
    // beyond any use, yet a size that a workstation can still hold. Images are held to the same
    // number of cells.
    static constexpr int MAX_SIZE = 4096;
    static constexpr long long MAX_CELLS = 1LL << 24;

    // A size above MAX_SIZE, or too little memory, prints one line and leaves the terrain as
    // it was (false). Sizes up to 2 make a 2 x 2 grid.
    bool generate(int size, double h00, double h01, double h10, double h11, double amplitude,
                  double roughness, const Rect2D& worldRect);
    // An image that cannot be loaded ends the program with status 0.
    void loadFromBMP(const std::string& fileName, double heightScale, const Rect2D& worldRect);
    // loadFromBMP's work on an image already read; a refusal prints one line and returns false.
    bool loadFromPixmap(const RGBApixmap& image, double heightScale, const Rect2D& worldRect);
    // Marks are only added; the normals follow the water surface afterwards.
    void setSeaLevel(double level);

    double heightAt(int x, int z) const;
    ColorRGB colorAt(int x, int z) const;
    // nullptr while no texture of that kind is set.
    RGBApixmap* textureAt(int x, int z) const;
    Vector3D normalAt(int x, int z) const;
    bool isWater(int x, int z) const;
    Point3D worldPosition(int x, int z) const;
    // Raw cell access: neither changes the height range or the other normals.
    void setHeight(int x, int z, double height);
    void setNormal(int x, int z, const Vector3D& normal);

    void setWorldRect(const Rect2D& rect); // and recomputes every normal
    Rect2D getWorldRect() const { return worldRect; }

    // False after the one-line message when the file cannot be opened or written (a partly
    // written file is removed). An empty terrain writes nothing.
    bool writeTo3VNMeshFile(const std::string& fileName) const;

    double getRockLevel() const { return rockLevel; }
    void setRockLevel(double level) { rockLevel = level; }
    ColorRGB getDeepWaterColor() const { return deepWaterColor; }
    void setDeepWaterColor(const ColorRGB& c) { deepWaterColor = c; }
    ColorRGB getShallowWaterColor() const { return shallowWaterColor; }
    void setShallowWaterColor(const ColorRGB& c) { shallowWaterColor = c; }
    ColorRGB getLowLandColor() const { return lowLandColor; }
    void setLowLandColor(const ColorRGB& c) { lowLandColor = c; }
    ColorRGB getHighLandColor() const { return highLandColor; }
    void setHighLandColor(const ColorRGB& c) { highLandColor = c; }
    ColorRGB getRockColor() const { return rockColor; }
    void setRockColor(const ColorRGB& c) { rockColor = c; }
    ColorRGB getSnowColor() const { return snowColor; }
    void setSnowColor(const ColorRGB& c) { snowColor = c; }
    // The textures are not owned: they must outlive their use here.
    RGBApixmap* getWaterTexture() const { return waterTexture; }
    void setWaterTexture(RGBApixmap* t) { waterTexture = t; }
    RGBApixmap* getLandTexture() const { return landTexture; }
    void setLandTexture(RGBApixmap* t) { landTexture = t; }
    RGBApixmap* getRockTexture() const { return rockTexture; }
    void setRockTexture(RGBApixmap* t) { rockTexture = t; }
    int getFrame() const { return frame; }
    void setFrame(int f) { frame = f; }
    int getWavePeriod() const { return wavePeriod; }
    void setWavePeriod(int steps) { wavePeriod = steps; }
    double getWaveHeight() const { return waveHeight; }
    void setWaveHeight(double h) { waveHeight = h; }
    int getNumWaves() const { return numWaves; }
    void setNumWaves(int n) { numWaves = n; }
    bool getUseCellColors() const { return useCellColors; }
    void setUseCellColors(bool on) { useCellColors = on; }
    int getNumX() const { return numX; }
    int getNumZ() const { return numZ; }
    double getSeaLevel() const { return seaLevel; }
    double getRoughness() const { return roughness; }
    double getMinHeight() const { return minHeight; }
    double getMaxHeight() const { return maxHeight; }

private:
    bool inGrid(int x, int z) const { return x >= 0 && x < numX && z >= 0 && z < numZ; }
    TerrainCell& cell(int x, int z) { return cells[std::size_t(x) * numZ + z]; }
    const TerrainCell& cell(int x, int z) const { return cells[std::size_t(x) * numZ + z]; }
    // x / (numX - 1) and z / (numZ - 1); 0 on a grid one vertex wide.
    double fractionX(int x) const { return numX > 1 ? double(x) / (numX - 1) : 0.0; }
    double fractionZ(int z) const { return numZ > 1 ? double(z) / (numZ - 1) : 0.0; }
    void subdivide(int x0, int z0, int x1, int z1, double amplitude, int levels,
                   std::vector<char>& placed);
    void updateHeightRange();
    void computeNormals();

    std::vector<TerrainCell> cells; // [x][z]: x * numZ + z
    int numX = 0, numZ = 0;
    Rect2D worldRect;
    double roughness = 0;
    double seaLevel = 0;
    double rockLevel = 0;
    double minHeight = 0, maxHeight = 0;
    ColorRGB deepWaterColor{0, 0, 0.2};
    ColorRGB shallowWaterColor{0, 0, 0.9};
    ColorRGB lowLandColor{0, 0.4, 0};
    ColorRGB highLandColor{0, 0.8, 0};
    ColorRGB rockColor{0.8, 0.8, 0.8};
    ColorRGB snowColor{1, 1, 1};
    RGBApixmap* waterTexture = nullptr;
    RGBApixmap* landTexture = nullptr;
    RGBApixmap* rockTexture = nullptr;
    int frame = 0;
    int wavePeriod = 10;
    double waveHeight = 5.0;
    int numWaves = 4;
    bool useCellColors = false;
};
