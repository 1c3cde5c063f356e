// Scenes rendered by sdlrender with a fixed seed against the committed reference pictures.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/TestSupport.h"

namespace {

using testsupport::runCommand;
using testsupport::TempDir;

// The path is relative, so the tests have to run from the directory that holds tests/.
const std::string goldenDir = "tests/data/render/golden";

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// libpng's simplified reader works in two steps: the first call reads the header and gives the
// size, the second fills a buffer the caller has allocated. False means the file couldn't be
// opened or decoded; p may then already hold a size and zeroed pixels.
bool readPNG(const std::string& name, Picture& p) {
    png_image image{};
    // libpng checks the version field first and refuses the image if it isn't set.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, name.c_str())) return false;
    // The format is set before PNG_IMAGE_SIZE, which depends on it: three bytes a pixel, so 320 x
    // 240 needs 230400 bytes.
    image.format = PNG_FORMAT_RGB;
    p.width = int(image.width);
    p.height = int(image.height);
    p.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    const bool ok = png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

struct GoldenCase {
    std::string name, scene, options;
};

// A line is a name, a scene and then options up to its end, so the options may contain spaces or
// be empty. A file that can't be opened gives an empty list, which the size check in the test
// turns into a failure.
std::vector<GoldenCase> goldenCases() {
    std::vector<GoldenCase> cases;
    std::ifstream in(goldenDir + "/cases.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        GoldenCase c;
        words >> c.name >> c.scene;
        std::getline(words, c.options);
        cases.push_back(c);
    }
    return cases;
}

} // namespace

TEST(GoldenImages, ScenesLookAsBefore) {
    const std::vector<GoldenCase> cases = goldenCases();
    ASSERT_GE(cases.size(), 3u) << "cases.txt is missing or empty";
    TempDir dir;
    for (const GoldenCase& c : cases) {
        const std::string out = dir.path() + "/" + c.name + ".png";
        const auto r = runCommand("'" SDLRENDER_BIN "' " + c.scene + " " + c.options +
                                  " --seed 1 --width 320 --height 240 --quiet -o " + out);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.output;
        Picture golden, rendered;
        ASSERT_TRUE(readPNG(goldenDir + "/" + c.name + ".png", golden)) << c.name;
        ASSERT_TRUE(readPNG(out, rendered)) << c.name;
        // The loop below indexes both buffers by the golden picture's size, so the sizes must
        // agree first.
        ASSERT_EQ(rendered.width, golden.width) << c.name;
        ASSERT_EQ(rendered.height, golden.height) << c.name;
        // Another C library may round a last bit differently, which can change a colour by a
        // step or move an edge by a pixel here and there; a changed picture changes more.
        int off = 0, far = 0;
        for (std::size_t i = 0; i < golden.rgb.size(); i += 3) {
            int worst = 0;
            for (int k = 0; k < 3; ++k)
                worst =
                    std::max(worst, std::abs(int(golden.rgb[i + k]) - int(rendered.rgb[i + k])));
            // A pixel counts by its worst channel, and one that is far off is in both counts: a
            // difference of 16 raises only off, 17 raises off and far.
            if (worst > 0) ++off;
            if (worst > 16) ++far;
        }
        const int pixels = golden.width * golden.height;
        // For 320 x 240 that is 76800 pixels: at most 192 may differ at all and, by the next line,
        // 38 by more than 16.
        EXPECT_LE(off, pixels / 400) << c.name << ": " << off << " pixels differ";
        EXPECT_LE(far, pixels / 2000) << c.name << ": " << far << " pixels differ a lot";
    }
}
