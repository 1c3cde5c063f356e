// The viewer's R key and sdlrender give the same picture: real key presses into a real window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "image/RGBApixmap.h"
#include "support/TestSupport.h"

namespace {

using testsupport::runCommand;
using testsupport::runViewer;
using testsupport::TempDir;

} // namespace

TEST(RayTraceTwin, ViewerPictureEqualsTheBatchRenderers) {
    TempDir dir;
    const std::string scene = std::filesystem::absolute("tests/data/render/twin.sdl").string();
    // Block size 1 (three presses of -), trace with R, snapshot with T once the report is
    // out, then leave. One thread: the one random sequence, as the batch renderer's.
    const auto viewer = runViewer(dir, "--threads 1 '" + scene + "'",
                                  "minus minus minus R wait:Render-time T Escape", 240);
    ASSERT_NE(viewer.output.find("status=0"), std::string::npos) << viewer.output;
    ASSERT_NE(viewer.output.find("#rays shot : "), std::string::npos) << viewer.output;

    // The viewer's window, block size and layout, black frame included.
    const auto batch = runCommand("cd '" + dir.path() + "' && '" SDLRENDER_BIN "' '" + scene +
                                  "' --width 320 --height 240 --block 1 --viewer-frame --quiet "
                                  "-o batch.bmp");
    ASSERT_EQ(batch.status, 0) << batch.output;
    // Both runs shoot the same rays.
    const std::string report = batch.output.substr(batch.output.find("Render-time"));
    const std::string rays = report.substr(report.find("#rays"));
    EXPECT_NE(viewer.output.find(rays), std::string::npos) << viewer.output << batch.output;

    RGBApixmap shown, written;
    ASSERT_TRUE(shown.loadFromBMPFile(dir.path() + "/snapshot0.bmp"));
    ASSERT_TRUE(written.loadFromBMPFile(dir.path() + "/batch.bmp"));
    ASSERT_EQ(shown.getNumCols(), 320);
    ASSERT_EQ(shown.getNumRows(), 240);
    ASSERT_EQ(written.getNumCols(), 320);
    ASSERT_EQ(written.getNumRows(), 240);
    int differing = 0, distinct = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const RGBA a = shown.getPixel(x, y), b = written.getPixel(x, y);
            if (std::abs(a.r - b.r) > 1 || std::abs(a.g - b.g) > 1 || std::abs(a.b - b.b) > 1)
                ++differing;
            if (!(b == written.getPixel(160, 120))) ++distinct;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(distinct, 1000) << "the scene shows more than one colour";
}
