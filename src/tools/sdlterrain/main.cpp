// Program entry of the terrain tool: makes a terrain, writes it as a 3VN mesh and a preview.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "image/PngWriter.h"
#include "image/RGBApixmap.h"
#include "math/Random.h"
#include "terrain/TerrainMap.h"
#include "tools/sdlterrain/TerrainSettings.h"
#include "util/NumberText.h"
#include "util/OutputFile.h"

namespace {

// Turns parsed settings into a terrain, a mesh file and, on request, a PNG picture. Control passes
// from main to run, which checks the output names, fills one TerrainMap from random generation or
// a bitmap, sets its levels and then writes the files. Problems travel as strings in which empty
// means none, and failed steps come back as the exit status.
int fail(const std::string& problem) {
    std::cerr << "sdlterrain -> " << problem << "." << std::endl;
    return 1;
}

// The outputs are checked before any work; the extension decides the preview's type.
std::string outputProblem(const TerrainSettings& s) {
    std::string problem = outputFileProblem(s.outputFile);
    // One return serves two cases: a problem with the mesh name, or an empty string when that name
    // passed and no preview is wanted.
    if (!problem.empty() || s.previewFile.empty()) return problem;
    // A name shorter than four characters gives an empty extension and is refused below; "map.PNG"
    // is lowered to ".png" and accepted.
    std::string ext =
        s.previewFile.size() >= 4 ? s.previewFile.substr(s.previewFile.size() - 4) : std::string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext != ".png") return "the preview must be a .png file [" + s.previewFile + "]";
    return outputFileProblem(s.previewFile);
}

// Clamps before scaling, so a colour above 1 saturates at 255 instead of wrapping round in the
// byte; 0.5 becomes 127.5 and rounds to 128.
unsigned char channel(double v) {
    return (unsigned char)std::lround((v < 0 ? 0 : (v > 1 ? 1 : v)) * 255);
}

// One pixel per vertex; grid row z = 0 (the rectangle's top) is the picture's top row.
RGBApixmap preview(const TerrainMap& map) {
    RGBApixmap image(map.getNumZ(), map.getNumX());
    // A width other than the one asked for means the pixmap got no storage. It is returned
    // unpainted, and run repeats this comparison to report it.
    if (image.getNumCols() != map.getNumX()) return image;
    for (int x = 0; x < map.getNumX(); ++x)
        for (int z = 0; z < map.getNumZ(); ++z) {
            const ColorRGB c = map.colorAt(x, z);
            // Pixmap rows count upwards, hence the flip: with 5 grid rows, z = 0 lands in row 4.
            image.setPixel(x, map.getNumZ() - 1 - z,
                           RGBA(channel(c.r), channel(c.g), channel(c.b), 255));
        }
    return image;
}

int run(const TerrainSettings& s) {
    const std::string problem = outputProblem(s);
    if (!problem.empty()) return fail(problem);

    TerrainMap map;
    if (s.source == TerrainSettings::Source::Generate) {
        seedRandom(s.seed);
        if (!map.generate(s.size, s.corners[0], s.corners[1], s.corners[2], s.corners[3],
                          s.amplitude, s.roughness, s.rect))
            return 1; // the terrain has said why
    } else {
        RGBApixmap image;
        if (!image.loadFromBMPFile(s.imageFile)) return 1; // the reader has said why
        if (image.getNumCols() < 2 || image.getNumRows() < 2)
            return fail("the image has no squares [" + intToString(image.getNumCols()) + " x " +
                        intToString(image.getNumRows()) +
                        "], a terrain needs at least 2 x 2 pixels [" + s.imageFile + "]");
        if (!map.loadFromPixmap(image, s.heightScale, s.rect)) return 1;
    }
    // The waves are set first: the normals that the sea level recomputes follow them.
    map.setWaveHeight(s.waveHeight);
    if (s.seaLevelGiven) map.setSeaLevel(s.seaLevel);
    // Read only once the heights are in place, since the default rock level lies three quarters up
    // their range: heights from 0 to 40 put it at 30.
    const double low = map.getMinHeight(), high = map.getMaxHeight();
    map.setRockLevel(s.rockLevelGiven ? s.rockLevel : low + 0.75 * (high - low));

    std::cout << "sdlterrain: " << map.getNumX() << " x " << map.getNumZ() << " grid, heights from "
              << doubleToString(low) << " to " << doubleToString(high) << "." << std::endl;
    if (!map.writeTo3VNMeshFile(s.outputFile)) return 1;
    std::cout << "sdlterrain: wrote " << s.outputFile << std::endl;
    if (!s.previewFile.empty()) {
        const RGBApixmap image = preview(map);
        // The mesh is already written here, so a failing preview gives status 1 but leaves the
        // mesh file behind.
        if (image.getNumCols() != map.getNumX())
            return fail("not enough memory for the preview [" + s.previewFile + "]");
        if (!writePNGFile(image, s.previewFile)) return 1;
        std::cout << "sdlterrain: wrote " << s.previewFile << std::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    TerrainSettings settings;
    switch (parseTerrainCommandLine(argc, argv, settings, std::cout, std::cerr)) {
    case TerrainCommandLineResult::Help:
        return 0;
    case TerrainCommandLineResult::Error:
        // Status 2 marks an unusable command line, apart from the 1 of a run that failed.
        return 2;
    case TerrainCommandLineResult::Run:
        break;
    }
    try {
        return run(settings);
    } catch (const std::bad_alloc&) {
        return fail("not enough memory for the terrain");
    }
}
