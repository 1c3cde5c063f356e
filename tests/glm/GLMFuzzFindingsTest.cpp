// Inputs the OBJ reader's fuzz target found faults with, read as that target reads them: the
// file also serves as its own material library m.mtl.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "glm/GlmTestSupport.h"

using namespace glmtest;
using testsupport::TempDir;

namespace {

TEST(GlmFuzzFindingsDeathTest, EveryFindingReadsIntoAWholeModelOrARefusal) {
    const struct {
        const char* file;
        int status;
    } findings[] = {
        // A face index beyond 64 bits, saturated, overflowed when counted back from the end.
        {"saturated-index-back.obj", LOADED},
        // Coordinates of 1e33: their facet normals overflowed in float to NaN, which was
        // written as "-nan".
        {"huge-coordinates.obj", LOADED},
    };
    for (const auto& f : findings) {
        SCOPED_TRACE(f.file);
        TempDir dir;
        const std::string fixture = std::string("tests/data/glm/fuzz/") + f.file;
        ASSERT_TRUE(std::filesystem::exists(fixture));
        std::filesystem::copy_file(fixture, dir.path() + "/in.obj");
        std::filesystem::copy_file(fixture, dir.path() + "/m.mtl");
        EXPECT_EXIT(readAsTheMeshReaderDoes(dir.path() + "/in.obj"),
                    testing::ExitedWithCode(f.status), f.status == LOADED ? "" : "GLMLib::");
    }
}

} // namespace
