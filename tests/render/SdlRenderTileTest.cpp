// sdlrender in pieces: tiles merged into the bytes of a single run, fly-throughs along a camera
// path and their frames alone, and the refusals that leave nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;

namespace {

const std::string bin = SDLRENDER_BIN;

// Standard output and standard error are kept apart, since the tests compare the program's own
// messages exactly while the viewer's reports go to the other stream.
struct Outcome {
    int status = -1;
    std::string out, err;
    // Counts line ends, so a last line without its newline is not counted.
    int errLines() const { return int(std::count(err.begin(), err.end(), '\n')); }
    std::string lastLine() const {
        std::string e = err;
        if (!e.empty() && e.back() == '\n') e.pop_back();
        const std::size_t nl = e.rfind('\n');
        return nl == std::string::npos ? e : e.substr(nl + 1);
    }
};

// sdlrender with these arguments, run in dir.
Outcome sdlrender(const TempDir& dir, const std::string& args) {
    // Running inside dir lets the arguments and the expected messages use bare file names. Each
    // run overwrites the two text files, which is why they are read back before the function
    // returns. They also stay in dir, so a test that lists the files there has to expect them.
    const auto r = runCommand("cd '" + dir.path() + "' && '" + bin + "' " + args +
                              " >stdout.txt 2>stderr.txt");
    Outcome run;
    run.status = r.status;
    run.out = readFile(dir.path() + "/stdout.txt");
    run.err = readFile(dir.path() + "/stderr.txt");
    return run;
}

// Random numbers in every part of a block: jittered rays, area-light bundles, motion blur.
const std::string randomEffects = "--width 60 --height 40 --aa 1 --jitter --shadows 2 --bundle 3";

// A scene brighter than 1, so that --normalize rescales.
const char* const brightScene = "LIGHT 2 4 3 2 2 2\nLIGHT -3 3 2 1.5 1.5 1.5\n"
                                "DIFFUSE 0.8 0.6 0.3 SPECULAR 0.5 0.5 0.5 SPHERE\n";

// Returns a name relative to dir, which fits because sdlrender() starts the program there.
// copy_file refuses to replace an existing file and throws, so call this once for each directory.
std::string sceneIn(const TempDir& dir) {
    std::filesystem::copy_file(TEST_WORKDIR "/scenes/motionblur.sdl", dir.path() + "/mb.sdl");
    return "mb.sdl";
}

} // namespace

TEST(SdlRenderTiles, TheMergeIsTheSingleRunByteForByte) {
    TempDir dir;
    const std::string scene = sceneIn(dir);
    dir.write("bright.sdl", brightScene);
    // The output field is an extension without its dot; it names both pictures and thereby picks
    // their type. The sizes are chosen for the edges of the split: 45 rows in blocks of 7 are six
    // whole block rows and one of 3 pixels, and 6 one-pixel rows in 6 tiles leave one row for
    // each.
    struct Case {
        const char* name;
        std::string scene, options;
        int tiles;
        const char* output;
    } cases[] = {
        {"random effects in 4 tiles", scene, randomEffects + " --seed 7", 4, "png"},
        {"as many tiles as block rows", scene, "--width 24 --height 6 --aa 1 --jitter", 6, "png"},
        {"the viewer's frame, partial tiles", scene,
         "--viewer-frame --block 3 --width 64 --height 50 --aa 2 --jitter", 5, "bmp"},
        {"partial blocks at the top", scene, "--block 7 --width 50 --height 45 --shadows 2", 3,
         "png"},
        {"a picture of several compressed bands", "bright.sdl", "--width 600 --height 300", 3,
         "png"},
        {"rescaled over the whole picture", "bright.sdl", "--width 40 --height 30 --normalize", 4,
         "png"},
        {"linear colours", "bright.sdl", "--width 40 --height 30 --normalize --target 0.8", 3,
         "pfm"},
    };
    for (const Case& c : cases) {
        const std::string single = std::string("single.") + c.output;
        const std::string merged = std::string("merged.") + c.output;
        // The reference picture runs on three threads, while the tiles below use the default or
        // two, so an equal result also shows that threads leave no trace in the pixels.
        const Outcome one =
            sdlrender(dir, c.scene + " " + c.options + " --threads 3 --quiet -o " + single);
        ASSERT_EQ(one.status, 0) << c.name << "\n" << one.err;
        std::string tiles;
        for (int k = 1; k <= c.tiles; ++k) {
            // Tiles on any number of threads, and listed in any order.
            std::string name = "t";
            name += std::to_string(k);
            name += ".tile";
            // Odd tiles run with the default number of threads, even ones with two, so one merge
            // mixes both.
            const std::string threads = k % 2 ? "" : " --threads 2";
            const Outcome t = sdlrender(dir, c.scene + " " + c.options + threads +
                                                 " --quiet --tile " + std::to_string(k) + "/" +
                                                 std::to_string(c.tiles) + " -o " + name);
            ASSERT_EQ(t.status, 0) << c.name << " tile " << k << "\n" << t.err;
            EXPECT_NE(t.out.find("#rays shot : "), std::string::npos) << "the viewer's report";
            // Each name is put in front, so three tiles are listed as t3, t2, t1. The list ends in
            // a blank, and the merge command can continue with -o directly.
            tiles = name + " " + tiles;
        }
        // The merge gets no render options. Picture size, rescaling and target have to come from
        // the tiles, and the rescaling has to use the brightest colour of all of them, or
        // --normalize would give each strip its own scale.
        const Outcome m = sdlrender(dir, "merge " + tiles + "-o " + merged);
        ASSERT_EQ(m.status, 0) << c.name << "\n" << m.err;
        EXPECT_EQ(m.err, "sdlrender: wrote " + merged + "\n");
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary files on a
        // mismatch.
        EXPECT_TRUE(readFile(dir.path() + "/" + merged) == readFile(dir.path() + "/" + single))
            << c.name;
    }
    // The random numbers matter: a tile of another seed does not fit.
    ASSERT_EQ(sdlrender(dir, scene + " " + randomEffects + " --seed 8 --quiet --tile 1/4 -o x.tile")
                  .status,
              0);
    const std::string t1 = readFile(dir.path() + "/x.tile");
    // The header is readable text. The newlines on both sides make this a whole line, so a seed of
    // 80 or a longer key would not match.
    EXPECT_NE(t1.find("\nseed 8\n"), std::string::npos);
}

TEST(SdlRenderTiles, BadTilesWriteNothingAndSayWhyInOneLine) {
    TempDir dir;
    const std::string scene = sceneIn(dir);
    const std::string options = "--width 30 --height 12 --block 3 --quiet"; // 4 block rows
    // Three tiles out of four block rows can't be equal in height, so the good set also covers an
    // uneven split.
    for (int k = 1; k <= 3; ++k)
        ASSERT_EQ(sdlrender(dir, scene + " " + options + " --tile " + std::to_string(k) +
                                     "/3 -o t" + std::to_string(k) + ".tile")
                      .status,
                  0);
    // Tiles of other renders: another seed, size, option, camera, scene; and of another split.
    ASSERT_EQ(sdlrender(dir, scene + " " + options + " --seed 5 --tile 2/3 -o seed.tile").status,
              0);
    // The odd tiles are all number 2 of their split, to stand in for t2 between t1 and t3. Each
    // one departs from the good render in one respect, so the message has just one difference to
    // name. Here 15 rows in place of 12 make five block rows.
    ASSERT_EQ(sdlrender(dir, scene + " --width 30 --height 15 --block 3 --quiet --tile 2/3 -o "
                                     "size.tile")
                  .status,
              0);
    ASSERT_EQ(sdlrender(dir, scene + " " + options + " --aa 1 --tile 2/3 -o aa.tile").status, 0);
    ASSERT_EQ(
        sdlrender(dir, scene + " " + options + " --look 0,1,0 --tile 2/3 -o look.tile").status, 0);
    // The added sphere changes the scene's text but not the command line, so the difference has to
    // be found through the contents of the scene file.
    dir.write("other.sdl", readFile(dir.path() + "/" + scene) + "\nSPHERE\n");
    ASSERT_EQ(sdlrender(dir, "other.sdl " + options + " --tile 2/3 -o scene.tile").status, 0);
    // Number 2 again, but of 4: the pixels come from the same render, yet the rows don't fit
    // between t1 and t3.
    ASSERT_EQ(sdlrender(dir, scene + " " + options + " --tile 2/4 -o split.tile").status, 0);
    // A cut-off tile and a picture that is no tile.
    const std::string t2 = readFile(dir.path() + "/t2.tile");
    // Ten bytes off the end leave the header whole, so the refusal has to come from the missing
    // pixel data.
    dir.write("cut.tile", t2.substr(0, t2.size() - 10));
    ASSERT_EQ(sdlrender(dir, scene + " " + options + " -o picture.png").status, 0);

    // The lastLine field holds the reason alone; the common start of the message is added in the
    // loop. The case with --viewer-frame has 7 rows in blocks of 3, which is two whole block rows,
    // and the viewer's frame keeps neither, so even tile 1 of 1 is refused.
    struct Case {
        std::string args, lastLine;
    } cases[] = {
        {scene + " " + options + " --tile 0/4 -o out.tile",
         "there is no tile 0 of 4: the tiles are numbered 1 to 4"},
        {scene + " " + options + " --tile 5/4 -o out.tile",
         "there is no tile 5 of 4: the tiles are numbered 1 to 4"},
        {scene + " " + options + " --tile 1/5 -o out.tile",
         "the picture can't be cut into 5 tiles: it has 4 rows of blocks, so 1 to 4 tiles"},
        {scene + " " + options + " --tile 1/0 -o out.tile",
         "the picture can't be cut into 0 tiles: it has 4 rows of blocks, so 1 to 4 tiles"},
        {scene + " " + options + " --tile 1/4 -o nodir/out.tile", "no such directory [nodir]"},
        {scene + " --viewer-frame --width 30 --height 7 --block 3 --tile 1/1 -o out.tile",
         "the picture has no rows of blocks to cut into tiles"},
        {"merge t1.tile t3.tile -o out.png", "tile 2 of 3 is missing"},
        {"merge t3.tile -o out.png", "tiles 1 and 2 of 3 are missing"},
        {"merge t1.tile t2.tile t3.tile t2.tile -o out.png",
         "tile 2 of 3 is given twice [t2.tile] [t2.tile]"},
        {"merge t1.tile seed.tile t3.tile -o out.png",
         "the tile file [seed.tile] is of another render than [t1.tile]: its seed differs"},
        {"merge t1.tile size.tile t3.tile -o out.png",
         "the tile file [size.tile] is of another render than [t1.tile]: its picture size differs"},
        {"merge t1.tile aa.tile t3.tile -o out.png",
         "the tile file [aa.tile] is of another render than [t1.tile]: its trace options differ"},
        {"merge t1.tile look.tile t3.tile -o out.png",
         "the tile file [look.tile] is of another render than [t1.tile]: its camera differs"},
        {"merge t1.tile scene.tile t3.tile -o out.png",
         "the tile file [scene.tile] is of another render than [t1.tile]: its scene differs"},
        {"merge t1.tile split.tile t3.tile -o out.png",
         "the tile file [split.tile] is of another render than [t1.tile]: its number of tiles "
         "differs"},
        {"merge t1.tile cut.tile t3.tile -o out.png",
         "not a usable tile file: the pixel data ends early [cut.tile]"},
        {"merge picture.png -o out.png", "not a usable tile file: not a tile file [picture.png]"},
        {"merge t1.tile t2.tile missing.tile -o out.png",
         "not a usable tile file: can't open the file [missing.tile]"},
        {"merge t1.tile t2.tile t3.tile -o out.tile",
         "unknown image type (use .png, .bmp or .pfm) [out.tile]"},
    };
    for (const Case& c : cases) {
        const Outcome r = sdlrender(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.err;
        // Equality with a single line also rules out warnings before the reason and a second
        // message after it.
        EXPECT_EQ(r.err, "sdlrender: no image written: " + c.lastLine + "\n") << c.args;
        // Nothing in the loop may create these names, and the cases share one directory: a file
        // left by one case makes the later ones fail as well, so the first failure is the one to
        // look at.
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out.png")) << c.args;
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out.tile")) << c.args;
    }
    // The three good ones still merge, also with a tile of the same scene named from
    // elsewhere.
    EXPECT_EQ(sdlrender(dir, "merge t2.tile t3.tile t1.tile -o out.png").status, 0);
    std::filesystem::create_directory(dir.path() + "/sub");
    // Started one folder down, the program is given ../mb.sdl in place of mb.sdl. The tile still
    // has to fit between t1 and t3, so the comparison of scenes can't depend on the path they were
    // named by.
    ASSERT_EQ(runCommand("cd '" + dir.path() + "/sub' && '" + bin + "' ../" + scene + " " +
                         options + " --tile 2/3 -o ../sub.tile >/dev/null 2>&1")
                  .status,
              0);
    EXPECT_EQ(sdlrender(dir, "merge t1.tile sub.tile t3.tile -o again.png").status, 0);
}

TEST(SdlRenderTiles, UsageErrorsOfTheMerge) {
    TempDir dir;
    // The file a.tile does not exist. The status is still 2, so the command line is judged before
    // any tile is opened.
    for (const char* args :
         {"merge", "merge -o out.png", "merge a.tile", "merge a.tile -o out.png --what"}) {
        const Outcome r = sdlrender(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        // rfind with position 0 looks at the very start only, so this tests for a prefix without
        // searching the rest.
        EXPECT_EQ(r.err.rfind("sdlrender merge -> ", 0), 0u) << r.err;
        EXPECT_EQ(r.errLines(), 1) << r.err;
    }
    const Outcome help = sdlrender(dir, "merge --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: sdlrender merge"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("-o,--output"), std::string::npos) << help.out;
}

TEST(SdlRenderFrames, AFlyThroughAndItsFramesAlone) {
    TempDir dir;
    const std::string scene = sceneIn(dir);
    // Eyes at x = 0, 1, 2, 3, 4 for five frames; the look point stays.
    dir.write("fly.path", "3\n0 2 3\n2 2 3\n4 2 3\n");
    // The program does not create the folder of its output, so it has to be there before the run.
    std::filesystem::create_directory(dir.path() + "/fly");
    // The whole check is made twice, with the default threads and with two.
    for (const std::string threads : {"", " --threads 2"}) {
        const std::string options = randomEffects + threads + " --quiet";
        const Outcome all =
            sdlrender(dir, scene + " " + options + " --path fly.path --frames 5 -o fly/f.png");
        ASSERT_EQ(all.status, 0) << all.err;
        std::vector<std::string> written;
        for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/fly"))
            written.push_back(e.path().filename().string());
        // A directory is listed in no particular order. After sorting, the exact comparison also
        // catches a sixth frame or a leftover temporary file.
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, (std::vector<std::string>{"f_0001.png", "f_0002.png", "f_0003.png",
                                                     "f_0004.png", "f_0005.png"}));
        // One report per frame, as the viewer prints one per trace.
        std::size_t reports = 0;
        // Counts the matches: the search resumes one character after the last one found, since
        // from the same place it would find that one again without end.
        for (std::size_t at = 0; (at = all.out.find("#rays shot : ", at)) != std::string::npos;
             ++at)
            ++reports;
        EXPECT_EQ(reports, 5u);
        for (int k = 1; k <= 5; ++k) {
            const std::string frame = "fly/f_000" + std::to_string(k) + ".png";
            // The frame alone, under the name it has in the whole fly-through.
            const Outcome alone =
                sdlrender(dir, scene + " " + options + " --path fly.path --frames 5 --frame " +
                                   std::to_string(k) + " -o alone/f.png");
            // The same command is run twice, first without its folder to see it refused and then
            // with it. The folder is removed at the end of the loop body so that the next frame
            // meets the refusal again.
            EXPECT_EQ(alone.status, 1) << "no such directory yet";
            std::filesystem::create_directories(dir.path() + "/alone");
            ASSERT_EQ(sdlrender(dir, scene + " " + options +
                                         " --path fly.path --frames 5 --frame " +
                                         std::to_string(k) + " -o alone/f.png")
                          .status,
                      0);
            EXPECT_TRUE(readFile(dir.path() + "/alone/f_000" + std::to_string(k) + ".png") ==
                        readFile(dir.path() + "/" + frame))
                << "frame " << k << threads;
            // The eye where the path puts it, looking where the scene looks.
            const Outcome eye = sdlrender(dir, scene + " " + options + " --eye " +
                                                   std::to_string(k - 1) + ",2,3 -o eye.png");
            ASSERT_EQ(eye.status, 0) << eye.err;
            // Three points at x = 0, 2, 4 spread over five frames put frame k at x = k - 1; frame
            // 3, for example, has its eye at 2,2,3. The picture made without a path must have the
            // same bytes, so the random numbers can't depend on the frame's number or on the
            // frames rendered before it.
            EXPECT_TRUE(readFile(dir.path() + "/eye.png") == readFile(dir.path() + "/" + frame))
                << "frame " << k << threads;
            std::filesystem::remove_all(dir.path() + "/alone");
        }
        // Emptied for the second pass; otherwise the pictures of the first would still be there
        // and hide frames that were not written.
        std::filesystem::remove_all(dir.path() + "/fly");
        std::filesystem::create_directory(dir.path() + "/fly");
    }
}

TEST(SdlRenderFrames, TilesOfAFrame) {
    TempDir dir;
    const std::string scene = sceneIn(dir);
    dir.write("fly.path", "2\n0 2 3\n4 3 3\n");
    // The first and the last frame stand on the path's two points, so frame 2 of 3 has an eye
    // position that is written nowhere in the file.
    const std::string options = randomEffects + " --quiet --path fly.path --frames 3 --frame 2";
    // The name gets the frame's number even when a single frame is asked for, so the picture to
    // compare with is one_0002.png.
    ASSERT_EQ(sdlrender(dir, scene + " " + options + " --threads 2 -o one.png").status, 0);
    // No -o here: the default name is built from the scene's name, the frame in four digits and
    // the tile, as in mb_0002_01of02.tile.
    for (int k = 1; k <= 2; ++k)
        ASSERT_EQ(
            sdlrender(dir, scene + " " + options + " --tile " + std::to_string(k) + "/2").status,
            0);
    // The default names carry the frame's number.
    const Outcome m = sdlrender(dir, "merge mb_0002_01of02.tile mb_0002_02of02.tile -o merged.png");
    ASSERT_EQ(m.status, 0) << m.err;
    // The merged picture keeps exactly the name it was given, without a frame number, unlike the
    // one rendered directly.
    EXPECT_TRUE(readFile(dir.path() + "/merged.png") == readFile(dir.path() + "/one_0002.png"));
}

TEST(SdlRenderFrames, RefusalsWriteNothing) {
    TempDir dir;
    const std::string scene = sceneIn(dir);
    dir.write("fly.path", "2\n0 2 3\n4 2 3\n");
    // The count matches the single point that follows, so the file is well formed and is refused
    // just for having fewer than the two points a path needs.
    dir.write("short.path", "1\n0 2 3\n");
    const std::string options = "--width 20 --height 10 --quiet";
    struct Case {
        std::string args;
        int status;
        std::string lastLine;
    } cases[] = {
        {"--path fly.path --frames 5 --frame 6", 1,
         "sdlrender: no image written: there is no frame 6 of 5: the frames are numbered 1 to 5"},
        {"--path fly.path --frames 5 --frame 0", 1,
         "sdlrender: no image written: there is no frame 0 of 5: the frames are numbered 1 to 5"},
        {"--path missing.path --frames 5", 1,
         "sdlrender: no image written: no camera path in the file (a count of at least 2, then "
         "as many points x y z) [missing.path]"},
        {"--path short.path --frames 5", 1,
         "sdlrender: no image written: no camera path in the file (a count of at least 2, then "
         "as many points x y z) [short.path]"},
        {"--path fly.path --frames 5 -o out.gif", 1,
         "sdlrender: no image written: unknown image type (use .png, .bmp or .pfm) [out_0001.gif]"},
    };
    for (const Case& c : cases) {
        const Outcome r = sdlrender(dir, scene + " " + options + " " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.err, c.lastLine + "\n") << c.args;
        // Loading a scene prints a line on standard output, so an empty one shows that the frame,
        // the path and the image type are checked before the scene is read.
        EXPECT_TRUE(r.out.empty()) << "nothing read: " << c.args;
    }
    // Searches by extension, because the default names would carry a frame number that differs
    // from case to case.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().extension().string().find(".png"), std::string::npos) << e.path();
}
