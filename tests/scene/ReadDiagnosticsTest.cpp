// What the reader tells a listener: problems with their kind, token and place (columns,
// definition bodies and the USE statements they came through, INCLUDEd files), the files it
// reads; and tokens escaped in its messages.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "scene/ReadListener.h"
#include "scene/SceneReader.h"
#include "scene/SceneTestSupport.h"

using scenetest::loadingLines;
using scenetest::parserMessage;
using scenetest::relativeName;
using testsupport::TempDir;

namespace {

class Recorder : public ReadListener {
public:
    std::vector<ReadProblem> problems;
    std::vector<std::pair<std::string, std::string>> files;
    void problem(const ReadProblem& p) override { problems.push_back(p); }
    void fileNamed(const std::string& name, const std::string& path) override {
        files.emplace_back(name, path);
    }
};

const char* kindName(ProblemKind k) {
    switch (k) {
    case ProblemKind::Fatal:
        return "fatal";
    case ProblemKind::Stop:
        return "stop";
    case ProblemKind::Error:
        return "error";
    case ProblemKind::Warning:
        return "warning";
    }
    return "?";
}

// "kind token@file:line:col [definition@file:line:col]..." with the file as given.
std::string describe(const ReadProblem& p) {
    std::ostringstream s;
    s << kindName(p.kind) << " " << p.token << "@" << p.where.file << ":" << p.where.line << ":"
      << p.where.column;
    for (const Expansion& e : p.expansions)
        s << " " << e.definition << "@" << e.usedAt.file << ":" << e.usedAt.line << ":"
          << e.usedAt.column;
    return s.str();
}

struct Read {
    Recorder heard;
    std::string output, file;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
};

// Reads text (no line end added) from name in dir, with a listener.
std::unique_ptr<Read> readWithListener(const TempDir& dir, const std::string& text,
                                       const std::string& name = "scene.sdl") {
    auto r = std::make_unique<Read>();
    dir.write(name, text);
    r->file = relativeName(dir, name);
    r->output = testsupport::captureStdout([&] { r->scene->readFromFile(r->file, &r->heard); });
    return r;
}

} // namespace

TEST(ReadDiagnostics, ProblemsWithTheirTokensAndPlaces) {
    // F stands for the scene's file name.
    struct Case {
        const char* sdl;
        std::string heard; // one description per problem, ";" between
        std::string brief; // of the last problem
    } cases[] = {
        {"SPHERE\n  ball SPHERE", "stop ball@F:2:3", "unknown keyword"},
        // Columns count bytes from 1; a tab is one; comments and carriage returns take theirs.
        {"! note\r\n\t CUBE 2x", "stop 2x@F:2:8", "unknown keyword"},
        {"CUBE}", "stop }@F:1:5", "unknown keyword"},
        {"DEF 3d { SPHERE }", "stop 3d@F:1:5", "identifier expected"},
        {"DEF a SPHERE", "stop SPHERE@F:1:7", "{ expected"},
        // The end of the input stands just past its last character.
        {"DEF a { SPHERE\n CUBE", "stop  @F:2:6", "the file ends inside a definition's body"},
        {"USE nothing", "stop nothing@F:1:5", "not defined"},
        {"DEF a { SPHERE } DEF A { CUBE }", "stop A@F:1:22", "name defined before"},
        // Reading goes on after errors and warnings.
        {"POP\nMAXRECURSIONDEPTH 5000 SPHERE\nMOTIONBLUR 0 4",
         "error POP@F:1:1;warning 5000@F:2:19;error 0@F:3:12", "shutter time must be positive"},
        {"MOTIONBLUR 1 2000000", "warning 2000000@F:1:14", "motion-blur samples lowered to 1000"},
        {"MESH model.stl 1", "error model.stl@F:1:6", "unknown mesh file type"},
        // The operands of a CSG object missing at the end of the file: nothing is printed.
        {"CUBE\nunion SPHERE", "stop union@F:2:1", "the file ends before the operands of UNION"},
        {"UNION CUBE frog", "stop frog@F:1:12", "unknown keyword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdl);
        TempDir dir;
        const auto r = readWithListener(dir, c.sdl);
        std::string heard;
        for (const ReadProblem& p : r->heard.problems) {
            if (!heard.empty()) heard += ";";
            heard += describe(p);
        }
        std::string expected = c.heard;
        for (std::size_t at; (at = expected.find("@F:")) != std::string::npos;)
            expected.replace(at + 1, 1, r->file);
        EXPECT_EQ(heard, expected);
        ASSERT_FALSE(r->heard.problems.empty());
        EXPECT_EQ(r->heard.problems.back().brief, c.brief);
        // Each problem's message is the line the reader printed, in order.
        std::string printed;
        for (const ReadProblem& p : r->heard.problems)
            if (!p.message.empty()) printed += p.message + "\n";
        std::string parserLines = r->output;
        parserLines.erase(0, parserLines.find('\n') + 1); // loading line
        parserLines.erase(parserLines.rfind("  -> "));    // count line
        EXPECT_EQ(printed, parserLines);
    }
}

TEST(ReadDiagnostics, TokensOfDefinitionBodiesKeepTheirPlaceAndTheirUses) {
    TempDir dir;
    const auto r = readWithListener(dir, "DEF inner {\n  SPHERE\n    what }\n"
                                         "DEF outer { CUBE\n USE inner }\n"
                                         "\n  USE outer\n");
    ASSERT_EQ(r->heard.problems.size(), 1u);
    const std::string f = r->file;
    EXPECT_EQ(describe(r->heard.problems[0]),
              "stop what@" + f + ":3:5 inner@" + f + ":5:2 outer@" + f + ":7:3");
    // The message keeps the line the reader had reached, as it always has.
    EXPECT_EQ(r->output, loadingLines(f, 2, parserMessage("unknown keyword [what]", 8)));
}

TEST(ReadDiagnostics, ABodyMadeOfAnExpansionAndTheFileKeepsBothPlaces) {
    // outer's body ends inside the DEF of inner, whose body goes on in the file.
    TempDir dir;
    const auto r = readWithListener(dir, "DEF outer { DEF inner { SPHERE }\n"
                                         "USE outer\n"
                                         "  CUBE what }\n"
                                         "USE inner\n");
    ASSERT_EQ(r->heard.problems.size(), 1u);
    const std::string f = r->file;
    EXPECT_EQ(describe(r->heard.problems[0]), "stop what@" + f + ":3:8 inner@" + f + ":4:1");
    EXPECT_EQ(r->scene->objects.size(), 2u); // the sphere and the cube
    // Tokens after a body in the same statement are the file's own.
    TempDir other;
    const auto s = readWithListener(other, "DEF p { TRANSLATE 0 0 } USE p\n 5 SPHERE\nfrog");
    ASSERT_EQ(s->heard.problems.size(), 1u);
    EXPECT_EQ(describe(s->heard.problems[0]), "stop frog@" + s->file + ":3:1");
}

TEST(ReadDiagnostics, IncludedFilesReportInTheirOwnFile) {
    TempDir dir;
    const std::string part = relativeName(dir, "part.sdl");
    dir.write("part.sdl", "SPHERE\n\n   frog\n");
    const auto r = readWithListener(dir, "CUBE INCLUDE " + part + "\nINCLUDE " +
                                             relativeName(dir, "gone.sdl") + " CUBE\n");
    ASSERT_EQ(r->heard.problems.size(), 2u);
    EXPECT_EQ(describe(r->heard.problems[0]), "stop frog@" + part + ":3:4");
    // A file that cannot be read: at the name in the including file.
    const ReadProblem& gone = r->heard.problems[1];
    EXPECT_EQ(describe(gone), "error " + relativeName(dir, "gone.sdl") + "@" + r->file + ":2:9");
    EXPECT_EQ(gone.message, "Scene::readFromFile() -> can't find or open file [" +
                                relativeName(dir, "gone.sdl") + "].");
    EXPECT_EQ(r->heard.files.size(), 2u);
    EXPECT_EQ(r->scene->objects.size(), 3u);

    // The outermost file: the file as a whole.
    Recorder heard;
    Scene s;
    testsupport::captureStdout([&] { s.readFromFile("no-such.sdl", &heard); });
    ASSERT_EQ(heard.problems.size(), 1u);
    EXPECT_EQ(describe(heard.problems[0]), "stop @no-such.sdl:0:0");
    EXPECT_EQ(heard.problems[0].brief, "the scene file can't be read");
}

TEST(ReadDiagnostics, FatalProblemsAreToldBeforeTheProgramEnds) {
    // The listener's last call comes before the exit, with the place of the token.
    class Printer : public ReadListener {
    public:
        void problem(const ReadProblem& p) override {
            std::cerr << p.where.line << ":" << p.where.column << " " << p.brief << " [" << p.token
                      << "] " << p.exitStatus << "\n";
        }
    };
    struct Case {
        const char* sdl;
        int status;
        const char* heard;
    } cases[] = {
        {"SPHERE\n TRANSLATE 1 1.5x 0", 1, "^2:14 bad number \\[1.5x\\] 1\n$"},
        {"TRANSLATE 1 2", 1, "^1:14 number expected, end of file found \\[ \\] 1\n$"},
        {"INCLUDE\n 2room.sdl", 0, "^2:2 filename expected \\[2room.sdl\\] 0\n$"},
        {"IMAGETEXTURE no-such.bmp 1 1 1", 0, "^1:14 image can't be loaded \\[no-such.bmp\\] 0\n$"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string file = dir.write("fatal.sdl", c.sdl);
        EXPECT_EXIT(
            {
                Printer printer;
                std::cout.setstate(std::ios::failbit); // only the listener speaks
                Scene s;
                s.readFromFile(file, &printer);
            },
            testing::ExitedWithCode(c.status), c.heard)
            << c.sdl;
    }
}

TEST(ReadDiagnostics, TokensInMessagesAreEscapedAndCut) {
    TempDir dir;
    const std::string raw = "\x1b]0;owned\x01";
    const auto r = readWithListener(dir, "SPHERE " + raw + "\n");
    EXPECT_EQ(r->output,
              loadingLines(r->file, 1, parserMessage("unknown keyword [\\x1b]0;owned\\x01]", 1)));
    ASSERT_EQ(r->heard.problems.size(), 1u);
    EXPECT_EQ(r->heard.problems[0].token, raw); // the listener gets the token as it was

    const std::string longName = "n" + std::string(60, 'a');
    const auto l = readWithListener(dir, "USE " + longName + "\n", "long.sdl");
    EXPECT_EQ(l->output,
              loadingLines(l->file, 0,
                           parserMessage("n" + std::string(39, 'a') + "\u2026 not defined", 1)));
}
