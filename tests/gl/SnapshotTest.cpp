// Snapshots: what the window shows after a frame, written as snapshot0.bmp, snapshot1.bmp, ...
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gl/GlTestApp.h"
#include "image/RGBApixmap.h"
#include "support/TestSupport.h"

namespace {

// Runs the tests' code with the working directory in a fresh temporary directory.
class Snapshot : public testing::Test {
protected:
    // The old directory is stored before the change so that TearDown() can return to it. A failed
    // ASSERT here skips the test body, but TearDown() still runs.
    void SetUp() override {
        app.restart();
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    // Runs before the fixture's members are destroyed, so the process has left the temporary
    // directory by the time dir goes. Later tests find their relative paths working again.
    void TearDown() override { ASSERT_EQ(chdir(previous), 0); }

    // The picture display() draws, read from the back buffer before any swap.
    std::vector<unsigned char> drawnPicture() {
        app.display();
        std::vector<unsigned char> rgb(3u * 320 * 240);
        glReadBuffer(GL_BACK);
        // Rows are packed without padding, which matches the buffer's 3 bytes for each of 320 x
        // 240 pixels.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 320, 240, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

    static std::vector<unsigned char> pictureOf(const std::string& bmp) {
        RGBApixmap pixmap;
        testsupport::captureStdout([&] { EXPECT_TRUE(pixmap.loadFromBMPFile(bmp)); });
        EXPECT_EQ(pixmap.getNumCols(), 320);
        EXPECT_EQ(pixmap.getNumRows(), 240);
        std::vector<unsigned char> rgb;
        for (int i = 0; i < pixmap.getNumCols() * pixmap.getNumRows(); ++i) {
            // Alpha is dropped and the pixmap's order kept, to give the same layout as
            // drawnPicture().
            const RGBA& p = pixmap.getPixels()[i];
            rgb.insert(rgb.end(), {p.r, p.g, p.b});
        }
        return rgb;
    }

    GlTestApp& app = glTestApp();
    testsupport::TempDir dir;
    char previous[4096] = {};
};

TEST_F(Snapshot, SavesTheFrameJustPresented) {
    // Two different frames, so that the snapshot cannot be an older one.
    app.scene.background = ColorRGB(0.2, 0.4, 0.6);
    app.renderFrame();
    // K turns on the eye text, whose yellow pixels are counted below.
    app.keyboard('K', 0, 0);
    app.scene.background = ColorRGB(0.8, 0.1, 0.3);
    app.renderFrame();
    app.saveSnapshot("frame.bmp");

    // Drawn after the save, but nothing in the scene has changed since the second frame, so it is
    // the same picture.
    const std::vector<unsigned char> expected = drawnPicture();
    const std::vector<unsigned char> saved = pictureOf("frame.bmp");
    ASSERT_EQ(saved.size(), expected.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print 230400 bytes twice.
    EXPECT_TRUE(saved == expected);
    // It holds the eye text, in yellow, not only the background.
    int yellow = 0;
    // The background cannot count as yellow: 0.8, 0.1, 0.3 is about 204, 26, 77, which fails on
    // green and on blue.
    for (std::size_t i = 0; i < saved.size(); i += 3)
        yellow += saved[i] > 200 && saved[i + 1] > 200 && saved[i + 2] < 60;
    EXPECT_GT(yellow, 50);
}

TEST_F(Snapshot, KeysNumberTheFilesFromZero) {
    app.renderFrame();
    // Alternates T, t, T, so both cases of the key have to take a snapshot.
    for (int i = 0; i < 3; ++i) app.keyboard(i % 2 ? 't' : 'T', 0, 0);
    EXPECT_EQ(app.snapshotCount, 3);
    for (const char* name : {"snapshot0.bmp", "snapshot1.bmp", "snapshot2.bmp"}) {
        EXPECT_TRUE(std::filesystem::exists(name)) << name;
        // 54 bytes of BMP headers and 240 rows of 320 x 3 = 960 bytes. 960 is a multiple of 4, so
        // the rows need no padding.
        EXPECT_EQ(std::filesystem::file_size(name), 54u + 960u * 240u) << name;
    }
    EXPECT_FALSE(std::filesystem::exists("snapshot3.bmp"));
}

TEST_F(Snapshot, TheCounterIsWrittenAsADefaultFormattedNumber) {
    app.renderFrame();
    struct Case {
        int count;
        const char* name;
    };
    // Default stream formatting of a floating-point number keeps six significant digits: 999999
    // still prints in full, 1000000 becomes 1e+06 and 1234567 is rounded to 1.23457e+06. Above
    // 999999, neighbouring counts can therefore share a file name.
    const Case cases[] = {{41, "snapshot41.bmp"},
                          {999999, "snapshot999999.bmp"},
                          {1000000, "snapshot1e+06.bmp"},
                          {1234567, "snapshot1.23457e+06.bmp"}};
    for (const Case& k : cases) {
        app.snapshotCount = k.count;
        app.keyboard('t', 0, 0);
        EXPECT_TRUE(std::filesystem::is_regular_file(k.name)) << k.name;
        EXPECT_EQ(app.snapshotCount, k.count + 1);
    }
}

TEST_F(Snapshot, AnUnwritableFileIsReportedAndStillCounted) {
    app.renderFrame();
    std::filesystem::create_directory("snapshot0.bmp"); // a directory cannot be written as a file
    const std::string out = testsupport::captureStdout([&] { app.keyboard('T', 0, 0); });
    EXPECT_EQ(out, "RGBApixmap::writeToBMPFile() -> can't open file [snapshot0.bmp].\n");
    // The failed save has used up number 0, so the next key press writes snapshot1.bmp rather than
    // trying the same name again.
    EXPECT_EQ(app.snapshotCount, 1);
    app.keyboard('T', 0, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file("snapshot1.bmp"));
}

} // namespace
