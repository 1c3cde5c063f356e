// The documentation's pictures: every scene of docs/scenes/pictures.txt renders without a
// reading problem, every committed picture is the listed, small PNG, and scenes, pictures and
// the pages that show them name each other.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DocsPages.h"
#include "support/TestSupport.h"

using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

// Holds the documentation's picture list, the scene files, the committed PNGs and the pages
// against each other. The list is parsed again by each test and is the reference for the others:
// its scenes are rendered by the real program, its sizes are compared with the PNG headers, and
// its names with the links in the pages. Files are also looked up in the opposite direction, from
// directory to list, so leftovers are found as well as gaps. Paths are relative, so the tests must
// run from the project's root.
struct Picture {
    std::string name, scene, options;
    int width = 0, height = 0;
    int line = 0;
    // The marker stands where a row otherwise has renderer options and must be the whole rest of
    // the row; it is never passed to the renderer.
    bool openGL() const { return options == "@opengl"; }
};

// A row is name, scene, width, height and then free text: "x y.sdl 320 240 @opengl" gives options
// "@opengl".
std::vector<Picture> listedPictures() {
    std::vector<Picture> list;
    std::istringstream in(readFile("docs/scenes/pictures.txt"));
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::istringstream words(text);
        Picture p;
        // A blank line fails the extraction and is skipped like a comment; both still advance the
        // line number, so traces point at the real line.
        if (!(words >> p.name) || p.name[0] == '#') continue;
        words >> p.scene >> p.width >> p.height;
        std::getline(words, p.options);
        // getline keeps the space after the height. With nothing but spaces left,
        // find_first_not_of gives npos and erase clears the whole string.
        p.options.erase(0, p.options.find_first_not_of(' '));
        p.line = line;
        list.push_back(p);
    }
    return list;
}

// Width and height from a PNG's header; false when it is no PNG.
bool pngSize(const std::string& file, int& width, int& height) {
    const std::string d = readFile(file);
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height.
    if (d.size() < 24 || d.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || d.compare(12, 4, "IHDR") != 0)
        return false;
    // Each byte goes through uint8_t because char may be signed and would spread its sign over the
    // higher bits. Bytes 00 00 02 80 give 2 * 256 + 128 = 640.
    auto be32 = [&](std::size_t at) {
        return int(std::uint32_t(std::uint8_t(d[at])) << 24 |
                   std::uint32_t(std::uint8_t(d[at + 1])) << 16 |
                   std::uint32_t(std::uint8_t(d[at + 2])) << 8 |
                   std::uint32_t(std::uint8_t(d[at + 3])));
    };
    width = be32(16);
    height = be32(20);
    return true;
}

} // namespace

TEST(DocsPictures, EveryListedSceneRendersWithoutAReadingProblem) {
    const std::vector<Picture> list = listedPictures();
    // With an empty list the loop below would check nothing and pass.
    ASSERT_FALSE(list.empty());
    TempDir out;
    for (const Picture& p : list) {
        SCOPED_TRACE("docs/scenes/pictures.txt:" + std::to_string(p.line) + " " + p.name);
        ASSERT_TRUE(fs::is_regular_file(p.scene));
        // The picture's own options at a small size; the OpenGL view's scene is traced plainly.
        const std::string options = p.openGL() ? "" : p.options;
        // The options go in unquoted so that the shell splits them into separate arguments; the
        // program and the output path are quoted to stay whole.
        const auto r = runCommand("'" SDLRENDER_BIN "' " + p.scene + " " + options +
                                  " --width 40 --height 30 --seed 1 --strict --quiet -o '" +
                                  out.path() + "/" + p.name + ".png'");
        EXPECT_EQ(r.status, 0) << r.output;
        // Looks for the "() -> " of a message that names its operation, so one printed in spite of
        // status 0 still fails.
        EXPECT_EQ(r.output.find("() -> "), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_regular_file(out.path() + "/" + p.name + ".png"));
    }
}

TEST(DocsPictures, CommittedPicturesAreTheListedSmallPngs) {
    std::set<std::string> listed;
    std::uintmax_t total = 0;
    for (const Picture& p : listedPictures()) {
        SCOPED_TRACE(p.name);
        // insert() reports false for a name already present; two rows of one name would share one
        // PNG.
        EXPECT_TRUE(listed.insert(p.name).second) << "listed twice";
        EXPECT_LE(p.width, 640);
        EXPECT_LE(p.height, 480);
        const std::string file = "docs/images/" + p.name + ".png";
        int w = 0, h = 0;
        ASSERT_TRUE(pngSize(file, w, h)) << file << " is missing or no PNG: run docs/make-pictures";
        EXPECT_EQ(w, p.width);
        EXPECT_EQ(h, p.height);
        total += fs::file_size(file);
    }
    // The limit is 5 * 1048576 = 5242880 bytes for all pictures of the list.
    EXPECT_LT(total, std::uintmax_t(5) << 20) << "the pictures together";
    for (const auto& e : fs::directory_iterator("docs/images"))
        EXPECT_EQ(listed.count(e.path().stem().string()), 1u)
            << e.path() << " is no picture of docs/scenes/pictures.txt";
}

TEST(DocsPictures, ScenesPicturesAndPagesNameEachOther) {
    const std::vector<Picture> list = listedPictures();
    std::set<std::string> scenes, names;
    std::string listedSceneTexts;
    for (const Picture& p : list) {
        scenes.insert(p.scene);
        names.insert(p.name);
        listedSceneTexts += readFile(p.scene);
    }
    // The iterator does not descend, so the files in parts are left to the next loop, which asks
    // for an INCLUDE instead of a picture.
    for (const auto& e : fs::directory_iterator("docs/scenes"))
        if (e.path().extension() == ".sdl") {
            EXPECT_EQ(scenes.count(e.path().generic_string()), 1u)
                << e.path() << " has no picture in docs/scenes/pictures.txt";
        }
    for (const auto& e : fs::directory_iterator("docs/scenes/parts"))
        EXPECT_NE(listedSceneTexts.find("INCLUDE parts/" + e.path().filename().string()),
                  std::string::npos)
            << e.path() << " is included by no scene of the list";

    // Every picture is shown on a page, and a page shows only pictures of the list.
    std::set<std::string> shown;
    // Group 1 is the bare name, as the list has it. A name with an underscore would not match and
    // would be reported as shown nowhere.
    const std::regex image(R"(images/([A-Za-z0-9-]+)\.png)");
    for (const std::string& page : documentationPages()) {
        // The match iterators point into this string, so it has to be a named variable that
        // outlives the loop.
        const std::string text = readFile(page);
        for (std::sregex_iterator m(text.begin(), text.end(), image), end; m != end; ++m) {
            shown.insert((*m)[1]);
            EXPECT_EQ(names.count((*m)[1]), 1u)
                << page << " shows " << (*m)[0] << ", which is not in the list";
        }
    }
    for (const std::string& n : names) EXPECT_EQ(shown.count(n), 1u) << n << " is shown nowhere";
}
