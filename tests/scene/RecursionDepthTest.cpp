// What a scene file may ask for: larger recursion depths and motion-blur sample counts are
// lowered, with a message.
#include <gtest/gtest.h>

#include "scene/SceneTestSupport.h"
#include "scene/ShadingLimits.h"

using scenetest::load;
using scenetest::loadingLines;
using scenetest::parserMessage;
using testsupport::TempDir;

// Loads short scene texts through the reader and checks both the value left in the scene and the
// complete captured output. Values up to the limit pass silently; a larger one is stored as the
// limit and reported with the figure asked for in brackets, after which reading goes on. Each row
// loads from a directory of its own.
TEST(RecursionDepth, LargerDepthsAreLoweredWithAMessage) {
    // The rows spell out 1000 and 1001, so a changed limit stops the compile here until they are
    // adjusted.
    static_assert(MAX_SAFE_RECURSION_DEPTH == 1000, "the figures of the table");
    struct Case {
        const char* sdl;
        int depth;
        const char* message; // empty: none
        int objects;
    } cases[] = {
        {"MAXRECURSIONDEPTH 7", 7, "", 0},
        {"MAXRECURSIONDEPTH 0", 0, "", 0},
        {"MAXRECURSIONDEPTH 1000", 1000, "", 0},
        {"MAXRECURSIONDEPTH 1001", 1000, "recursion depth lowered to 1000 [1001]", 0},
        {"MAXRECURSIONDEPTH 1e12", 1000, "recursion depth lowered to 1000 [2147483647]", 0},
        // Reading goes on after the message.
        {"\nMAXRECURSIONDEPTH 100000 SPHERE", 1000, "recursion depth lowered to 1000 [100000]", 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto l = load(dir, c.sdl);
        EXPECT_EQ(l.scene->maxRecursionDepth, c.depth) << c.sdl;
        const int line = c.sdl[0] == '\n' ? 2 : 1;
        // 1e12 does not fit an int: it is held at 2147483647 first, and that is the figure
        // reported.
        const std::string message = *c.message ? parserMessage(c.message, line) : "";
        EXPECT_EQ(l.output, loadingLines(l.file, c.objects, message)) << c.sdl;
    }
}

TEST(MotionBlurSamples, LargerCountsAreLoweredWithAMessage) {
    static_assert(MAX_MOTION_BLUR_SAMPLES == 1000, "the figures of the table");
    struct Case {
        const char* sdl;
        int samples;
        const char* message; // empty: none
    } cases[] = {
        {"MOTIONBLUR 1 1000", 1000, ""},
        {"MOTIONBLUR 1 1001", 1000, "motion-blur samples lowered to 1000 [1001]"},
        {"MOTIONBLUR 1 1000000000", 1000, "motion-blur samples lowered to 1000 [1000000000]"},
        {"MOTIONBLUR 1 1e300", 1000, "motion-blur samples lowered to 1000 [2147483647]"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // Reading goes on after the message.
        const auto l = load(dir, std::string("\n") + c.sdl + " SPHERE");
        EXPECT_TRUE(l.scene->isMotionBlurOn()) << c.sdl;
        EXPECT_EQ(l.scene->getMotionBlurSamples(), c.samples) << c.sdl;
        const std::string message = *c.message ? parserMessage(c.message, 2) : "";
        EXPECT_EQ(l.output, loadingLines(l.file, 1, message)) << c.sdl;
    }
}
