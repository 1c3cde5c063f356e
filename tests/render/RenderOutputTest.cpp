// Image type by extension, the writability check made before a render, progress lines.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "render/ImageOutput.h"
#include "render/RenderProgress.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

TEST(ImageOutput, TypeByExtension) {
    struct Case {
        const char* name;
        ImageType type;
    } cases[] = {{"a.png", ImageType::PNG},      {"a.PNG", ImageType::PNG},
                 {"d/a.bmp", ImageType::BMP},    {"a.Bmp", ImageType::BMP},
                 {"a.jpg", ImageType::None},     {"png", ImageType::None},
                 {"a.png.txt", ImageType::None}, {"", ImageType::None}};
    // Only the last extension counts, in either case, and it needs its dot: "a.png.txt" and a bare
    // "png" both have no type.
    for (const Case& c : cases) EXPECT_EQ(imageTypeOf(c.name), c.type) << c.name;
}

TEST(ImageOutput, ProblemsFoundBeforeRendering) {
    TempDir dir;
    const std::string existing = dir.write("old.png", "x");
    // The file is written while the directory still allows it; after the chmod below a new entry
    // would be refused.
    const std::string locked = dir.write("locked/a.png", "");
    const std::string lockedDir = dir.path() + "/locked";
    // Mode 0500 lets the owner list and enter the directory but not create files in it.
    chmod(lockedDir.c_str(), 0500);
    const bool root = geteuid() == 0; // root writes anywhere

    EXPECT_EQ(outputProblem(dir.path() + "/new.png"), "");
    EXPECT_EQ(outputProblem(existing), "");
    // A name without a directory part is checked against the current directory, which therefore
    // has to be writable when the tests run.
    EXPECT_EQ(outputProblem("plain.bmp"), "");
    EXPECT_NE(outputProblem(dir.path() + "/new.gif").find("unknown image type"), std::string::npos);
    EXPECT_NE(outputProblem(dir.path() + "/missing/a.png").find("no such directory"),
              std::string::npos);
    const std::string asDir = dir.path() + "/sub.png";
    // The directory has a valid image extension, so the refusal can only come from what it is and
    // not from its name.
    mkdir(asDir.c_str(), 0700);
    EXPECT_NE(outputProblem(asDir).find("is a directory"), std::string::npos);
    if (!root) {
        EXPECT_NE(outputProblem(lockedDir + "/b.png").find("can't write into directory"),
                  std::string::npos);
    }
    // Here the parent exists but is a plain file, which is reported in the same way as a missing
    // directory.
    EXPECT_NE(outputProblem(existing + "/c.png").find("no such directory"), std::string::npos);
    // Removing entries from a directory needs write permission on it, so the mode is put back
    // before the temporary directory goes away.
    chmod(lockedDir.c_str(), 0700);
}

TEST(RenderProgress, LinePerTenthWhenNotATerminal) {
    // However many steps, the tenths passed are each shown once.
    for (int total : {28, 3, 1, 200}) {
        std::ostringstream out;
        RenderProgress progress(out, RenderProgress::Style::Lines);
        // The totals cover both sides of a tenth. With 3 steps the first update jumps to 33 % and
        // owes the lines for 10, 20 and 30; with 1 step a single update owes all ten; with 200
        // steps twenty updates fall into each tenth and only one of them may print.
        for (int done = 0; done <= total; ++done) progress.update(done, total, 10 * done, 1);
        progress.finish();
        std::string expected;
        for (int t = 10; t <= 100; t += 10) expected += "sdlrender: " + std::to_string(t) + " %\n";
        EXPECT_EQ(out.str(), expected) << total;
    }
    std::ostringstream half;
    RenderProgress p(half, RenderProgress::Style::Lines);
    // A first update that is already half way still prints the tenths before it, and zero rays in
    // zero seconds do no harm in this style.
    p.update(5, 10, 0, 0);
    EXPECT_EQ(half.str(), "sdlrender: 10 %\nsdlrender: 20 %\nsdlrender: 30 %\nsdlrender: 40 %\n"
                          "sdlrender: 50 %\n");
}

// The bar has 30 places and rounds down: 1 of 4 is 7.5 places, drawn as 7. Time left is the
// elapsed time scaled by the work remaining, so 3600 s for 1 of 4 leaves 3 x 3600 s, or 03:00:00.
// At 2.5 s for half the work, elapsed shows 2 but the time left shows 3. With nothing done there
// is no pace to scale, hence the dashes.
TEST(RenderProgress, BarShowsTimePassedRaysPerSecondAndTimeLeft) {
    struct Case {
        std::uint64_t done, total, rays;
        double seconds;
        const char* text;
    } cases[] = {
        {0, 10, 0, 0,
         "sdlrender: [------------------------------]   0 %  00:00:00 elapsed  0 rays/s  "
         "--:--:-- left"},
        {5, 10, 2000000, 2.5,
         "sdlrender: [###############---------------]  50 %  00:00:02 elapsed  800.0 k rays/s  "
         "00:00:03 left"},
        {1, 4, 7200000000ULL, 3600,
         "sdlrender: [#######-----------------------]  25 %  01:00:00 elapsed  2.00 M rays/s  "
         "03:00:00 left"},
        {3, 3, 500, 1,
         "sdlrender: [##############################] 100 %  00:00:01 elapsed  500 rays/s  "
         "00:00:00 left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenderProgress::barText(c.done, c.total, c.rays, c.seconds), c.text);

    // Redrawn in place: each state once, blanks over what a longer line left, one line end.
    std::ostringstream bar;
    // The expected output is put together from barText itself, so this part checks only the
    // redrawing and not the wording.
    RenderProgress progress(bar, RenderProgress::Style::Bar);
    progress.update(1, 2, 5000, 1);
    progress.update(1, 2, 5000, 1.0); // the same text: not drawn again
    progress.update(2, 2, 10, 2);
    progress.finish();
    const std::string first = RenderProgress::barText(1, 2, 5000, 1);
    const std::string last = RenderProgress::barText(2, 2, 10, 2);
    // The padding is only exercised if the second text is shorter. It is, because 5000 rays in 1 s
    // need the "k" form while 10 rays in 2 s are just 5 a second.
    ASSERT_GT(first.size(), last.size());
    EXPECT_EQ(bar.str(),
              "\r" + first + "\r" + last + std::string(first.size() - last.size(), ' ') + "\n");

    std::ostringstream none;
    // In this style even finish writes nothing, not so much as a line end.
    RenderProgress quiet(none, RenderProgress::Style::Quiet);
    quiet.update(1, 1, 1, 1);
    quiet.finish();
    EXPECT_TRUE(none.str().empty());
    EXPECT_EQ(RenderProgress::styleFor(0, true), RenderProgress::Style::Quiet);
}
