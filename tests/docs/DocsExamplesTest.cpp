// The scene-language examples of the documentation: every ```sdl block of README.md and
// docs/*.md loads without a message, read from the project's root as the pages say. A block
// whose fence names a scene file ("```sdl docs/scenes/x.sdl") is a piece of that file, and the
// file is what is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "DocsPages.h"
#include "scene/ReadListener.h"
#include "scene/Scene.h"
#include "support/TestSupport.h"
#include "util/ProgramExit.h"

using testsupport::readFile;
using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

struct Example {
    std::string page;
    int line = 0;     // of the opening fence
    std::string file; // the scene file the fence names, or empty
    std::string text;
};

// The ```sdl blocks of a page; blocks of other fences (```text, ```sh, plain ```) are not
// examples.
std::vector<Example> examplesOf(const std::string& page) {
    std::vector<Example> found;
    std::istringstream in(readFile(page));
    std::string line;
    bool inBlock = false, isSdl = false;
    Example current;
    for (int n = 1; std::getline(in, line); ++n) {
        const bool fence = line.rfind("```", 0) == 0;
        if (inBlock) {
            if (fence) {
                inBlock = false;
                if (isSdl) found.push_back(current);
            } else if (isSdl) {
                current.text += line + "\n";
            }
        } else if (fence) {
            std::istringstream info(line.substr(3));
            std::string language;
            current = {page, n, "", ""};
            info >> language >> current.file;
            isSdl = language == "sdl";
            inBlock = true;
        }
    }
    return found;
}

std::vector<Example> allExamples() {
    std::vector<Example> all;
    for (const std::string& p : documentationPages()) {
        const std::vector<Example> e = examplesOf(p);
        all.insert(all.end(), e.begin(), e.end());
    }
    return all;
}

class Problems : public ReadListener {
public:
    std::string messages;
    void problem(const ReadProblem& p) override {
        messages += p.message.empty() ? p.brief : p.message;
        messages += "\n";
    }
};

} // namespace

TEST(DocsExamples, TheGuideAndTheReferenceHaveExamples) {
    for (const char* page : {"docs/GUIDE.md", "docs/SDL.md"}) {
        SCOPED_TRACE(page);
        EXPECT_FALSE(examplesOf(page).empty()) << "no ```sdl block found";
    }
}

TEST(DocsExamples, EveryExampleLoadsWithoutAMessage) {
    TempDir dir;
    for (const Example& e : allExamples()) {
        SCOPED_TRACE(e.page + ":" + std::to_string(e.line));
        const std::string file = e.file.empty() ? dir.write("example.sdl", e.text) : e.file;
        Problems problems;
        std::string out;
        {
            const FatalExitsThrow throwing;
            out = testsupport::captureStdout([&] {
                try {
                    Scene s;
                    s.readFromFile(file, &problems);
                    EXPECT_TRUE(s.isLoaded());
                } catch (const ProgramExitRequest& exit) {
                    ADD_FAILURE() << "the example ends the program with status " << exit.status;
                }
            });
        }
        EXPECT_EQ(problems.messages, "") << e.text;
        // Messages name a class operation: "Class::operation() -> ...".
        EXPECT_EQ(out.find("() -> "), std::string::npos) << out << e.text;
    }
}

TEST(DocsExamples, AnExampleThatNamesAFileIsCopiedFromIt) {
    for (const Example& e : allExamples()) {
        if (e.file.empty()) continue;
        SCOPED_TRACE(e.page + ":" + std::to_string(e.line) + " " + e.file);
        ASSERT_TRUE(fs::is_regular_file(e.file));
        EXPECT_NE(readFile(e.file).find(e.text), std::string::npos)
            << "the block differs from the file";
    }
}
